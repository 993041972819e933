/*
 * Checks that a secure storage write fails with an error when there is no Secret Service, and that
 * no file is left behind in its place. It therefore has to run where no such service can be
 * reached. The home folders are moved to an empty temporary folder, the write is tried, and the
 * folder is then searched.
 */
#include "embedding/method_channel.h"
#include "embedding/plugin_registrar.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using quillo::testing::runTask;

namespace {

// Hidden is needed because .config and .local would be passed over without it.
QStringList filesUnder(const QString& folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    return files;
}

TEST(SecureStorageWithoutBackendTest, FailsWithAClearErrorAndWritesNoFile)
{
    QTemporaryDir home;
    // Set before the plugin is registered, so paths taken from these variables fall inside the
    // folder searched at the end.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());

    embedding::BinaryMessenger messenger;
    embedding::PluginRegistrar registrar(QStringLiteral("SecureStoragePlugin"), &messenger, nullptr);
    quillo::secure_storage::registerWithRegistrar(&registrar);
    embedding::MethodChannel channel(QString::fromLatin1(quillo::secure_storage::kChannel), &messenger);

    const QVariantMap args{{QStringLiteral("key"), QStringLiteral("refresh_token")},
                           {QStringLiteral("value"), QStringLiteral("secret-value")}};
    try {
        runTask(channel.invokeMethod(QStringLiteral("write"), args), std::chrono::seconds(30));
        FAIL() << "a write without a Secret Service must fail";
    } catch (const embedding::PlatformException& error) {
        EXPECT_EQ(error.code(), QStringLiteral("keychain_error"));
        EXPECT_FALSE(error.message().isEmpty());
    }
    EXPECT_TRUE(filesUnder(home.path()).isEmpty()) << filesUnder(home.path()).join(u' ').toStdString();
}

}  // namespace
