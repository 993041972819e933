/*
 * Runs the secure storage plugin through its method channel: writing, reading, overwriting,
 * deleting and refusing bad calls. SetUp picks a service name and then registers the plugin, and
 * the helpers wait for each call to finish, so a test reads as plain steps. The concurrent test
 * goes round the helpers and starts its writes on the channel directly.
 */
#include "embedding/method_channel.h"
#include "embedding/plugin_registrar.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/run_task.h"

#include <QUuid>
#include <gtest/gtest.h>

using embedding::MethodChannel;
using quillo::testing::runTask;

namespace {

// Runs against a real Secret Service (a private gnome-keyring per test run).
class SecureStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A service name per test keeps runs apart inside one keyring.
        quillo::secure_storage::setServiceName(QStringLiteral("quillo-test-") +
                                               QUuid::createUuid().toString(QUuid::Id128));
        embedding::PluginRegistrar registrar(QStringLiteral("SecureStoragePlugin"), &messenger, nullptr);
        quillo::secure_storage::registerWithRegistrar(&registrar);
    }

    // Waits for the answer, with a limit of 20 seconds. An error from the plugin comes out as an
    // exception, so a step that fails ends the test unless it is expected.
    QVariant call(const QString& method, const QVariantMap& args = {})
    {
        return runTask(channel.invokeMethod(method, args), std::chrono::seconds(20));
    }
    QVariant read(const QString& key) { return call(QStringLiteral("read"), {{QStringLiteral("key"), key}}); }
    void write(const QString& key, const QString& value)
    {
        call(QStringLiteral("write"), {{QStringLiteral("key"), key}, {QStringLiteral("value"), value}});
    }

    // Declared before the channel, which is given its address, so it is built first and destroyed
    // last.
    embedding::BinaryMessenger messenger;
    MethodChannel channel{QString::fromLatin1(quillo::secure_storage::kChannel), &messenger};
};

// A missing key reads as a null value, not as an error, both before the first write and after the
// delete. The second value holds Chinese characters to check that text outside ASCII comes back
// unchanged.
TEST_F(SecureStorageTest, WriteReadOverwriteDelete)
{
    EXPECT_TRUE(read(QStringLiteral("access_token")).isNull());
    write(QStringLiteral("access_token"), QStringLiteral("tok-1"));
    EXPECT_EQ(read(QStringLiteral("access_token")).toString(), QStringLiteral("tok-1"));
    write(QStringLiteral("access_token"), QStringLiteral("令牌-2"));
    EXPECT_EQ(read(QStringLiteral("access_token")).toString(), QStringLiteral("令牌-2"));
    call(QStringLiteral("delete"), {{QStringLiteral("key"), QStringLiteral("access_token")}});
    EXPECT_TRUE(read(QStringLiteral("access_token")).isNull());
    // Deleting what is absent is not an error.
    call(QStringLiteral("delete"), {{QStringLiteral("key"), QStringLiteral("access_token")}});
}

TEST_F(SecureStorageTest, DeleteAllRemovesEveryKeyWrittenEvenConcurrently)
{
    // Started together: the plugin serialises them so no key is lost from its index.
    std::vector<QCoro::Task<QVariant>> writes;
    for (int i = 0; i < 5; ++i) {
        const QVariantMap args{{QStringLiteral("key"), QStringLiteral("k%1").arg(i)},
                               {QStringLiteral("value"), QStringLiteral("v%1").arg(i)}};
        // The task is kept without waiting for it. A QCoro task starts running when it is called,
        // so the five writes can overlap.
        writes.push_back(channel.invokeMethod(QStringLiteral("write"), args));
    }
    // Each write must finish before the reads below; the task is moved because it can't be copied.
    for (auto& task : writes)
        runTask(std::move(task), std::chrono::seconds(20));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(read(QStringLiteral("k%1").arg(i)).toString(), QStringLiteral("v%1").arg(i));
    call(QStringLiteral("deleteAll"));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(read(QStringLiteral("k%1").arg(i)).isNull()) << i;
}

// A read without a key and a read of the name given here are refused with PlatformException, so
// that name can't serve as a key. An unknown method gives MissingPluginException instead.
TEST_F(SecureStorageTest, BadArgumentsAndUnknownMethods)
{
    EXPECT_THROW(call(QStringLiteral("read")), embedding::PlatformException);
    EXPECT_THROW(read(QStringLiteral("__quillo_secure_storage_keys__")), embedding::PlatformException);
    EXPECT_THROW(call(QStringLiteral("frobnicate")), embedding::MissingPluginException);
}

}  // namespace
