// Every test binary runs inside one offscreen widget application, so tests can
// use the event loop, widgets and channels exactly as the app does.
#include "lib/base/logger.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillo-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    quillo::setLogToStderr(qEnvironmentVariableIsSet("QUILLO_TEST_LOG"));
    return RUN_ALL_TESTS();
}
