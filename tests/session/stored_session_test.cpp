// The stored-session check against the reference server: signed in or out
// from the stored token, the validation with GET /api/me, and the rule that
// only an authentication failure of the same stored token clears the keys.
#include "lib/app/startup/shell_transport_hooks.h"
#include "lib/session/stored_session.h"
#include "lib/transport/api/api_client.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/support/test_server.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonDocument>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;
using testing::waitUntil;

// Runs a task to its end in the background, so the test can move the clock
// while it waits.
QCoro::Task<void> markEnd(QCoro::Task<void> task, bool* ended)
{
    // A Task can only be moved, and the flag is set only when it has ended without throwing. The
    // flag belongs to the caller and must live until then.
    co_await std::move(task);
    *ended = true;
}

const char* const kFiveKeys[] = {session_key::kAccessToken, session_key::kRefreshToken, session_key::kDeviceId,
                                 session_key::kUserId, session_key::kLoginResponse};

// Drives the start-up check of the stored session with a manual clock. The check itself decides
// quickly from the stored token, and the validation with the server goes on in the background.
// Tests therefore call restore() for the first part and settle() for the second, and look at the
// state in between where the order matters.
class StoredSessionTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        // The manual clock is put in before the app is wired. From then on the pause between two
        // reads ends only when a test moves the clock.
        useManualClock();
        wire(testing::testWiringOptions(admin.urlText()));
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        // Only the address is handed over, so the hooks are a member of the fixture and live as
        // long as the test body.
        setTransportUiHooks(&transportHooks);
        // The callback reads the member each time it is asked, so a test can let the root view go
        // away after the check is installed.
        installStoredSessionCheck([this] { return mounted; });
    }

    // A signed-in session of the server, stored as sign-in stores it.
    QJsonObject storeSession()
    {
        const QJsonObject account = admin.createSession();
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, account.value("user").toObject().value("id").toString());
        store(session_key::kLoginResponse, QString::fromUtf8(QJsonDocument(account).toJson(QJsonDocument::Compact)));
        return account;
    }

    // The REST client without the pipeline's refresh and sign-out, so that the
    // validation itself meets the server's 401.
    void useBareRestClient()
    {
        // A new client has none of the defaults set in SetUp(), so it needs the scope header again
        // for the server to match its requests.
        auto http = std::make_shared<HttpClient>(HttpBaseOptions{admin.urlText(), {}});
        http->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        bareHttp = http;
        // This takes the place of the wired ApiClient, so it has to be called before restore()
        // starts the validation.
        ServiceLocator::instance().registerLazySingleton<ApiClient>(
            [http]() -> std::shared_ptr<ApiClient> { return std::make_shared<HttpApiClient>(http); });
    }

    void restore() { runTask(restoreStoredSession(), std::chrono::seconds(20)); }
    // A failed ASSERT leaves only this helper; the test that called it records the failure and
    // runs on.
    void settle() { ASSERT_TRUE(testing::settled()); }
    // Failed reads are in the call list too, so this counts attempts and not successes.
    int tokenReads() const { return static_cast<int>(storage.calls.count(QStringLiteral("read accessToken"))); }
    int keysLeft() const
    {
        int left = 0;
        for (const char* key : kFiveKeys)
            left += stored(key).has_value() ? 1 : 0;
        return left;
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    ShellTransportHooks transportHooks;
    std::shared_ptr<HttpClient> bareHttp;
    bool mounted = true;
};

TEST_F(StoredSessionTest, WithoutAStoredTokenTheUserIsSignedOutAndNothingIsAsked)
{
    // The null string means that no token is stored at all. A token of blanks is stored but must
    // count as none.
    for (const QString& token : {QString(), QStringLiteral("   ")}) {
        // The flags outlive a round. Without the reset, the second round would find the state
        // already resolved by the first.
        resetSessionFlagsForTesting();
        if (!token.isNull())
            store(session_key::kAccessToken, token);
        restore();
        EXPECT_FALSE(isSignedIn());
        // Resolved means that the answer is known, not that the user is signed in, so it must be
        // true for a signed-out user too.
        EXPECT_TRUE(authResolvedNotifier().value());
    }
    settle();
    EXPECT_TRUE(admin.requests(scope).isEmpty());
    EXPECT_EQ(calls.incomingStarts, 0);
}

