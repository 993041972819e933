/*
 * Checks how encryption sessions are made, cached, shared and dropped, using real handshakes with
 * a reference server. Each test builds its own manager over the fixture's plain client and asks it
 * for a session by URL; the server's log then shows how many handshakes that took. Faults and
 * error answers are queued under the test's scope before the call that should meet them. Time
 * comes from the fixture's now field, so expiry is tested by assigning to it, not by waiting.
 */
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/language_interceptor.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>
#include <QTcpServer>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Sends requests for https://127.0.0.1 on any port to the reference server,
// so origins the server cannot listen on still reach a real handshake.
class LoopbackRedirect : public HttpInterceptor {
public:
    explicit LoopbackRedirect(QUrl server) : server_(std::move(server)) {}
    QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override
    {
        QUrl url(options.path);
        if (url.scheme() == QLatin1String("https")) {
            // Has to come before the rewrite, since afterwards the origins can no longer be told
            // apart.
            seenOrigins.append(url.adjusted(QUrl::RemovePath).toString());
            url.setScheme(server_.scheme());
            url.setPort(server_.port());
            options.path = url.toString(QUrl::FullyEncoded);
        }
        // Returning no response lets the request go on to the network with the changed options.
        co_return std::nullopt;
    }
    // Grows by one entry for each https request, so in the port test it also tells which origins
    // led to a handshake.
    QStringList seenOrigins;

private:
    QUrl server_;
};

class EncryptionSessionTest : public ::testing::Test {
protected:
    // A fatal assertion here keeps the test body from running when there is no server to talk to.
    // The scope header ties this client's requests to the rules and log of this one test.
    void SetUp() override
    {
        ASSERT_FALSE(admin.url().isEmpty());
        plain->addInterceptor(std::make_shared<LanguageInterceptor>());
        plain->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    }

    std::shared_ptr<EncryptionSessionManager>
    manager(const QString& keyring = QString::fromUtf8(test_deployment::kEncKeyring))
    {
        // The clock callback reads now at the time of each call, so a test can move time for a
        // manager that already exists. It captures the fixture, which must therefore outlive the
        // manager. Each manager starts with an empty cache, while all share the plain client.
        return std::make_shared<EncryptionSessionManager>(
            parseEncKeyring(keyring), test_deployment::encryptionProtocol(), plain, [this] { return now; });
    }

    // Returns the error by value so that a test can check code, message and cause after the catch
    // block has ended.
    EncryptionError handshakeError(EncryptionSessionManager& sessions)
    {
        try {
            runTask(sessions.sessionFor(admin.url()));
        } catch (const EncryptionError& error) {
            return error;
        }
        // A handshake that succeeds is recorded as a failure, and the empty error lets the
        // remaining cases run.
        ADD_FAILURE() << "the handshake succeeded";
        return EncryptionError({}, {});
    }

