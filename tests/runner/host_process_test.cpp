/*
 * Runs the built host as a child process and judges it from outside, by how it exits, its exit
 * code and what it writes to its output streams. Two tests copy the executable to a temporary
 * folder to control what lies beside it; the others start it where it was built, with HOME and the
 * XDG folders moved to a temporary place. An environment variable ends those runs after the first
 * frame, and the last test reads the report printed then. The report's text format and the media
 * library filter are also tested without a process.
 */
#include "runner/linux/first_frame_report.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The real host executable, copied with its libraries into a folder that
// has no data/ beside it.
TEST(HostProcessTest, MissingApplicationLibraryExitsWithOneAndSaysWhy)
{
    // Declared before the process so that it is destroyed after it: the QProcess destructor ends a
    // child that is still running, and only then is the folder removed.
    QTemporaryDir dir;
    const QFileInfo host(QStringLiteral(QUILLO_HOST_PATH));
    const QDir bin = host.absoluteDir();
    // The pattern takes names that end in .so; a versioned name such as libx.so.6 does not match
    // and is not copied. An existing target would make QFile::copy() return false, and the message
    // then names the library.
    for (const QString& name : bin.entryList({QStringLiteral("*.so")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(bin.filePath(name), dir.filePath(name))) << name;
    const QString copy = dir.filePath(QStringLiteral("quillo"));
    // QFile::copy() carries the permissions over, so the copy can be executed.
    ASSERT_TRUE(QFile::copy(host.absoluteFilePath(), copy));

    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the host start on a machine without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(copy, {QStringLiteral("--some-argument")});
    // False on a timeout, but also when the program could not be started at all, so the checks
    // below can rely on a finished run.
    ASSERT_TRUE(process.waitForFinished(20000));
    // The exit code has a meaning only after a normal exit, so a crash is ruled out first.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("cannot create the main window"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("app.so"))) << errors.toStdString();
}

// The host starts loading data/app.so before Qt is up; a file there that is
// no library still ends the run with the engine's own error.
TEST(HostProcessTest, UnloadableApplicationLibraryExitsWithOneAndSaysWhy)
{
    QTemporaryDir dir;
    const QFileInfo host(QStringLiteral(QUILLO_HOST_PATH));
    const QDir bin = host.absoluteDir();
    for (const QString& name : bin.entryList({QStringLiteral("*.so")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(bin.filePath(name), dir.filePath(name))) << name;
    const QString copy = dir.filePath(QStringLiteral("quillo"));
    ASSERT_TRUE(QFile::copy(host.absoluteFilePath(), copy));
    // The folder and file must exist here; without them this would repeat the missing library case
    // above.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("data")));
    QFile library(dir.filePath(QStringLiteral("data/app.so")));
    ASSERT_TRUE(library.open(QIODevice::WriteOnly));
    library.write("not a shared library\n");
    // Closing flushes the buffered bytes, so the child finds the text in the file and not an empty
    // one.
    library.close();

    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(copy, {});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    // A different message from the one for a missing file, so the two tests tell the two failures
    // apart.
    EXPECT_TRUE(errors.contains(QStringLiteral("cannot load the application library"))) << errors.toStdString();
}

// The arguments hold a space and non-ASCII characters. They go as a list with no shell between, so
// the host receives exactly two.
TEST(HostProcessTest, NormalRunShowsTheWindowAndExitsWithZero)
{
    QTemporaryDir home;
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUILLO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    // HOME and both XDG folders point into the temporary folder, which keeps the run from reading
    // or changing the settings of whoever runs the tests.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILLO_HOST_PATH), {QStringLiteral("两 个"), QStringLiteral("--x")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

TEST(FirstFrameReportTest, LineRoundTripAndWhichLibrariesCountAsMedia)
{
    // The first six count as media, the last three do not. libavahi-client starts with "libav"
    // just as libavcodec does, and libQt6Gui shares its start with libQt6Multimedia, so a filter
    // with too short a prefix fails here.
    const QStringList libraries = {
        QStringLiteral("libmpv.so.2.0.0"),
        QStringLiteral("libavcodec.so.59.37.100"),
        QStringLiteral("libswresample.so.4.7.100"),
        QStringLiteral("libgstreamer-1.0.so.0.2203.0"),
        QStringLiteral("libpulsecommon-16.1.so"),
        QStringLiteral("libQt6Multimedia.so.6.4.2"),
        QStringLiteral("libavahi-client.so.3.2.9"),
        QStringLiteral("libQt6Gui.so.6.4.2"),
        QStringLiteral("app.so"),
    };
    const quillo::runner::FirstFrameReport report{40960, libraries};
    const auto parsed = quillo::runner::parseFirstFrameReport(quillo::runner::formatFirstFrameReport(report));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->residentKib, 40960);
    EXPECT_EQ(parsed->libraries, libraries);
    // mid(0, 6) is the first six names, which also fixes that the filter keeps the order.
    EXPECT_EQ(quillo::runner::mediaLibraries(libraries), libraries.mid(0, 6));
    // Text with the right opening but no figures gives no value instead of a report full of
    // defaults.
    EXPECT_FALSE(quillo::runner::parseFirstFrameReport(QStringLiteral("first frame: soon")).has_value());
}

// The first page needs no media library: libmpv and the multimedia stack
// are opened when a feature first uses them. Nor libcrypto, opened for the
// first handshake, nor the keyring's library: the secure store is first read
// after the first frame, nor the QR libraries, opened with the first QR page,
// nor libprotobuf, whose SFU signalling codec lives in the webrtcbin module.
// The host prints what it has mapped at its first frame.
TEST(HostProcessTest, FirstFrameMapsNoMediaLibrary)
{
    QTemporaryDir home;
    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUILLO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(QUILLO_HOST_PATH), {});
    ASSERT_TRUE(process.waitForFinished(30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::optional<quillo::runner::FirstFrameReport> report;
    // The host may print other lines too, so each one is tried until the first that parses; later
    // lines are ignored.
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (!report)
            report = quillo::runner::parseFirstFrameReport(QString::fromLocal8Bit(line));
    }
    ASSERT_TRUE(report.has_value());
    // Guards the checks below: an empty or cut-off list would pass them without proving anything.
    EXPECT_TRUE(report->libraries.contains(QStringLiteral("app.so"))) << report->libraries.join(u' ').toStdString();
    EXPECT_EQ(quillo::runner::mediaLibraries(report->libraries), QStringList());
    for (const QString& library : report->libraries) {
        // Names are compared by their start because the version follows: "libcrypto." matches
        // libcrypto.so.3 as well as an unversioned libcrypto.so.
        EXPECT_FALSE(
            library.startsWith(QStringLiteral("libcrypto.")) || library.startsWith(QStringLiteral("libsecret-")) ||
            library.startsWith(QStringLiteral("libZXing")) || library.startsWith(QStringLiteral("libqrencode")) ||
            library.startsWith(QStringLiteral("libprotobuf")))
            << library.toStdString();
    }
    EXPECT_GT(report->residentKib, 0);
}

}  // namespace
