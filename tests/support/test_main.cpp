// Every test binary runs inside one offscreen widget application, so tests can
// use the event loop, widgets and channels exactly as the app does. It fails
// a test whose turn of the event loop keeps the UI thread busy too long.
// Started with --quillo-app-process=<role>, the binary runs that role (one
// user's app as a child of a test) instead of its tests.
#include "lib/base/logger.h"
#include "tests/support/app_process.h"
#include "tests/support/ui_thread_watchdog.h"

#include <QApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QStandardPaths::setTestModeEnabled(true);
    // Test mode leaves the temporary folder shared by every test process, and
    // files named from the manual clock's wall time come out alike in each of
    // them: one suite's clean-up then deleted another's recording mid-test.
    // Each process gets a folder of its own, removed when it ends.
    const QString sharedTemp = qEnvironmentVariable("TMPDIR", QStringLiteral("/tmp"));
    QTemporaryDir ownTemp(sharedTemp + QStringLiteral("/quillo-test-XXXXXX"));
    if (ownTemp.isValid())
        qputenv("TMPDIR", QFile::encodeName(ownTemp.path()));
    quillo::testing::WatchedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillo-tests"));
    if (const std::optional<QString> role = quillo::testing::appProcessRoleOf(argc, argv)) {
        quillo::setLogToStderr(true);
        return quillo::testing::runAppProcessRole(*role, argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    quillo::setLogToStderr(qEnvironmentVariableIsSet("QUILLO_TEST_LOG"));
    return RUN_ALL_TESTS();
}