    int handshakes()
    {
        return static_cast<int>(admin.requestsTo(scope, QStringLiteral("/api/crypto/handshake")).size());
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    std::shared_ptr<HttpClient> plain = std::make_shared<HttpClient>();
    // Stands still unless a test assigns to it. It starts at the real time because expiry times
    // come from the server.
    QDateTime now = QDateTime::currentDateTimeUtc();
};

TEST_F(EncryptionSessionTest, AHandshakeWithTheServerGivesAFreshSession)
{
    auto sessions = manager();
    const EncryptionSessionPtr session = runTask(sessions->sessionFor(admin.url()));
    ASSERT_TRUE(session);
    EXPECT_TRUE(session->kid.startsWith(QStringLiteral("k-")));
    // Each direction has a 256-bit key of its own. They must differ, so that a message from one
    // side can't be turned back on it as if it came from the other.
    EXPECT_EQ(session->serverToClientKey.size(), 32);
    EXPECT_EQ(session->clientToServerKey.size(), 32);
    EXPECT_NE(session->serverToClientKey, session->clientToServerKey);
    // 3000 seconds are 50 minutes, a loose lower bound that leaves room for clock differences.
    EXPECT_GT(session->expiresAt, now.addSecs(3000));
    const QJsonArray log = admin.requests(scope);
    // This counts requests to any path in the scope, so it also shows that a session takes a
    // single round trip.
    ASSERT_EQ(log.size(), 1);
    const QJsonObject sent = log[0].toObject();
    EXPECT_EQ(sent.value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_FALSE(sent.value(QStringLiteral("sealed")).toBool());
    EXPECT_FALSE(sent.value(QStringLiteral("headers")).toObject().contains(QStringLiteral("authorization")));
    EXPECT_EQ(sent.value(QStringLiteral("body")).toObject().value(QStringLiteral("v")).toInt(), 1);
    // The length is checked after decoding, since 32 raw bytes are 44 characters in base64.
    EXPECT_EQ(
        QByteArray::fromBase64(
            sent.value(QStringLiteral("body")).toObject().value(QStringLiteral("clientPub")).toString().toLatin1())
            .size(),
        32);
}

TEST_F(EncryptionSessionTest, ABentAnswerFailsWithItsCodeAndMessage)
{
    struct Case {
        QString fault;
        QString code;
        QString message;
        // An empty text means that the cause is not checked for this case.
        QString causeMessage;
    };
    // Changing the key id, the expiry or the server's public key each breaks the signature, so all
    // three must be covered by it. Faults in the form of the answer have the general handshake
    // code and name the field at fault.
    const Case cases[] = {
        {"tamper:kid", "ENC_BAD_SIGNATURE", "Handshake signature verification failed", {}},
        {"tamper:expiresAt", "ENC_BAD_SIGNATURE", "Handshake signature verification failed", {}},
        {"tamper:serverPub", "ENC_BAD_SIGNATURE", "Handshake signature verification failed", {}},
        {"unknown-sign-key",
         "ENC_UNKNOWN_SIGNING_KEY",
         "Server selected unknown signing key quillo-test-sign-unknown",
         {}},
        {"short-sig", "ENC_HANDSHAKE_FAILED", "Handshake response contains an invalid sig", "sig has 63 bytes"},
        {"missing:kid", "ENC_HANDSHAKE_FAILED", "Handshake response is missing kid", {}},
        {"missing:serverPub", "ENC_HANDSHAKE_FAILED", "Handshake response is missing serverPub", {}},
        {"missing:expiresAt", "ENC_HANDSHAKE_FAILED", "Handshake response is missing expiresAt", {}},
        {"missing:signKeyId", "ENC_HANDSHAKE_FAILED", "Handshake response is missing signKeyId", {}},
        {"missing:sig", "ENC_HANDSHAKE_FAILED", "Handshake response is missing sig", {}},
    };
    auto sessions = manager();
    // One manager serves all cases. That works because a failure leaves nothing behind: a cached
    // error would repeat the first case's message, and a cached session would skip the handshake
    // and its fault.
    for (const Case& c : cases) {
        admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/crypto/handshake")},
                              {QStringLiteral("fault"), c.fault}});
        const EncryptionError error = handshakeError(*sessions);
        EXPECT_EQ(error.code(), c.code) << c.fault.toStdString();
        EXPECT_EQ(error.message(), c.message) << c.fault.toStdString();
        if (!c.causeMessage.isEmpty()) {
            try {
                std::rethrow_exception(error.cause());
            } catch (const EncryptionFormatError& cause) {
                EXPECT_EQ(cause.message(), c.causeMessage);
            } catch (...) {
                ADD_FAILURE() << "cause of another kind";
            }
        }
    }
    // Failures are not cached: the next call makes a good session.
    EXPECT_TRUE(runTask(sessions->sessionFor(admin.url())));
}

TEST_F(EncryptionSessionTest, AnErrorStatusCarriesTheServersCodeOrAFallback)
{
    struct Case {
        QJsonValue body;
        QString code;
        QString message;
    };
    // Code and message fall back separately. The first body has a code but no message and gets the
    // text with HTTP 503; the second has both; the third is no object, so both fall back.
    const Case cases[] = {
        {QJsonObject{{QStringLiteral("code"), QStringLiteral("ENC_REQUIRED")}}, QStringLiteral("ENC_REQUIRED"),
         QStringLiteral("Encryption handshake failed with HTTP 503")},
        {QJsonObject{{QStringLiteral("code"), QStringLiteral("ENC_DISABLED")},
                     {QStringLiteral("message"), QStringLiteral("Off")}},
         QStringLiteral("ENC_DISABLED"), QStringLiteral("Off")},
        {QJsonValue(QStringLiteral("<html>busy</html>")), QStringLiteral("ENC_HANDSHAKE_FAILED"),
         QStringLiteral("Encryption handshake failed with HTTP 503")},
    };
    auto sessions = manager();
    for (const Case& c : cases) {
        admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/crypto/handshake"), 503, c.body);
        const EncryptionError error = handshakeError(*sessions);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
    }
    // Success status and valid JSON are not enough: an array can't hold the named fields, so it
    // gets a message of its own.
    admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/crypto/handshake"), 200, QJsonArray{1, 2});
    EXPECT_EQ(handshakeError(*sessions).message(), QStringLiteral("Encryption handshake returned an invalid response"));
}

