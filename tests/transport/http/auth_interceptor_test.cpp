/*
 * Sends requests through the client against a scripted server and checks how stored tokens are
 * attached, refreshed and dropped when 401 and 403 answers come back. A test signs in, sets up the
 * server's answers through admin, and only then sends, because a rule must be in place before the
 * request it is meant for. The outcome is read from three places: the server's request log, the
 * values left in storage, and the hooks that record resets, dialogs and sign-in changes. The later
 * tests hold dialogs, resets or the refresh open so that answers overlap in a known order.
 */
#include "lib/base/detached_task.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/http/auth_interceptor.h"
#include "lib/transport/http/token_refresher.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/pipeline_fixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The log entries use lower-case header names, so lookups must do the same. An entry without
// headers gives an empty object.
QJsonObject headersOf(const QJsonValue& entry)
{
    return entry.toObject().value(QStringLiteral("headers")).toObject();
}

class AuthInterceptorTest : public PipelineTest {
protected:
    // Signs in, then lets the access token expire on the server.
    QJsonObject signInExpired()
    {
        // Only the server learns that the token has expired. Storage still holds it, so the next
        // request sends it and runs into a genuine 401.
        const QJsonObject session = signIn();
        admin.expireAccessToken(session.value(QStringLiteral("accessToken")).toString());
        return session;
    }

    // QCoro tasks start when they are created, so each request is already under way before the
    // next is made, and waiting begins only after the last. Every outcome holds a response or an
    // error, so one failed request does not hide the others.
    std::vector<FetchOutcome> fetchConcurrently(const QString& path, int count)
    {
        std::vector<QCoro::Task<HttpResponse>> tasks;
        for (int i = 0; i < count; ++i)
            tasks.push_back(client->fetch(request("GET", path)));
        return runTask(collectAll(std::move(tasks)), std::chrono::seconds(20));
    }

    // True only when all three keys are gone. A false result therefore means that at least one is
    // left, not that the session is complete.
    bool sessionKeysGone() const
    {
        return !storage.values.contains(QStringLiteral("accessToken")) &&
               !storage.values.contains(QStringLiteral("refreshToken")) &&
               !storage.values.contains(QStringLiteral("deviceId"));
    }
};

TEST_F(AuthInterceptorTest, RequestsCarryTheStoredTokenUnlessSkipped)
{
    const QJsonObject session = signIn();
    const QString token = session.value(QStringLiteral("accessToken")).toString();
    EXPECT_EQ(fetch(request("GET", QStringLiteral("/api/me"))).json()->toObject().value(QStringLiteral("id")),
              session.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")));
    HttpRequestOptions skipped = request("GET", QStringLiteral("/api/health"));
    skipped.extras.insert(QStringLiteral("skipAuth"), true);
    fetch(skipped);
    // A token of nothing but blanks must count as no token, otherwise the request would go out
    // with an empty Bearer header.
    storage.values.insert(QStringLiteral("accessToken"), QStringLiteral("   "));
    fetch(request("GET", QStringLiteral("/api/health")));

    const QJsonArray log = admin.requests(scope);
    // The entries are read by position below, so the test stops here if the count is off.
    ASSERT_EQ(log.size(), 4);  // handshake, me, two health checks
    // The same token travels in two headers, once with the Bearer prefix and once bare.
    EXPECT_EQ(headersOf(log[1]).value(QStringLiteral("authorization")).toString(), QStringLiteral("Bearer ") + token);
    EXPECT_EQ(headersOf(log[1]).value(QStringLiteral("accesstoken")).toString(), token);
    EXPECT_TRUE(log[1].toObject().value(QStringLiteral("sealed")).toBool());
    // Entry 2 is the request that asked to skip authentication, entry 3 the one sent with the
    // blank token.
    for (int i : {2, 3}) {
        EXPECT_FALSE(headersOf(log[i]).contains(QStringLiteral("authorization"))) << i;
        EXPECT_FALSE(headersOf(log[i]).contains(QStringLiteral("accesstoken"))) << i;
    }
}

TEST_F(AuthInterceptorTest, FiveConcurrent401sShareOneRefreshAndEachResendsOnce)
{
    signInExpired();
    // The refresh answers late, so every 401 arrives while it runs.
    admin.addRule(scope,
                  {{QStringLiteral("path"), QStringLiteral("/api/auth/refresh")}, {QStringLiteral("delayMs"), 400}});
    const auto outcomes = fetchConcurrently(QStringLiteral("/api/me"), 5);
    for (const auto& outcome : outcomes)
        EXPECT_TRUE(outcome.response.has_value()) << (outcome.error ? outcome.error->what() : "");
    EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 1);

    const QString newToken = storage.values.value(QStringLiteral("accessToken"));
    const QJsonArray me = admin.requestsTo(scope, QStringLiteral("/api/me"));
    // Five first attempts with the expired token plus five resends.
    ASSERT_EQ(me.size(), 10);
    int resends = 0;
    for (const QJsonValue& entry : me) {
        // The first attempts were refused, so a 200 identifies a resend, and each resend must
        // carry the new token.
        if (entry.toObject().value(QStringLiteral("status")).toInt() != 200)
            continue;
        ++resends;
        EXPECT_EQ(headersOf(entry).value(QStringLiteral("authorization")).toString(),
                  QStringLiteral("Bearer ") + newToken);
    }
    EXPECT_EQ(resends, 5);

    // A 401 after that refresh completed starts a new one.
    admin.expireAccessToken(newToken);
    EXPECT_EQ(fetch(request("GET", QStringLiteral("/api/me"))).statusCode, 200);
    // The count covers the whole test: one refresh for the five requests and one for this later
    // request.
    EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 2);
    // A successful refresh is silent: the sign-in state has not changed, so nothing is announced.
    EXPECT_TRUE(hooks.signedIn.isEmpty());
}

