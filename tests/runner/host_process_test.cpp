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
    QTemporaryDir dir;
    const QFileInfo host(QStringLiteral(QUILLO_HOST_PATH));
    const QDir bin = host.absoluteDir();
    for (const QString& name : bin.entryList({QStringLiteral("*.so")}, QDir::Files))
        ASSERT_TRUE(QFile::copy(bin.filePath(name), dir.filePath(name))) << name;
    const QString copy = dir.filePath(QStringLiteral("quillo"));
    ASSERT_TRUE(QFile::copy(host.absoluteFilePath(), copy));

    QProcess process;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(copy, {QStringLiteral("--some-argument")});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 1);
    const QString errors = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("cannot create the main window"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("app.so"))) << errors.toStdString();
}

TEST(HostProcessTest, NormalRunShowsTheWindowAndExitsWithZero)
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
    process.start(QStringLiteral(QUILLO_HOST_PATH), {QStringLiteral("两 个"), QStringLiteral("--x")});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

}  // namespace
