/*
 * Checks that the multimedia library is loaded on demand, once, and that a failed load is
 * explained once. The first test watches the libraries mapped into its own process while a
 * permission backend answers, so its steps must run in order: a library that is mapped early would
 * spoil the empty check. The second gives loaders unusable paths and compares the exception text
 * with the log.
 */
#include "lib/app/multimedia/multimedia_module.h"
#include "lib/app/permissions/device_permission_backend.h"
#include "lib/base/lazy_library.h"
#include "tests/support/log_capture.h"
#include "tests/support/mapped_libraries.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace quillo {
namespace {

using testing::LogCapture;
using testing::mappedLibraries;
using testing::runTask;

// What start-up must not map: Qt Multimedia and the audio and video stacks
// below it.
QStringList multimediaStack()
{
    QStringList mapped;
    // The dot after libavcodec ends the name there, so a longer library name with the same
    // beginning does not match.
    for (const QString& prefix : {QStringLiteral("libQt6Multimedia"), QStringLiteral("libpulse"),
                                  QStringLiteral("libgst"), QStringLiteral("libavcodec.")})
        mapped += mappedLibraries(prefix);
    return mapped;
}

// This binary does not link Qt Multimedia: the first camera or microphone
// answer opens the module, and later answers reuse it.
TEST(MultimediaModuleTest, FirstPermissionCheckOpensTheModuleOnce)
{
    LogCapture log;
    DevicePermissionBackend backend;
    // Notifications need no device, so this answer must leave the multimedia stack unmapped. It
    // has to come before the camera check, which loads the module.
    EXPECT_EQ(runTask(backend.status(Permission::Notifications)), PermissionStatus::Granted);
    EXPECT_EQ(multimediaStack(), QStringList());

    const std::optional<PermissionStatus> camera = runTask(backend.status(Permission::Camera));
    const std::optional<PermissionStatus> microphone = runTask(backend.request(Permission::Microphone));
    // Both answers are dereferenced below, so a missing one must end the test here.
    ASSERT_TRUE(camera.has_value());
    ASSERT_TRUE(microphone.has_value());
    // The expected value comes from the module itself, so the test holds on machines with and
    // without a camera.
    EXPECT_EQ(*camera, multimediaModule().hasVideoInput() ? PermissionStatus::Granted : PermissionStatus::Denied);
    EXPECT_EQ(*microphone, multimediaModule().hasAudioInput() ? PermissionStatus::Granted : PermissionStatus::Denied);
    EXPECT_EQ(mappedLibraries(QStringLiteral("libQt6Multimedia")).size(), 1);
    // Exact equality with a one-line list proves that the microphone request did not load the
    // module again.
    EXPECT_EQ(log.startingWith(QStringLiteral("[MultimediaModule]")),
              QStringList{QStringLiteral("[MultimediaModule] loaded ") + MultimediaModuleLoader::defaultPath()});
    EXPECT_EQ(MultimediaModuleLoader::defaultPath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/libquillo_multimedia_module.so"));
}

TEST(MultimediaModuleTest, UnusableModulesAreReportedOnceWithTheirReason)
{
    // Takes the path through the program's own directory, so the expected error can name the full
    // file.
    const QString missing = QCoreApplication::applicationDirPath() + QStringLiteral("/libquillo_no_such_module.so");
    struct Case {
        QString path;
        QString reason;
    };
    // The first case cannot be opened at all. The second is a real library that opens but lacks
    // the expected entry point. In the first text the path appears twice, once from the loader and
    // once from the system's own message.
    const Case cases[] = {
        {missing,
         QStringLiteral("cannot open %1: %1: cannot open shared object file: No such file or directory").arg(missing)},
        {QStringLiteral("libz.so.1"), QStringLiteral("libz.so.1 has no quillo_multimedia_module")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        LogCapture log;
        // One loader serves both attempts. The second must throw the same reason again without
        // adding a log line.
        MultimediaModuleLoader loader(c.path);
        for (int attempt = 0; attempt < 2; ++attempt) {
            try {
                loader.module();
                ADD_FAILURE() << "the module was accepted";
            } catch (const LibraryUnavailableError& error) {
                EXPECT_EQ(QString::fromUtf8(error.what()), c.reason);
            }
        }
        // Holds for libz too: a library that opened but was refused does not count as loaded.
        EXPECT_FALSE(loader.isLoaded());
        EXPECT_EQ(log.startingWith(QStringLiteral("[MultimediaModule]")),
                  QStringList{QStringLiteral("[MultimediaModule] load failed: ") + c.reason});
    }
}

}  // namespace
}  // namespace quillo