TEST_F(AuthInterceptorTest, ARejectedRefreshEndsTheSessionAndTheFirst401ReachesTheCaller)
{
    // The three statuses are all taken as a final no to the refresh token, unlike the failures in
    // the next test.
    for (const int status : {400, 401, 403}) {
        // The previous round removed the tokens, so each round needs a sign-in of its own.
        signInExpired();
        // Ending the session may remove only what belongs to it. The user id and the server
        // address are planted here to show that they survive.
        storage.values.insert(QStringLiteral("userId"), QStringLiteral("u-keep"));
        storage.values.insert(QStringLiteral("apiBaseUrl"), QStringLiteral("https://org.example"));
        // Fresh hooks make the counts below apply to one round, not to the sum of all.
        hooks = RecordingUiHooks();
        admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"), status,
                      QJsonObject{{QStringLiteral("code"), QStringLiteral("INVALID_REFRESH_TOKEN")},
                                  {QStringLiteral("message"), QStringLiteral("Refresh token is no longer valid")}});
        const HttpError error = fetchError(request("GET", QStringLiteral("/api/me")));
        EXPECT_EQ(error.statusCode(), 401) << status;
        // The caller gets the answer to its own request, UNAUTHORIZED, and not the refresh's
        // INVALID_REFRESH_TOKEN.
        EXPECT_EQ(error.data().toObject().value(QStringLiteral("code")).toString(), QStringLiteral("UNAUTHORIZED"));
        EXPECT_TRUE(sessionKeysGone()) << status;
        EXPECT_EQ(storage.values.value(QStringLiteral("userId")), QStringLiteral("u-keep"));
        EXPECT_EQ(storage.values.value(QStringLiteral("apiBaseUrl")), QStringLiteral("https://org.example"));
        EXPECT_EQ(hooks.resets, 1) << status;
        // Exactly one entry, false: the sign-out is announced once.
        EXPECT_EQ(hooks.signedIn, QList<bool>{false}) << status;
        EXPECT_EQ(hooks.organizationCodeVisits, 1) << status;
        EXPECT_TRUE(hooks.dialogTitles.isEmpty());
    }
}