TEST_F(EncryptionSessionTest, AnUnreachableEndpointIsAHandshakeFailure)
{
    // Listening on a port picked by the system and closing it again gives a port on which nothing
    // should be listening, so the connection is refused at once.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    auto sessions = manager();
    try {
        runTask(sessions->sessionFor(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port))));
        FAIL() << "expected a failure";
    } catch (const EncryptionError& error) {
        EXPECT_EQ(error.code(), QStringLiteral("ENC_HANDSHAKE_FAILED"));
        EXPECT_EQ(error.message(), QStringLiteral("Unable to reach the encryption handshake endpoint"));
        // The transport error is kept as the cause, so a caller can still see why the endpoint was
        // out of reach.
        EXPECT_THROW(std::rethrow_exception(error.cause()), HttpError);
    }
}

// Stores the result through a pointer so that several requests can be under way at once. The task
// is taken by value and so lives in the coroutine's frame; the target of out has to stay valid
// until the coroutine ends.
QCoro::Task<void> awaitSession(QCoro::Task<EncryptionSessionPtr> task, EncryptionSessionPtr* out)
{
    *out = co_await std::move(task);
}

TEST_F(EncryptionSessionTest, ConcurrentCallersShareOneHandshakeAndTheCacheLastsUntil30SecondsBeforeExpiry)
{
    auto sessions = manager();
    EncryptionSessionPtr results[3];
    // QCoro tasks start running when they are called, so all three requests are under way before
    // the first runTask waits. Running them one by one would test the cache instead of the
    // sharing.
    auto first = awaitSession(sessions->sessionFor(admin.url()), &results[0]);
    auto second = awaitSession(sessions->sessionFor(admin.url()), &results[1]);
    // The base URL has spaces around it and a path, yet must be reduced to the same origin as the
    // other two calls.
    auto third = awaitSession(
        sessions->sessionForBaseUrl(QStringLiteral("  ") + admin.urlText() + QStringLiteral("/api/  ")), &results[2]);
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    ASSERT_TRUE(results[0]);
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
    EXPECT_EQ(handshakes(), 1);

    EXPECT_EQ(runTask(sessions->sessionFor(admin.url())), results[0]);
    // The limit is exact: 31 seconds before expiry the cached session is still handed out, at 30
    // seconds it counts as used up. The margin keeps a request from being sealed with a session
    // that runs out on the way.
    now = results[0]->expiresAt.addSecs(-31);
    EXPECT_EQ(runTask(sessions->sessionFor(admin.url())), results[0]);
    EXPECT_EQ(handshakes(), 1);
    now = results[0]->expiresAt.addSecs(-30);
    const auto renewed = runTask(sessions->sessionFor(admin.url()));
    EXPECT_NE(renewed->kid, results[0]->kid);
    EXPECT_EQ(handshakes(), 2);
}

TEST_F(EncryptionSessionTest, AllWaitersOfAFailedHandshakeGetItsError)
{
    auto sessions = manager();
    admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/crypto/handshake")},
                          {QStringLiteral("fault"), QStringLiteral("tamper:kid")}});
    // Both waiters can share this target because a failed await throws before the assignment.
    EncryptionSessionPtr ignored;
    auto first = awaitSession(sessions->sessionFor(admin.url()), &ignored);
    auto second = awaitSession(sessions->sessionFor(admin.url()), &ignored);
    EXPECT_THROW(runTask(std::move(first)), EncryptionError);
    EXPECT_THROW(runTask(std::move(second)), EncryptionError);
    // The second waiter got the error of the shared handshake. Had it started one of its own, the
    // count would be 2.
    EXPECT_EQ(handshakes(), 1);
}

TEST_F(EncryptionSessionTest, OriginsNormaliseTheDefaultPort)
{
    // The keyring's loopback host over https: 443 and no port are one origin.
    auto redirect = std::make_shared<LoopbackRedirect>(admin.url());
    plain->addInterceptor(redirect);
    auto sessions = manager();
    // The three URLs differ in path and query, which must not matter. Port 443 is the https
    // default and joins the first URL's origin; 8443 forms a second one, hence two handshakes.
    const auto implicitPort = runTask(sessions->sessionFor(QUrl(QStringLiteral("https://127.0.0.1/api/a"))));
    const auto explicitPort = runTask(sessions->sessionFor(QUrl(QStringLiteral("https://127.0.0.1:443/api/b?x=1"))));
    const auto otherPort = runTask(sessions->sessionFor(QUrl(QStringLiteral("https://127.0.0.1:8443/api/c"))));
    EXPECT_EQ(implicitPort, explicitPort);
    EXPECT_NE(otherPort->kid, implicitPort->kid);
    EXPECT_EQ(handshakes(), 2);
    // The first origin is seen without a port, and the later call with an explicit 443 adds no
    // entry because it finds the cached session.
    EXPECT_EQ(redirect->seenOrigins,
              (QStringList{QStringLiteral("https://127.0.0.1"), QStringLiteral("https://127.0.0.1:8443")}));

    // Scheme and host are lower-cased, and user name, default port, path, query and fragment are
    // dropped.
    EXPECT_EQ(EncryptionSessionManager::originKey(QUrl(QStringLiteral("HTTPS://User@Api.Example.com:443/p?q#f"))),
              QStringLiteral("https://api.example.com"));
    EXPECT_EQ(EncryptionSessionManager::originKey(QUrl(QStringLiteral("http://api.example.com:80/"))),
              QStringLiteral("http://api.example.com"));
    // A port is dropped only when it is the default of its own scheme, so 443 stays on http.
    EXPECT_EQ(EncryptionSessionManager::originKey(QUrl(QStringLiteral("http://api.example.com:443/"))),
              QStringLiteral("http://api.example.com:443"));
}