TEST_F(StoredSessionTest, AValidSessionIsSignedInValidatedAndKept)
{
    storeSession();
    restore();
    // The stored token alone is enough to sign in, so the user does not wait for the network. The
    // validation can only take this back later.
    EXPECT_TRUE(isSignedIn()) << "signed in before the validation answers";
    EXPECT_EQ(calls.incomingStarts, 1);
    settle();
    const QJsonArray me = admin.requestsTo(scope, QStringLiteral("/api/me"));
    ASSERT_EQ(me.size(), 1);
    EXPECT_EQ(me[0].toObject().value("method").toString(), QStringLiteral("GET"));
    EXPECT_EQ(me[0].toObject().value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
    EXPECT_EQ(me[0].toObject().value("status").toInt(), 200);
    EXPECT_TRUE(isSignedIn());
    EXPECT_EQ(keysLeft(), 5);
}

TEST_F(StoredSessionTest, FailuresOtherThanAnAuthenticationFailureKeepTheSession)
{
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // In the last row the pipeline meets the 401 first and tries a refresh. The 503 says nothing
    // about whether the refresh token is good, so the session must be kept.
    const Case cases[] = {
        {"server error",
         [&] {
             admin.respond(scope, "GET", "/api/me", 500, QJsonObject{{"code", "INTERNAL"}});
         }},
        {"not found",
         [&] {
             admin.respond(scope, "GET", "/api/me", 404, QJsonObject{{"code", "NOT_FOUND"}});
         }},
        {"401 whose refresh could not reach a verdict",
         [&] {
             admin.respond(scope, "GET", "/api/me", 401, QJsonObject{{"code", "UNAUTHORIZED"}});
             admin.respond(scope, "POST", "/api/auth/refresh", 503, QJsonObject{{"code", "UNAVAILABLE"}});
         }},
    };
    for (const Case& c : cases) {
        resetSessionFlagsForTesting();
        logs.clear();
        // Every row starts with a new complete session, so the count of five does not depend on
        // what the row before left behind.
        storeSession();
        c.arrange();
        restore();
        settle();
        EXPECT_TRUE(isSignedIn()) << c.name;
        EXPECT_EQ(keysLeft(), 5) << c.name;
        EXPECT_EQ(logs.startingWith(QStringLiteral("[App] stored session validation failed: ")).size(), 1) << c.name;
    }
}

TEST_F(StoredSessionTest, ARefusedSessionEndsSignedOutWithoutItsTokens)
{
    const QJsonObject account = storeSession();
    // The access token is expired on the server and the refresh is refused with a 401. This is a
    // verdict on the session, unlike the 503 above, so the user ends signed out.
    admin.expireAccessToken(account.value("accessToken").toString());
    admin.respond(scope, "POST", "/api/auth/refresh", 401, QJsonObject{{"code", "INVALID_REFRESH_TOKEN"}});
    restore();
    settle();
    EXPECT_FALSE(isSignedIn());
    EXPECT_FALSE(stored(session_key::kAccessToken));
    EXPECT_FALSE(stored(session_key::kRefreshToken));
    EXPECT_FALSE(stored(session_key::kDeviceId));
}

TEST_F(StoredSessionTest, AnAuthenticationFailureOfTheStoredTokenClearsAllFiveKeys)
{
    // With the normal client the pipeline would try a refresh and could sign out by itself. The
    // bare client passes the 401 on, so the clearing seen here is the work of the validation.
    useBareRestClient();
    storeSession();
    admin.respond(scope, "GET", "/api/me", 401, QJsonObject{{"code", "UNAUTHORIZED"}});
    restore();
    settle();
    EXPECT_EQ(keysLeft(), 0);
    EXPECT_FALSE(isSignedIn());
    EXPECT_EQ(stored(session_key::kApiBaseUrl), std::nullopt);
}

TEST_F(StoredSessionTest, ATokenReplacedDuringTheValidationIsKept)
{
    useBareRestClient();
    storeSession();
    admin.respond(scope, "GET", "/api/me", 401, QJsonObject{{"code", "UNAUTHORIZED"}});
    // A sign-in that stores its token right after the check read the old one,
    // while the old one is on its way to the server.
    storage.afterCall = [this](const QString& call) {
        // The count limits the hook to the first read. The check thus holds the old token while
        // the store already has the new one.
        if (call == QLatin1String("read accessToken") && tokenReads() == 1)
            store(session_key::kAccessToken, QStringLiteral("a-token-from-a-new-sign-in"));
    };
    restore();
    ASSERT_TRUE(isSignedIn());
    settle();
    EXPECT_EQ(admin.requestsTo(scope, QStringLiteral("/api/me")).size(), 1);
    // The first read is that of the check, the second the comparison after the 401. The bare
    // client adds no read of its own.
    EXPECT_EQ(tokenReads(), 2) << "the refused token is compared with the stored one";
    EXPECT_EQ(stored(session_key::kAccessToken), QStringLiteral("a-token-from-a-new-sign-in"));
    EXPECT_EQ(keysLeft(), 5);
    EXPECT_TRUE(isSignedIn());
}

TEST_F(StoredSessionTest, ARootViewThatWentAwayTouchesNeitherTheKeysNorTheState)
{
    useBareRestClient();
    storeSession();
    admin.respond(scope, "GET", "/api/me", 401, QJsonObject{{"code", "UNAUTHORIZED"}});
    const QString token = *stored(session_key::kAccessToken);
    // The validation is called directly with a root view that is gone from the start. Even a real
    // 401 for the stored token must then leave the keys alone.
    runTask(validateStoredSession(token, [] { return false; }));
    EXPECT_EQ(keysLeft(), 5);
    EXPECT_FALSE(authResolvedNotifier().value());

    // The second half takes the way through the installed check: the callback now answers false,
    // and restore() must end without resolving the state.
    mounted = false;
    restore();
    EXPECT_FALSE(authResolvedNotifier().value()) << "the check stops once the root view is gone";
}

TEST_F(StoredSessionTest, TheTokenIsReadUpToThreeTimes150MsApart)
{
    using namespace std::chrono_literals;
    storeSession();
    struct Case {
        const char* name;
        int failingReads;
        bool signedIn;
    };
    // Two failing reads leave the third to succeed; three use up all the attempts, and the user
    // counts as signed out.
    const Case cases[] = {
        {"the third read succeeds", 2, true},
        {"every read fails", 3, false},
    };
    for (const Case& c : cases) {
        resetSessionFlagsForTesting();
        logs.clear();
        // The calls of the round before are dropped, so tokenReads() starts from zero in each row.
        storage.calls.clear();
        storage.failures.insert(QStringLiteral("read"), c.failingReads);
        bool ended = false;
        // The check must run beside the test: awaited here, it would wait for a clock that nobody
        // moves.
        auto check = markEnd(restoreStoredSession(), &ended);
        // Three reads have two pauses between them, so the loop runs for read 1 and read 2 only.
        for (int read = 1; read < 3; ++read) {
            // The clock may be moved only once the pause is registered. Moved too early, the time
            // would pass before the timer exists and the next read would not come.
            ASSERT_TRUE(waitUntil([&] { return tokenReads() == read && clock->nextDue() == 150ms; }))
                << c.name << ": read " << read << " failed without a pause of 150 ms";
            // After 149 ms nothing may happen, and the one that follows completes the 150.
            // Together they show that the pause is neither shorter nor longer.
            clock->advance(149ms);
            testing::drainEvents();
            EXPECT_EQ(tokenReads(), read) << c.name << ": read again before the pause ended";
            clock->advance(1ms);
        }
        ASSERT_TRUE(waitUntil([&] { return ended; })) << c.name;
        EXPECT_EQ(isSignedIn(), c.signedIn) << c.name;
        EXPECT_TRUE(authResolvedNotifier().value()) << c.name;
        settle();
        // Signed in, the validation's own request reads the token as well.
        const int reads = tokenReads();
        // An exact count is possible only when signed out, as no validation request follows then.
        if (!c.signedIn) {
            EXPECT_EQ(reads, 3) << c.name;
        }
        // A whole second is far more than one pause, so a fourth attempt would show up here.
        clock->advance(1s);
        testing::drainEvents();
        EXPECT_EQ(tokenReads(), reads) << c.name << ": no read after the third";
        EXPECT_EQ(logs.startingWith(QStringLiteral("[App] stored auth state unavailable: ")).size(), c.signedIn ? 0 : 1)
            << c.name;
        EXPECT_EQ(keysLeft(), 5) << c.name << ": an unreadable store is not a refused session";
    }
}

TEST_F(StoredSessionTest, WithoutASecureStoreTheUserIsSignedOut)
{
    // With no store to read from, the check must still come to an end and resolve as signed out,
    // or the app would go on waiting for an answer.
    ServiceLocator::instance().unregister<SecureStore>();
    restore();
    EXPECT_FALSE(isSignedIn());
    EXPECT_TRUE(authResolvedNotifier().value());
}

}  // namespace
}  // namespace quillo