TEST_F(AuthInterceptorTest, ARefreshThatFailsInConclusivelyKeepsTheSession)
{
    struct Case {
        const char* name;
        QJsonObject rule;
    };
    // None of these answers proves that the refresh token is bad. The last row shows why the
    // status is not enough: a 401 ended the session in the test above, but with the code
    // ENC_REPLAY it must not. That rule covers two requests, so a second attempt would meet the
    // same answer.
    const Case cases[] = {
        {"time-out",
         {{QStringLiteral("path"), QStringLiteral("/api/auth/refresh")}, {QStringLiteral("delayMs"), 1500}}},
        {"server error",
         {{QStringLiteral("path"), QStringLiteral("/api/auth/refresh")},
          {QStringLiteral("respond"), QJsonObject{{QStringLiteral("status"), 500}}}}},
        {"encryption code",
         {{QStringLiteral("path"), QStringLiteral("/api/auth/refresh")},
          {QStringLiteral("times"), 2},
          {QStringLiteral("respond"),
           QJsonObject{
               {QStringLiteral("status"), 401},
               {QStringLiteral("body"), QJsonObject{{QStringLiteral("code"), QStringLiteral("ENC_REPLAY")}}}}}}},
    };
    // The 400 ms limit is shorter than the 1500 ms delay of the first row, which is what makes
    // that refresh time out.
    client->setTimeouts(std::chrono::seconds(5), std::chrono::seconds(5), std::chrono::milliseconds(400));
    for (const Case& c : cases) {
        const QJsonObject session = signInExpired();
        admin.addRule(scope, c.rule);
        const HttpError error = fetchError(request("GET", QStringLiteral("/api/me")));
        EXPECT_EQ(error.statusCode(), 401) << c.name;
        // The mark on the request tells this 401 apart from one that ended the session.
        EXPECT_TRUE(error.requestExtras().value(QStringLiteral("authRefreshInconclusive")).toBool()) << c.name;
        // The refresh token has to stay as it was, so that a later request can try again.
        EXPECT_EQ(storage.values.value(QStringLiteral("refreshToken")), session.value(QStringLiteral("refreshToken")))
            << c.name;
        // The hooks are not replaced between rows, so this also covers the rows before.
        EXPECT_EQ(hooks.resets, 0) << c.name;
        EXPECT_TRUE(hooks.signedIn.isEmpty()) << c.name;
    }
}

TEST_F(AuthInterceptorTest, AResendThatGets401AgainEndsTheSessionWithoutASecondRefresh)
{
    signInExpired();
    // The first answer is the server's own 401 (expired token); the resend
    // with the fresh token meets this canned one.
    admin.addRule(scope, {{QStringLiteral("path"), QStringLiteral("/api/me")}, {QStringLiteral("times"), 1}});
    // The rule added just before has no answer of its own and is used up by one request, which
    // leaves this 401 for the second. The order of the two calls matters.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me"), 401,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("UNAUTHORIZED")}});
    const HttpError error = fetchError(request("GET", QStringLiteral("/api/me")));
    EXPECT_EQ(error.statusCode(), 401);
    // The mark travels with the resent request and shows that its one retry is spent. Without such
    // a limit, a server that keeps answering 401 would cause an endless loop of refreshing and
    // resending.
    EXPECT_TRUE(error.requestExtras().value(QStringLiteral("authRetried")).toBool());
    EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 1);
    EXPECT_EQ(countOf(QStringLiteral("/api/me")), 2);
    EXPECT_TRUE(sessionKeysGone());
    EXPECT_EQ(hooks.signedIn, QList<bool>{false});
}

TEST_F(AuthInterceptorTest, A401OnASkipAuthRequestIsPassedOnUntouched)
{
    signInExpired();
    // This 401 speaks about the password, not about the stored token, so a refresh could not help.
    admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/auth/login"), 401,
                  QJsonObject{{QStringLiteral("message"), QStringLiteral("Wrong password")}});
    HttpRequestOptions login = request("POST", QStringLiteral("/api/auth/login"));
    login.extras.insert(QStringLiteral("skipAuth"), true);
    login.body = HttpBody::fromJson(QJsonObject{{QStringLiteral("password"), QStringLiteral("x")}});
    const HttpError error = fetchError(login);
    EXPECT_EQ(error.statusCode(), 401);
    EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 0);
    // A failed login must not cost the user the session that is still stored.
    EXPECT_FALSE(sessionKeysGone());
    EXPECT_EQ(hooks.resets, 0);
}

