// What test sources share: the view headers, the network client the test
// clients are built on, files and GoogleTest.
#pragma once

#include "cmake/pch/widgets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QTemporaryDir>

#include <gtest/gtest.h>
