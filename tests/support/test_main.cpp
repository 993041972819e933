// Every test binary runs inside one offscreen widget application, so tests can
// use the event loop, widgets and channels exactly as the app does. It fails
// a test whose turn of the event loop keeps the UI thread busy too long.
#include "lib/base/logger.h"
#include "tests/support/ui_thread_watchdog.h"

#include <QApplication>
#include <QStandardPaths>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    quillo::testing::WatchedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillo-tests"));
    ::testing::InitGoogleTest(&argc, argv);
    quillo::setLogToStderr(qEnvironmentVariableIsSet("QUILLO_TEST_LOG"));
    return RUN_ALL_TESTS();
}
