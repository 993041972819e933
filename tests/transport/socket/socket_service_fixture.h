/*
 * Sets up what a socket test needs: a stored account, an encryption session manager, an HTTP
 * client and a socket service, wired to the same store and session manager. SetUp builds them in
 * order of dependence, and makeService attaches listeners that collect states, blocked notices and
 * teen locks in members for the tests to read. Tests then connect through connectSealed or
 * connectPlaintext, which also check whether a session key exists. The server's log and the wait
 * helpers tell them when a handshake or reconnect has happened.
 */
#pragma once

#include "embedding/binary_messenger.h"
#include "embedding/plugin_registrar.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/create_http_client.h"
#include "lib/transport/http/token_refresher.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"
#include "plugins/secure_storage/secure_storage_plugin.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/transport/socket/json_printers.h"
#include "tests/transport/socket/realtime_server.h"
#include "tests/transport/support/server_admin.h"

#include <QUuid>
#include <gtest/gtest.h>

namespace quillo::testing {

// Inline because the header may be included by several test sources that are linked together.
inline void PrintTo(SocketConnectionState state, std::ostream* os)
{
    *os << toString(state).toStdString();
}

// One signed-in user, a real secure store (the keyring plugin), the shared
// HTTP pipeline and its token refresh against the reference server, and a
// socket service whose timers run on a manual clock. The server's realtime
// side is `server`, its HTTP test routes `admin`.
class SocketServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fresh name for each test keeps its keyring entries apart from those of other tests and
        // earlier runs.
        secure_storage::setServiceName(QStringLiteral("quillo-socket-test-") +
                                       QUuid::createUuid().toString(QUuid::Id128));
        // The plugin is registered on the messenger before the store starts to use that same
        // messenger.
        embedding::PluginRegistrar registrar(QStringLiteral("SecureStoragePlugin"), &messenger, nullptr);
        secure_storage::registerWithRegistrar(&registrar);
        store = std::make_shared<SecureStore>(&messenger);
        sessions = std::make_shared<EncryptionSessionManager>(
            parseEncKeyring(QString::fromUtf8(test_deployment::kEncKeyring)), test_deployment::encryptionProtocol());
        http = createHttpClient(sessions, store, HttpClientSetup{server.sealedUrl(), {}});
        refresher = tokenRefresherOf(*http);
        // A fatal failure here skips the test body, but TearDown still runs; resetting the empty
        // service pointer is then harmless.
        ASSERT_TRUE(refresher);
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
        // The tokens and device id are in the store before the service is made, so no code of the
        // service can run without them.
        writeStored(session_key::kAccessToken, account.value("accessToken").toString());
        writeStored(session_key::kRefreshToken, account.value("refreshToken").toString());
        writeStored(session_key::kDeviceId, account.value("deviceId").toString());
        service = makeService();
    }

    void TearDown() override
    {
        // Destroys the service while the members its listeners write to still exist, then lets
        // events already posted run out.
        service.reset();
        drainEvents();
    }

    std::unique_ptr<SocketService> makeService()
    {
        SocketServiceOptions options;
        options.clock = clock;
        // Reads the member at each call, so a test can change the language after the service is
        // made.
        options.language = [this] { return language; };
        auto made = std::make_unique<SocketService>(refresher, store, sessions, options);
        // The listeners write to the fixture, not to the service, so a second service made by a
        // test adds to the same lists and counter.
        made->listen(&SocketService::connectionStateStream, &context,
                     [this](SocketConnectionState state) { states << state; });
        made->listen(&SocketService::ipBlockedStream, &context, [this] { ++ipBlockedNotices; });
        made->listen(&SocketService::teenModeLockedStream, &context,
                     [this](const QJsonObject& lock) { teenLocks << lock; });
        return made;
    }

    void writeStored(const char* key, const QString& value)
    {
        runTask(store->write(QString::fromLatin1(key), value), std::chrono::seconds(20));
    }
    std::optional<QString> readStored(const char* key)
    {
        return runTask(store->read(QString::fromLatin1(key)), std::chrono::seconds(20));
    }
    QString token() const { return account.value("accessToken").toString(); }

    // Connects and returns the error text, or an empty text on success.
    QString connectError(const QString& accessToken, const QString& url,
                         std::chrono::milliseconds timeout = std::chrono::seconds(20))
    {
        // Turns each outcome into text, so a test can compare it with one EXPECT_EQ. A timeout
        // gets its own fixed text, which tells a connect that has not finished from one that
        // failed.
        try {
            runTask(service->connect(accessToken, url), timeout);
            return {};
        } catch (const TaskTimeout&) {
            return QStringLiteral("<still running>");
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    }
    // A non-empty session key id is the mark of a sealed connection. An ASSERT here ends only this
    // helper, not the test that called it.
    void connectSealed()
    {
        ASSERT_EQ(connectError(token(), server.sealedUrl()), QString());
        ASSERT_FALSE(service->sessionKeyId().isEmpty());
    }
    void connectPlaintext()
    {
        ASSERT_EQ(connectError(token(), server.plaintextUrl()), QString());
        ASSERT_TRUE(service->sessionKeyId().isEmpty());
    }
    // Counts over the user's whole log, so the first connect is included: one connect and one
    // reconnect give 2.
    int handshakes() { return static_cast<int>(server.log(userId, QStringLiteral("handshake")).size()); }
    // Waits until the server has seen `count` handshakes of the user.
    bool waitForHandshakes(int count)
    {
        return waitUntil([&] { return handshakes() >= count; }, std::chrono::seconds(10));
    }
    bool waitConnected()
    {
        return waitUntil([&] { return service->isConnected(); }, std::chrono::seconds(10));
    }

    RealtimeServer server;
    ServerAdmin admin;
    embedding::BinaryMessenger messenger;
    std::shared_ptr<SecureStore> store;
    std::shared_ptr<EncryptionSessionManager> sessions;
    std::shared_ptr<HttpClient> http;
    std::shared_ptr<TokenRefresher> refresher;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QString language = QStringLiteral("en");
    QJsonObject account;
    QString userId;
    // Receiver of the listeners' connections; Qt cuts them when it is destroyed.
    QObject context;
    QList<SocketConnectionState> states;
    int ipBlockedNotices = 0;
    QList<QJsonObject> teenLocks;
    LogCapture logs;
    // Declared last and so destroyed first, before the objects its listeners refer to.
    std::unique_ptr<SocketService> service;
};

}  // namespace quillo::testing