TEST_F(EncryptionSessionTest, InvalidateHonoursTheKeyIdAndResetForgetsEverything)
{
    auto sessions = manager();
    const auto first = runTask(sessions->sessionFor(admin.url()));
    // A key id that doesn't match leaves the cache alone. This matters when a late failure refers
    // to an old session after a newer one has taken its place.
    sessions->invalidate(admin.url(), QStringLiteral("another-kid"));
    EXPECT_EQ(runTask(sessions->sessionFor(admin.url())), first);
    sessions->invalidate(admin.url(), first->kid);
    const auto second = runTask(sessions->sessionFor(admin.url()));
    EXPECT_NE(second->kid, first->kid);
    sessions->reset();
    EXPECT_NE(runTask(sessions->sessionFor(admin.url()))->kid, second->kid);
    // One handshake at the start, one after the matching invalidate and one after the reset; the
    // mismatched invalidate added none.
    EXPECT_EQ(handshakes(), 3);
}

TEST_F(EncryptionSessionTest, AWaiterKeepsItsHandshakeAcrossAResetButTheCacheDoesNot)
{
    auto sessions = manager();
    // The delay keeps the handshake in flight while reset runs, which is the situation under test.
    admin.addRule(
        scope, {{QStringLiteral("path"), QStringLiteral("/api/crypto/handshake")}, {QStringLiteral("delayMs"), 200}});
    EncryptionSessionPtr early;
    auto running = awaitSession(sessions->sessionFor(admin.url()), &early);
    sessions->reset();
    runTask(std::move(running));
    // The caller who was already waiting still gets a usable session and no error.
    ASSERT_TRUE(early);
    const auto after = runTask(sessions->sessionFor(admin.url()));
    // The handshake finished after the reset, so its session must not enter the cleared cache;
    // otherwise this call would return the early key id.
    EXPECT_NE(after->kid, early->kid);
    EXPECT_EQ(handshakes(), 2);
}

TEST_F(EncryptionSessionTest, HostsWithoutKeysAndAnEmptyKeyringMakeNoHandshake)
{
    auto sessions = manager();
    QUrl localhost = admin.url();
    localhost.setHost(QStringLiteral("localhost"));
    // A host without pinned keys gives a null session and no exception, which callers have to take
    // as "send in plaintext".
    EXPECT_FALSE(runTask(sessions->sessionFor(localhost)));
    // Text that yields no known host is treated in the same way as an empty base URL: no session
    // and no error.
    EXPECT_FALSE(runTask(sessions->sessionForBaseUrl(QStringLiteral("not a url at all"))));
    EXPECT_FALSE(runTask(sessions->sessionForBaseUrl(QString())));
    auto disabled = manager(QStringLiteral("   "));
    EXPECT_TRUE(disabled->keyring().isEmpty());
    EXPECT_FALSE(runTask(disabled->sessionFor(admin.url())));
    EXPECT_EQ(handshakes(), 0);
}

// The code may stand anywhere in a longer text and in any letter case, as in a transport's error
// message. The expired and required codes count, a replay does not, and an invalid QVariant gives
// false.
TEST(IsSessionExpiredCode, ReadsTheCodeInAnyTextForm)
{
    EXPECT_TRUE(isSessionExpiredCode(QStringLiteral("xhr poll error: enc_key_expired")));
    EXPECT_TRUE(isSessionExpiredCode(QStringLiteral("ENC_REQUIRED")));
    EXPECT_FALSE(isSessionExpiredCode(QStringLiteral("ENC_REPLAY")));
    EXPECT_FALSE(isSessionExpiredCode(QVariant()));
}

}  // namespace