TEST_F(AuthInterceptorTest, ForbiddenAnswersFollowTheirTable)
{
    // navigator says whether there is a screen to show a dialog on, and chinese selects the
    // language of its title. The last three members are the expected reactions.
    struct Case {
        const char* name;
        QString method;
        QString path;
        QJsonObject body;
        bool navigator;
        bool chinese;
        QStringList dialogTitles;
        bool presented;
        int teenLocks;
    };
    // This body has a message too, yet no dialog is expected: the code is looked at first and the
    // lock hook takes over.
    const QJsonObject teenLocked{{QStringLiteral("code"), QStringLiteral("TEEN_MODE_LOCKED")},
                                 {QStringLiteral("reason"), QStringLiteral("NIGHT")},
                                 {QStringLiteral("message"), QStringLiteral("Locked for the night")}};
    // The same body is used for three paths, so only the path can explain the different results:
    // disable shows no dialog, while unlock and enable show one but leave the error unmarked.
    const QJsonObject wrongPin{{QStringLiteral("message"), QStringLiteral("Wrong PIN")}};
    const QJsonObject notAllowed{{QStringLiteral("message"), QStringLiteral("  Members only  ")}};
    const QString en = QStringLiteral("Action not allowed");
    const Case cases[] = {
        {"teen mode locked", "GET", "/api/me", teenLocked, true, false, {}, false, 1},
        {"teen-mode disable", "POST", "/api/me/teen-mode/disable", wrongPin, true, false, {}, false, 0},
        {"teen-mode unlock", "POST", "/api/me/teen-mode/unlock", wrongPin, true, false, {en}, false, 0},
        {"teen-mode enable", "POST", "/api/me/teen-mode/enable", wrongPin, true, false, {en}, false, 0},
        {"message", "GET", "/api/me/settings", notAllowed, true, false, {en}, true, 0},
        {"message in Chinese",
         "GET",
         "/api/me/settings",
         notAllowed,
         true,
         true,
         {QStringLiteral("无法执行此操作")},
         true,
         0},
        {"message without a screen", "GET", "/api/me/settings", notAllowed, false, false, {}, false, 0},
    };
    // One sign-in serves all rows, because none of these 403 answers may end the session.
    signIn();
    for (const Case& c : cases) {
        // The hooks must be replaced before navigator and chinese are set, or the new object would
        // wipe both settings.
        hooks = RecordingUiHooks();
        hooks.navigator = c.navigator;
        hooks.chinese = c.chinese;
        admin.respond(scope, c.method, c.path, 403, c.body);
        HttpRequestOptions options = request(c.method.toLatin1(), c.path);
        if (c.method == QLatin1String("POST"))
            options.body = HttpBody::fromJson(QJsonObject{{QStringLiteral("pin"), QStringLiteral("0000")}});
        const HttpError error = fetchError(options);
        // Dialogs run in detached tasks that can outlast the request. Waiting for them keeps the
        // checks from reading too early and stops a late dialog from landing in the next row.
        ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
        EXPECT_EQ(error.statusCode(), 403) << c.name;
        EXPECT_EQ(hooks.dialogTitles, c.dialogTitles) << c.name;
        if (!c.dialogTitles.isEmpty()) {
            // The dialog shows the trimmed text, so "  Members only  " is expected as "Members
            // only".
            EXPECT_EQ(hooks.dialogMessages.value(0), c.body.value(QStringLiteral("message")).toString().trimmed())
                << c.name;
        }
        // Without a screen the message was not shown, so the error must not be marked as
        // presented.
        EXPECT_EQ(ApiError::fromHttpError(error).messagePresented(), c.presented) << c.name;
        EXPECT_EQ(hooks.teenModeLocks.size(), c.teenLocks) << c.name;
        if (c.teenLocks > 0) {
            // The hook receives the whole body, including the reason, not just the code.
            EXPECT_EQ(hooks.teenModeLocks.first().toObject(), c.body) << c.name;
        }
        EXPECT_TRUE(hooks.signedIn.isEmpty()) << c.name;
        EXPECT_FALSE(sessionKeysGone()) << c.name;
    }
}

TEST_F(AuthInterceptorTest, TwoConcurrent403sWithAMessageShowOneDialogAndBothArePresented)
{
    signIn();
    // The first dialog stays open, so the second answer arrives while it is still on screen.
    hooks.holdDialogs = true;
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me"), 403,
                  QJsonObject{{QStringLiteral("message"), QStringLiteral("Members only")}}, 2);
    const auto outcomes = fetchConcurrently(QStringLiteral("/api/me"), 2);
    EXPECT_EQ(hooks.dialogTitles.size(), 1);
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome.error.has_value());
        // The second error opened no dialog of its own but is marked as well, since a dialog is
        // already up and its caller should not add another.
        EXPECT_TRUE(ApiError::fromHttpError(*outcome.error).messagePresented());
    }
    // Once that dialog is closed, the next message gets a dialog of its own.
    hooks.closeDialogs();
    // The dialog's task has to finish first, otherwise the next message could still be counted as
    // part of the open one.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me"), 403,
                  QJsonObject{{QStringLiteral("message"), QStringLiteral("Still members only")}});
    fetchError(request("GET", QStringLiteral("/api/me")));
    EXPECT_EQ(hooks.dialogMessages,
              (QStringList{QStringLiteral("Members only"), QStringLiteral("Still members only")}));
}

