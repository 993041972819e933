// SocketService's connection against the reference server: the auth payload,
// joining and keeping connects, the token refresh and its retry, expired
// encryption sessions, server disconnects, IP blocks and the lifecycle calls.
#include "tests/transport/socket/socket_service_fixture.h"

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
using State = SocketConnectionState;

// An index past the end gives an empty object, so a missing entry shows up as empty fields rather
// than a crash.
QJsonObject at(const QJsonArray& array, qsizetype index)
{
    return array.at(index).toObject();
}

// Keeps one item per handshake, in order: a handshake without a key id gives an empty string
// instead of being left out.
QStringList kids(const QJsonArray& handshakes)
{
    QStringList found;
    for (const QJsonValue& entry : handshakes)
        found << entry.toObject().value("kid").toString();
    return found;
}

// ---- the auth payload ---------------------------------------------------------

struct PayloadCase {
    const char* name;
    // Chooses the server URL, and with it whether a key id is expected in the handshake.
    bool sealed;
};

class SocketAuthPayload : public SocketServiceTest, public ::testing::WithParamInterface<PayloadCase> {};

TEST_P(SocketAuthPayload, CarriesTheTokenEverywhereAndTheKeyIdOnlyWithASession)
{
    language = QStringLiteral("zh-CN");
    const QString url = GetParam().sealed ? server.sealedUrl() : server.plaintextUrl();
    // An empty string from connectError means that the connect succeeded; otherwise it is the
    // error's text.
    ASSERT_EQ(connectError(token(), url), QString());
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(states, (QList<State>{State::connecting, State::connected}));

    const QJsonArray seen = server.log(userId, "handshake");
    ASSERT_EQ(seen.size(), 1);
    const QJsonObject handshake = at(seen, 0);
    EXPECT_TRUE(handshake.value("tokenMatches").toBool());
    EXPECT_TRUE(handshake.value("headerAuthorization").toBool());
    EXPECT_TRUE(handshake.value("headerAccessToken").toBool());
    EXPECT_EQ(handshake.value("lang").toString(), "zh-CN");
    QJsonArray keys{"Authorization", "accessToken", "lang", "token"};
    if (GetParam().sealed) {
        // Arrays compare in order, so "kid" has to stand between "accessToken" and "lang", as in
        // the server's list.
        keys = QJsonArray{"Authorization", "accessToken", "kid", "lang", "token"};
        EXPECT_EQ(handshake.value("kid").toString(), service->sessionKeyId());
        EXPECT_FALSE(service->sessionKeyId().isEmpty());
    } else {
        // isNull() is false for an absent field, so the server has to log the key id explicitly as
        // null.
        EXPECT_TRUE(handshake.value("kid").isNull());
        EXPECT_TRUE(service->sessionKeyId().isEmpty());
    }
    EXPECT_EQ(handshake.value("authKeys").toArray(), keys);

    EXPECT_TRUE(logs.contains(QStringLiteral("[Socket.IO] Connecting to %1 ...").arg(url)));
    EXPECT_TRUE(logs.contains("[Socket.IO] Access token is available"));
    ASSERT_EQ(logs.startingWith("[Socket.IO] Connected successfully! id: ").size(), 1);
    // Every captured line is checked, not just those about connecting, because the token must not
    // appear in any of them.
    for (const QString& line : logs.lines())
        EXPECT_FALSE(line.contains(token())) << "a token reached the log: " << line;
}

