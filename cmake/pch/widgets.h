// The logic headers and the painting and widget headers every view source
// pulls in.
#pragma once

#include "cmake/pch/core.h"

#include <QAbstractButton>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QRectF>
#include <QScrollArea>
#include <QTransform>
#include <QVBoxLayout>
#include <QWidget>