TEST_F(AuthInterceptorTest, ConcurrentForbiddenAnswersWithoutMessageSignOutOnce)
{
    signIn();
    // The empty body gives no message to show, and in that case a 403 ends the session.
    admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me"), 403, QJsonObject{}, 2);
    // The first sign-out is still resetting the services when the second
    // answer arrives.
    hooks.holdResets = true;
    // The tasks are built by hand because the test has to step in while they are still running,
    // which fetchConcurrently() does not allow.
    std::vector<QCoro::Task<HttpResponse>> tasks;
    tasks.push_back(client->fetch(request("GET", QStringLiteral("/api/me"))));
    tasks.push_back(client->fetch(request("GET", QStringLiteral("/api/me"))));
    // One request is held up in the reset while the other has already finished, so the second
    // answer did arrive during the sign-out and did not start another.
    ASSERT_TRUE(waitUntil([&] { return hooks.resets == 1 && (tasks[0].isReady() || tasks[1].isReady()); }));
    hooks.releaseResets();
    const auto outcomes = runTask(collectAll(std::move(tasks)));
    for (const auto& outcome : outcomes)
        EXPECT_EQ(outcome.error ? outcome.error->statusCode() : std::nullopt, 403);
    EXPECT_TRUE(sessionKeysGone());
    // Still one after both requests are done, so the second 403 did not sign out again later.
    EXPECT_EQ(hooks.resets, 1);
    EXPECT_EQ(hooks.signedIn, QList<bool>{false});
    EXPECT_TRUE(hooks.dialogTitles.isEmpty());
}

// Gives a refresh the same task type as a request, so that collectAll() can wait for both
// together. The task is taken by value, which keeps it alive in this coroutine while it is
// awaited. A refresh without a token turns into an empty string.
QCoro::Task<HttpResponse> asResponse(QCoro::Task<std::optional<QString>> refresh)
{
    HttpResponse response;
    const auto token = co_await std::move(refresh);
    response.data = QJsonValue(token.value_or(QString()));
    co_return response;
}

TEST_F(AuthInterceptorTest, TheSocketSideJoinsTheSameRefreshAndKeepsItsOwnReaction)
{
    signInExpired();
    admin.addRule(scope,
                  {{QStringLiteral("path"), QStringLiteral("/api/auth/refresh")}, {QStringLiteral("delayMs"), 300}});
    const auto refresher = tokenRefresherOf(*client);
    ASSERT_TRUE(refresher);
    std::vector<QCoro::Task<HttpResponse>> tasks;
    tasks.push_back(client->fetch(request("GET", QStringLiteral("/api/me"))));
    // The request must have started the refresh before the second caller asks, otherwise this
    // would not show that a running refresh is joined.
    ASSERT_TRUE(waitUntil([&] { return refresher->isRefreshing(); }));
    tasks.push_back(asResponse(refresher->refreshOnce()));
    const auto outcomes = runTask(collectAll(std::move(tasks)));
    ASSERT_TRUE(outcomes[0].response && outcomes[1].response);
    // The second caller gets the very token that the shared refresh stored.
    EXPECT_EQ(outcomes[1].response->json()->toString(), storage.values.value(QStringLiteral("accessToken")));
    EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 1);

    // A rejected refresh gives the socket side none and signs nobody out.
    admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/auth/refresh"), 401, QJsonObject{});
    // The refusal is reported as no token. Ending the session is the reaction of the request path,
    // not of the refresher.
    EXPECT_EQ(runTask(refresher->refreshOnce()), std::nullopt);
    EXPECT_TRUE(hooks.signedIn.isEmpty());
    storage.values.remove(QStringLiteral("refreshToken"));
    // With no refresh token stored there is nothing to send, so the result is empty at once.
    EXPECT_EQ(runTask(refresher->refreshOnce()), std::nullopt);
    // Two in all: the shared refresh and the rejected one. The last call never reached the server.
    EXPECT_EQ(countOf(QStringLiteral("/api/auth/refresh")), 2);
}

}  // namespace