// The case name becomes the end of the test's name, so it must be unique here and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Connections, SocketAuthPayload,
                         ::testing::Values(PayloadCase{"Sealed", true}, PayloadCase{"Plaintext", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketServiceTest, WithoutATokenTheSocketGoesWithoutCredentials)
{
    ASSERT_EQ(connectError(QString(), server.plaintextUrl()), QString());
    EXPECT_TRUE(logs.contains("[Socket.IO] Access token is missing"));
    // The server serves it anonymously: nothing of this user was seen.
    EXPECT_EQ(handshakes(), 0);
}

// ---- joining and keeping ------------------------------------------------------

TEST_F(SocketServiceTest, AConnectWhileConnectedKeepsTheSocketTokenAndUrl)
{
    connectSealed();
    const QString kid = service->sessionKeyId();
    // The call succeeds without doing anything. Had its arguments been used, the plaintext URL
    // would have cleared the key id and the server would have logged a second handshake.
    ASSERT_EQ(connectError(QStringLiteral("another-token"), server.plaintextUrl()), QString());
    EXPECT_EQ(service->sessionKeyId(), kid);
    EXPECT_EQ(handshakes(), 1);
    EXPECT_EQ(states, (QList<State>{State::connecting, State::connected}));
}

TEST_F(SocketServiceTest, ASecondCallerJoinsTheRunningConnectWhateverItsArguments)
{
    // Both calls are made before either is waited for, so the second finds the first still under
    // way. Its different token and URL must leave no trace in the single handshake.
    auto first = service->connect(token(), server.sealedUrl());
    auto second = service->connect(QStringLiteral("another-token"), server.plaintextUrl());
    runTask(std::move(second), 20s);
    runTask(std::move(first), 20s);
    EXPECT_TRUE(service->isConnected());
    EXPECT_FALSE(service->sessionKeyId().isEmpty()) << "the first caller's URL is the one used";
    EXPECT_EQ(handshakes(), 1);
    EXPECT_EQ(at(server.log(userId, "handshake"), 0).value("token").toString(), token());
}

// ---- the token refresh ----------------------------------------------------------

TEST_F(SocketServiceTest, ARejectedTokenIsRefreshedOnceThroughTheSharedRefreshAndANewSocketConnects)
{
    // Marks this test's HTTP requests with a scope of its own, so that the rule below and the
    // request count at the end concern them alone.
    const QString scope = QUuid::createUuid().toString(QUuid::Id128);
    http->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    // A slow refresh, so that the HTTP pipeline asks for one while it runs.
    admin.addRule(scope, {{"method", "POST"}, {"path", "/api/auth/refresh"}, {"delayMs", 400}});
    admin.expireAccessToken(token());

    auto connecting = service->connect(token(), server.sealedUrl());
    // Waiting for the socket's refresh to be running makes refreshOnce() join it. Called earlier,
    // it could start the refresh itself and the test would prove less.
    ASSERT_TRUE(waitUntil([&] { return refresher->isRefreshing(); }, 10s));
    auto httpSide = refresher->refreshOnce();
    runTask(std::move(connecting), 20s);
    const std::optional<QString> httpToken = runTask(std::move(httpSide));

    const QJsonArray seen = server.log(userId, "handshake");
    ASSERT_EQ(seen.size(), 2);
    const QString renewed = at(seen, 1).value("token").toString();
    EXPECT_EQ(at(seen, 0).value("token").toString(), token());
    EXPECT_NE(renewed, token());
    EXPECT_EQ(httpToken, renewed) << "both sides got the one refresh";
    EXPECT_EQ(readStored(session_key::kAccessToken), renewed);
    EXPECT_EQ(admin.requests(scope).size(), 1) << "exactly one POST of /api/auth/refresh";
    // One connecting for each of the two sockets. The rejection between them is logged as a
    // connect error but not reported as an error state, because the refresh recovers from it.
    EXPECT_EQ(states, (QList<State>{State::connecting, State::connecting, State::connected}));
    EXPECT_EQ(logs.startingWith("[Socket.IO] Connect Error: ").size(), 1);
}

TEST_F(SocketServiceTest, ASecondRejectionFailsTheConnectAndRetriesThirtySecondsLater)
{
    // Two refusals cover the first socket and the one opened after the refresh. The third
    // handshake, made by the delayed retry, is let through.
    server.admin("rule", {{"userId", userId}, {"reject", "UNAUTHORIZED"}, {"times", 2}});
    EXPECT_EQ(connectError(token(), server.sealedUrl()), "Socket authentication failed");
    EXPECT_EQ(states.last(), State::error);
    EXPECT_FALSE(service->isConnected());
    ASSERT_EQ(handshakes(), 2);
    const QString firstRefresh = *readStored(session_key::kAccessToken);
    EXPECT_NE(firstRefresh, token());

    // Stops one millisecond short of the thirty seconds to show that nothing happens early; the
    // next step of 1 ms reaches exactly 30000 ms.
    clock->advance(29999ms);
    drainEvents();
    EXPECT_EQ(handshakes(), 2);
    clock->advance(1ms);
    ASSERT_TRUE(waitConnected());
    const QJsonArray seen = server.log(userId, "handshake");
    // The handshakes carry three different tokens: the original, the one from the first refresh,
    // and the one the retry fetched.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(at(seen, 1).value("token").toString(), firstRefresh);
    EXPECT_NE(at(seen, 2).value("token").toString(), firstRefresh) << "the retry refreshed again";
    EXPECT_EQ(*readStored(session_key::kAccessToken), at(seen, 2).value("token").toString());
}

TEST_F(SocketServiceTest, WithoutARefreshTokenTheConnectFailsAndNothingIsScheduled)
{
    // With the refresh token gone, the expired access token can't be replaced, so the connect has
    // to give up after its first handshake.
    runTask(store->deleteKey(QString::fromLatin1(session_key::kRefreshToken)), 20s);
    admin.expireAccessToken(token());
    EXPECT_EQ(connectError(token(), server.sealedUrl()), "Socket token refresh failed");
    EXPECT_EQ(states.last(), State::error);
    // Four times the thirty-second retry delay, so a retry scheduled by mistake would show up as a
    // second handshake.
    clock->advance(120s);
    drainEvents(20);
    EXPECT_EQ(handshakes(), 1);
    EXPECT_FALSE(service->isConnected());
    EXPECT_TRUE(readStored(session_key::kAccessToken).has_value()) << "the socket never signs the user out";
}

TEST_F(SocketServiceTest, ARejectedRefreshIsReportedAsAFailedRefresh)
{
    // The refresh token is spent elsewhere: the server rejects it.
    admin.expireAccessToken(token());
    ASSERT_TRUE(runTask(refresher->refreshOnce()).has_value());
    // The refresh above replaced both stored tokens. Putting the old pair back leaves the store
    // with an expired access token and a refresh token that has already been used.
    writeStored(session_key::kRefreshToken, account.value("refreshToken").toString());
    writeStored(session_key::kAccessToken, token());
    EXPECT_EQ(connectError(token(), server.sealedUrl()), "Socket token refresh failed");
    EXPECT_TRUE(logs.startingWith("[Socket.IO] Token refresh failed: ").isEmpty()) << "a rejection is no failure";
}

TEST_F(SocketServiceTest, AnyOtherRefusalFailsTheConnectWithTheServersText)
{
    server.admin("rule", {{"userId", userId}, {"reject", "MAINTENANCE"}});
    EXPECT_EQ(connectError(token(), server.sealedUrl()),
              "Socket connection failed: {\"data\":{\"code\":\"MAINTENANCE\"},\"message\":\"MAINTENANCE\"}");
    EXPECT_EQ(states.last(), State::error);
    // A single handshake shows that this refusal, unlike UNAUTHORIZED, does not lead to a refresh
    // and a second socket.
    EXPECT_EQ(handshakes(), 1);
}

TEST_F(SocketServiceTest, AnUnreachableServerFailsTheConnectWhileTheClientKeepsTrying)
{
    EXPECT_EQ(connectError(token(), QStringLiteral("http://localhost:1")), "Socket error: xhr poll error");
    EXPECT_TRUE(logs.contains("[Socket.IO] Error: xhr poll error"));
    EXPECT_TRUE(logs.contains("[Socket.IO] Connect Error: xhr poll error"));
    // The client's reconnect delay is only known to lie between 1 and 5 seconds, so the test reads
    // the actual due time and advances the clock by just that much.
    const auto due = clock->nextDue();
    EXPECT_GE(due.count(), 1000);
    EXPECT_LE(due.count(), 5000);
    // Cleared so that the first entry afterwards comes from the client's own next attempt and not
    // from the failed connect.
    states.clear();
    clock->advance(due);
    EXPECT_EQ(states.value(0), State::connecting) << "each attempt of the client is reported";
    ASSERT_TRUE(waitUntil([&] { return states.contains(State::error); }));
}

// ---- encryption sessions ---------------------------------------------------------

struct ExpiryCase {
    const char* name;
    // Both variants must end the same way: either the server really loses the key, or a rule makes
    // it answer ENC_REQUIRED although the key still exists.
    bool expireOnServer;  // else the server demands encryption by rule
};

class SocketSessionExpiry : public SocketServiceTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(SocketSessionExpiry, ARefusedKeyIsForgottenAndANewHandshakeOpensANewSocket)
{
    connectSealed();
    const QString oldKid = service->sessionKeyId();
    // Drops the socket but keeps the encryption session, so the next connect offers the old key id
    // again and runs into the refusal.
    service->reset();
    if (GetParam().expireOnServer)
        admin.expireEncryptionSession(oldKid);
    else
        server.admin("rule", {{"userId", userId}, {"reject", "ENC_REQUIRED"}});

    ASSERT_EQ(connectError(token(), server.sealedUrl()), QString());
    const QString newKid = service->sessionKeyId();
    EXPECT_NE(newKid, oldKid);
    // The first entry is from connectSealed(), the second is the refused attempt with the same
    // key, the third the new socket with a new key. The refused one never became a connection,
    // hence two connections for three handshakes.
    EXPECT_EQ(kids(server.log(userId, "handshake")), (QStringList{oldKid, oldKid, newKid}));
    EXPECT_EQ(server.log(userId, "connection").size(), 2);
}

INSTANTIATE_TEST_SUITE_P(Refusals, SocketSessionExpiry,
                         ::testing::Values(ExpiryCase{"KeyExpired", true}, ExpiryCase{"EncryptionRequired", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketServiceTest, AServerDisconnectReconnectsTheSealedSocketWithAFreshHandshake)
{
    connectSealed();
    const QString oldKid = service->sessionKeyId();
    states.clear();
    server.admin("kick", {{"userId", userId}});
    // Being connected is not enough to wait for, as that may still be true of the old socket
    // before the kick arrives. The changed key id proves that the new one is up.
    ASSERT_TRUE(waitUntil([&] { return service->isConnected() && service->sessionKeyId() != oldKid; }, 10s));
    EXPECT_TRUE(logs.contains("[Socket.IO] Disconnected. Reason: io server disconnect"));
    EXPECT_EQ(states, (QList<State>{State::disconnected, State::connecting, State::connected}));
    EXPECT_EQ(kids(server.log(userId, "handshake")), (QStringList{oldKid, service->sessionKeyId()}));
}

TEST_F(SocketServiceTest, AServerDisconnectReconnectsThePlaintextSocketItself)
{
    connectPlaintext();
    states.clear();
    server.admin("kick", {{"userId", userId}});
    // The second handshake is awaited first, because the old connection may still count as
    // connected right after the kick.
    ASSERT_TRUE(waitForHandshakes(2));
    ASSERT_TRUE(waitConnected());
    // No connecting in between: the same socket comes back, whereas a sealed one is replaced and
    // reports connecting again.
    EXPECT_EQ(states, (QList<State>{State::disconnected, State::connected}));
    EXPECT_EQ(server.log(userId, "connection").size(), 2);
}

// ---- IP blocks -------------------------------------------------------------------

TEST_F(SocketServiceTest, AnIpBlockedConnectErrorGivesOneNoticeAndNoReconnect)
{
    // The rule has refusals to spare, so any further attempt would be refused too and give itself
    // away as a second handshake or notice.
    server.admin("rule", {{"userId", userId}, {"reject", "IP_BLOCKED"}, {"times", 5}});
    EXPECT_EQ(connectError(token(), server.sealedUrl()), "Socket IP blocked");
    EXPECT_EQ(ipBlockedNotices, 1);
    EXPECT_TRUE(states.contains(State::error));
    // Goes well past the thirty seconds after which a failed authentication is retried; an IP
    // block must not schedule such a retry.
    clock->advance(60s);
    drainEvents(20);
    EXPECT_EQ(handshakes(), 1);
    EXPECT_EQ(ipBlockedNotices, 1);
}

struct ExceptionCase {
    const char* name;
    bool sealed;
};

class SocketIpBlockedException : public SocketServiceTest, public ::testing::WithParamInterface<ExceptionCase> {};

TEST_P(SocketIpBlockedException, AnIpBlockedExceptionGivesOneNoticeAndLeavesTheSocketDown)
{
    if (GetParam().sealed)
        connectSealed();
    else
        connectPlaintext();
    const QJsonObject notice{{"code", "IP_BLOCKED"}, {"message", "Your address is blocked"}};
    server.admin("emit", {{"userId", userId}, {"event", "exception"}, {"payload", notice}});
    // Sent twice on purpose: the user should see one notice even when the server repeats the
    // exception.
    server.admin("emit", {{"userId", userId}, {"event", "exception"}, {"payload", notice}});
    ASSERT_TRUE(waitUntil([&] { return ipBlockedNotices > 0; }));
    drainEvents(20);
    EXPECT_EQ(ipBlockedNotices, 1);
    EXPECT_FALSE(service->isConnected());
    EXPECT_TRUE(teenLocks.isEmpty());
    clock->advance(60s);
    drainEvents(20);
    EXPECT_EQ(handshakes(), 1);
    EXPECT_FALSE(service->isConnected());
    // The next connect starts over.
    ASSERT_EQ(connectError(token(), GetParam().sealed ? server.sealedUrl() : server.plaintextUrl()), QString());
}

INSTANTIATE_TEST_SUITE_P(Carriers, SocketIpBlockedException,
                         ::testing::Values(ExceptionCase{"Sealed", true}, ExceptionCase{"Plaintext", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- time-outs, reset and the lifecycle calls --------------------------------------

TEST_F(SocketServiceTest, AConnectWithoutAnswerTimesOutAfterTenSecondsAndALateAnswerStillConnects)
{
    // The server delays its answer by 1.2 seconds of real time, while the connect's time-out
    // follows the test's clock. Advancing that clock by ten seconds therefore reaches the time-out
    // before the answer comes.
    server.admin("rule", {{"userId", userId}, {"delayMs", 1200}});
    auto connecting = service->connect(token(), server.sealedUrl());
    ASSERT_TRUE(waitForHandshakes(1));
    // Queued while the connect is still pending; the last check of the test shows that the
    // time-out did not throw it away.
    service->emitOrQueue(QStringLiteral("call:offer"), QJsonObject{{"callId", "c-1"}});
    clock->advance(9999ms);
    EXPECT_FALSE(states.contains(State::error));
    clock->advance(1ms);
    try {
        runTask(std::move(connecting), 1s);
        FAIL() << "the connect did not time out";
    } catch (const SocketError& error) {
        EXPECT_STREQ(error.what(), "Socket connection timed out");
    }
    EXPECT_EQ(states.last(), State::error);
    // The timed-out call has failed for its caller, but its socket is left open, so the delayed
    // answer still completes the connection.
    ASSERT_TRUE(waitConnected());
    EXPECT_EQ(states.last(), State::connected);
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "call:offer").size() == 1; }));
}

TEST_F(SocketServiceTest, ResetEndsTheRunningConnectSoTheNextOneStartsFresh)
{
    // Holds the first handshake open for three real seconds, so that reset() meets a connect that
    // is still running.
    server.admin("rule", {{"userId", userId}, {"delayMs", 3000}});
    auto stale = service->connect(token(), server.sealedUrl());
    ASSERT_TRUE(waitForHandshakes(1));
    // The waiting caller must be released with an error at once; otherwise its task would hang on
    // an attempt that nobody follows any more.
    service->reset();
    try {
        runTask(std::move(stale), 1s);
        FAIL() << "the stale connect kept running";
    } catch (const SocketError& error) {
        EXPECT_STREQ(error.what(), "Socket connection superseded");
    }
    EXPECT_EQ(states.last(), State::disconnected);
    // Not joined to the dead attempt: it connects long before the stale one
    // would have, without the clock moving at all.
    ASSERT_EQ(connectError(token(), server.sealedUrl(), 2500ms), QString());
}

TEST_F(SocketServiceTest, ResetDropsTheSocketTheQueueAndEverythingTheOldSocketStillSends)
{
    connectSealed();
    QList<QJsonObject> news;
    service->listen(&SocketService::messageNewStream, &context, [&](const QJsonObject& m) { news << m; });
    service->reset();
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(states.last(), State::disconnected);
    // Without a connection the emit is kept, which brings the count to 1. That gives the second
    // reset() something to clear.
    service->emitOrQueue(QStringLiteral("call:answer"), QJsonObject{});
    EXPECT_EQ(service->queuedEmitCount(), 1);
    service->reset();
    EXPECT_EQ(service->queuedEmitCount(), 0);
    // The count is the number of the user's sockets the server sent to. Zero shows that the old
    // socket is gone on the server's side as well, not merely ignored here.
    EXPECT_EQ(
        server.admin("emit", {{"userId", userId}, {"event", "message:new"}, {"payload", QJsonObject{{"id", "m"}}}})
            .value("count")
            .toInt(),
        0);
    drainEvents(20);
    EXPECT_TRUE(news.isEmpty());
}

TEST_F(SocketServiceTest, ALanguageChangeReconnectsWithTheSameTokenOnlyWhileConnected)
{
    // The task completes without connecting, so a language change never brings up a socket that
    // was down.
    runTask(service->reconnectAfterLanguageChange());
    EXPECT_EQ(handshakes(), 0) << "nothing while disconnected";

    connectSealed();
    // The new language is read when the socket reconnects, so it has to be set before the call.
    // The handshakes then show "en" followed by "zh-CN", both with the same token.
    language = QStringLiteral("zh-CN");
    runTask(service->reconnectAfterLanguageChange(), 20s);
    EXPECT_TRUE(service->isConnected());
    const QJsonArray seen = server.log(userId, "handshake");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(at(seen, 0).value("lang").toString(), "en");
    EXPECT_EQ(at(seen, 1).value("lang").toString(), "zh-CN");
    EXPECT_EQ(at(seen, 1).value("token").toString(), token());
}

// Answers with the URL it was built with, which lets the resume test point the hook at the
// reference server or at an address where nothing answers.
class FixedBaseUrl : public ApiBaseUrlSource {
public:
    explicit FixedBaseUrl(QString url) : url_(std::move(url)) {}
    QCoro::Task<QString> apiBaseUrl() override
    {
        // A copy: co_return moves from the lvalue it is given.
        const QString& url = url_;
        co_return url;
    }

private:
    QString url_;
};

TEST_F(SocketServiceTest, TheResumeHookConnectsWithTheStoredTokenAndLogsFailures)
{
    auto endpoint = std::make_shared<FixedBaseUrl>(server.sealedUrl());
    runTask(reconnectSocketOnResume(service.get(), store, endpoint), 20s);
    EXPECT_TRUE(service->isConnected());
    EXPECT_EQ(at(server.log(userId, "handshake"), 0).value("token").toString(), token());

    // Without a stored token nothing happens.
    service->reset();
    runTask(store->deleteKey(QString::fromLatin1(session_key::kAccessToken)), 20s);
    runTask(reconnectSocketOnResume(service.get(), store, endpoint), 20s);
    EXPECT_FALSE(service->isConnected());
    EXPECT_EQ(handshakes(), 1);

    // A failure is logged, not thrown.
    writeStored(session_key::kAccessToken, token());
    auto nowhere = std::make_shared<FixedBaseUrl>(QStringLiteral("http://localhost:1"));
    // runTask would pass on an exception from the hook, so reaching the next line already shows
    // that none escaped; the log then has to hold exactly one failure.
    runTask(reconnectSocketOnResume(service.get(), store, nowhere), 20s);
    const QStringList failures = logs.startingWith("[App] socket reconnect on resume failed: ");
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures.first().contains("Socket error: ")) << failures.first();
}

TEST_F(SocketServiceTest, TheAppStateGoesOutOnEveryConnectUntilItIsCleared)
{
    service->setAppState(SocketAppState::foreground);
    connectSealed();
    service->setAppState(SocketAppState::background);
    server.admin("kick", {{"userId", userId}});
    // Three sends are expected: foreground on connecting, background at once when it is set on the
    // live socket, and background again after the kick has forced a reconnect.
    ASSERT_TRUE(waitUntil([&] { return server.events(userId, "app:state").size() == 3; }));
    const QJsonArray sent = server.events(userId, "app:state");
    EXPECT_EQ(at(sent, 0).value("payload").toObject().value("state").toString(), "foreground");
    EXPECT_EQ(at(sent, 1).value("payload").toObject().value("state").toString(), "background");
    EXPECT_EQ(at(sent, 2).value("payload").toObject().value("state").toString(), "background");
    // The sequence number starts over with each connection, so 1 means that nothing was emitted
    // before the app state.
    EXPECT_EQ(at(sent, 2).value("seq").toInt(), 1) << "the first emit of the new connection";
    EXPECT_TRUE(logs.contains("[Socket.IO] Emitting app:state=background"));
    EXPECT_EQ(toString(SocketAppState::background), "SocketAppState.background");

    // Cleared before the reconnect, which would otherwise send the state a fourth time.
    service->clearAppState();
    runTask(service->reconnectAfterLanguageChange(), 20s);
    drainEvents(20);
    EXPECT_EQ(server.events(userId, "app:state").size(), 3);
}

TEST(SocketConnectionStateText, NamesItsMembers)
{
    EXPECT_EQ(toString(SocketConnectionState::connecting), "SocketConnectionState.connecting");
    EXPECT_EQ(toString(SocketConnectionState::connected), "SocketConnectionState.connected");
    EXPECT_EQ(toString(SocketConnectionState::disconnected), "SocketConnectionState.disconnected");
    EXPECT_EQ(toString(SocketConnectionState::error), "SocketConnectionState.error");
    // The bare name is what goes to the server as the payload's "state"; toString() puts the
    // type's name in front and suits log text.
    EXPECT_EQ(socketAppStateName(SocketAppState::foreground), "foreground");
}

}  // namespace
}  // namespace quillo::testing
