/*
 * Drives SecureStore through the real plugin to the Secret Service, with the plugin and the store
 * meeting on one messenger. A single test follows the session keys from writing to deletion,
 * including the user id derived from the token.
 */
#include "embedding/plugin_registrar.h"
#include "lib/transport/stores/secure_store.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "tests/support/run_task.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::runTask;

namespace {

// The store over the real plugin and a private Secret Service.
class SecureStoreKeyringTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh name for each run keeps its entries apart from those of other runs.
        secure_storage::setServiceName(QStringLiteral("quillo-transport-") +
                                       QUuid::createUuid().toString(QUuid::Id128));
        embedding::PluginRegistrar registrar(QStringLiteral("SecureStoragePlugin"), &messenger, nullptr);
        secure_storage::registerWithRegistrar(&registrar);
    }

    // The service is a separate process, so each call gets a generous limit.
    template <typename T> T run(QCoro::Task<T> task) { return runTask(std::move(task), std::chrono::seconds(20)); }

    embedding::BinaryMessenger messenger;
    // Built before SetUp() registers the plugin, so nothing may be read or written until then.
    SecureStore store{&messenger};
};

TEST_F(SecureStoreKeyringTest, SessionKeysLiveInTheSecretServiceAndDeleteAllEmptiesIt)
{
    EXPECT_EQ(run(store.read(QStringLiteral("accessToken"))), std::nullopt);
    const QString token = QStringLiteral("eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJ1LTcifQ.c2ln");
    run(store.write(QStringLiteral("accessToken"), token));
    run(store.write(QStringLiteral("refreshToken"), QStringLiteral("refresh-1")));
    run(store.write(QStringLiteral("tenantCode"), QStringLiteral("ACME")));
    EXPECT_EQ(run(store.read(QStringLiteral("accessToken"))), token);

    // No user id was written, so it is taken from the access token and stored, as the next line
    // confirms.
    EXPECT_EQ(run(readCurrentUserId(store)), QStringLiteral("u-7"));
    EXPECT_EQ(run(store.read(QStringLiteral("userId"))), QStringLiteral("u-7"));

    run(store.deleteKey(QStringLiteral("refreshToken")));
    // Deleting an absent key is not an error.
    run(store.deleteKey(QStringLiteral("refreshToken")));
    EXPECT_EQ(run(store.read(QStringLiteral("refreshToken"))), std::nullopt);

    run(store.deleteAll());
    for (const char* key : {"accessToken", "userId", "tenantCode"})
        EXPECT_EQ(run(store.read(QLatin1String(key))), std::nullopt) << key;
}

}  // namespace
