// The calls REST facade against the reference server on the sealed
// transport: the request bodies and language, the retry on a time-out, the
// errors passed on, and the leave with its retries on the manual clock.

#include "lib/base/detached_task.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"
#include "lib/transport/http/http_error.h"
#include "tests/calls/calls_server_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using std::chrono::milliseconds;

// Must stay well below the 1500 ms for which timeOutNext holds an answer, so that the client gives
// up first.
constexpr milliseconds kShortReceive{400};

// A free coroutine with parameters by value: they live in its own frame, so it can run detached
// from the test that started it. The flag is set after the leave has returned, so a true flag
// means that no attempt or wait is left.
QCoro::Task<void> leaveThenMark(std::shared_ptr<CallRepository> calls, std::shared_ptr<Clock> clock, QString callId,
                                std::optional<qint64> durationSec, std::shared_ptr<bool> done)
{
    co_await leaveCallWithRetries(std::move(calls), std::move(clock), std::move(callId), durationSec);
    *done = true;
}

// Scripts the reference server for Alice's client: the helpers queue the next answers to a path
// and read back what the server logged for it.
class CallRepositoryTest : public CallsServerTest {
protected:
    // The logged requests to the path, in order.
    QList<QJsonObject> requestsTo(const QString& path)
    {
        QList<QJsonObject> found;
        for (const QJsonValue& entry : admin.requestsTo(scope, path))
            found.append(entry.toObject());
        return found;
    }
    // The server answers the next `method path` after a delay longer than
    // the client waits (a receive time-out), with a canned answer nobody reads.
    void timeOutNext(const QString& method, const QString& path)
    {
        // The short time-out stays on Alice's client after this call, so each test that uses it
        // sets the long values again at the end of a case.
        alice->http->setTimeouts(std::chrono::seconds(5), std::chrono::seconds(5), kShortReceive);
        hold(method, path, 1500, 200, QJsonObject());
    }
    // Each call adds one more answer to the queue of the path, so four calls make four requests
    // fail in a row.
    void failNext(const QString& method, const QString& path, int status = 500)
    {
        admin.respond(scope, method, path, status, QJsonObject{{"code", "BOOM"}, {"message", "boom"}});
    }
    QString ringingCall()
    {
        return runTask(aliceCalls->createCall(conversationId, "AUDIO"), std::chrono::seconds(20)).call.id;
    }
};

TEST_F(CallRepositoryTest, EveryRequestSendsEnglishAndTheBodiesAsWritten)
{
    // Alice's client has another default language on purpose: the "en" found in the log below can
    // then come from nothing but the calls facade.
    alice->http->setDefaultHeader("lang", "zh-CN");
    const CallJoinResponse created = runTask(aliceCalls->createCall(conversationId, "VIDEO"), std::chrono::seconds(20));
    ASSERT_FALSE(created.call.id.isEmpty());
    EXPECT_EQ(created.call.status, "RINGING");
    // The server has no ICE servers to hand out until the test sets them further down.
    EXPECT_TRUE(iceServersFromConnection(created.connection).isEmpty());
    const QString id = created.call.id;
    runTask(aliceCalls->getCall(id));
    runTask(aliceCalls->getIceServers());
    runTask(aliceCalls->leave(id));

    // value(0) gives an empty object if nothing was logged, so a missing request fails the
    // comparison instead of reading past the end.
    const QJsonObject create = requestsTo("/api/calls").value(0);
    EXPECT_EQ(create.value("body").toObject(), (QJsonObject{{"type", "VIDEO"}, {"conversationId", conversationId}}))
        << "a one-to-one create sends no inviteeIds";
    // The raw text is compared, not the parsed body: a request with no body would also parse as an
    // empty object.
    const QJsonObject leave = requestsTo("/api/calls/" + id + "/leave").value(0);
    EXPECT_EQ(leave.value("bodyText").toString(), "{}") << "a call that never connected leaves with {}";
    for (const QString& path : {QStringLiteral("/api/calls"), "/api/calls/" + id,
                                QStringLiteral("/api/calls/ice-servers"), "/api/calls/" + id + "/leave"}) {
        const QJsonObject entry = requestsTo(path).value(0);
        EXPECT_TRUE(entry.value("sealed").toBool()) << path.toStdString();
        EXPECT_EQ(entry.value("headers").toObject().value("lang").toString(), "en") << path.toStdString();
    }

    // The first server gives its urls as a single text, the second as a list with a username. Read
    // back through getIceServers, the first must have become a list of one.
    admin.call("POST", "/__admin/calls/ice-servers",
               QJsonObject{{"scope", scope},
                           {"iceServers", QJsonArray{QJsonObject{{"urls", "stun:127.0.0.1:3478"}},
                                                     QJsonObject{{"urls", QJsonArray{"turn:127.0.0.1"}},
                                                                 {"username", "u"},
                                                                 {"credential", "p"}}}}});
    const QList<IceServerConfig> servers = runTask(aliceCalls->getIceServers());
    ASSERT_EQ(servers.size(), 2);
    EXPECT_EQ(servers[0].toJson(), (QJsonObject{{"urls", QJsonArray{"stun:127.0.0.1:3478"}}}));
    EXPECT_EQ(servers[1].username, "u");
}

TEST_F(CallRepositoryTest, OnlyATimeOutIsTriedOnceMore)
{
    // The field posts counts the requests that left the client, retryLines the log lines of the
    // retry; succeeds says whether an answer or an error reaches the caller.
    struct Case {
        const char* name;
        bool timeOut;  // else a 500
        int posts;
        int retryLines;
        bool succeeds;
    };
    // In the first case the answer to the first POST is held, the client gives up after 400 ms and
    // the second POST is answered: two posts, one log line. The 500 is an answer, not a time-out,
    // so it ends the request after one post without a log line.
    const Case cases[] = {
        {"a time-out, then the answer", true, 2, 1, true},
        {"a 500: passed on at once", false, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rings in a conversation of its own.
        const QString conversation = addDirectConversation();
        if (c.timeOut)
            timeOutNext("POST", "/api/calls");
        else
            failNext("POST", "/api/calls");
        // The expected posts are per case, so the watch is set again in each round, just before
        // the request under test.
        watchRequests("POST", "/api/calls");
        LogCapture log;
        // A function that makes the task, not a task: a second attempt needs a new createCall,
        // since a coroutine that has run cannot be started again.
        std::function<QCoro::Task<CallJoinResponse>()> request = [this, conversation] {
            return aliceCalls->createCall(conversation, "AUDIO");
        };
        std::optional<CallJoinResponse> answer;
        std::optional<int> status;
        // Only HttpError is expected; any other exception leaves the test and fails it.
        try {
            answer = runTask(retryOnceOnTimeout(request, QStringLiteral("createCall")), std::chrono::seconds(20));
        } catch (const HttpError& error) {
            status = error.statusCode();
        }
        EXPECT_EQ(watchedRequests(), c.posts);
        EXPECT_EQ(log.startingWith("[VoiceCall] createCall timed out, retrying once").size(), c.retryLines);
        EXPECT_EQ(answer.has_value(), c.succeeds);
        if (c.succeeds)
            EXPECT_EQ(answer->call.status, "RINGING");
        else
            EXPECT_EQ(status, 500) << "the error reaches the caller unchanged";
        // Undoes the short receive time-out, so that the next case's setup and its ordinary
        // answers are not cut off.
        alice->http->setTimeouts(std::chrono::seconds(15), std::chrono::seconds(15), std::chrono::seconds(15));
    }
}

TEST_F(CallRepositoryTest, FailedLeavesWaitOnTheClockAndGiveUpAfterTheFourth)
{
    // The field requests counts every POST that leaves the client, including those it gave up on.
    struct Case {
        const char* name;
        bool timeOutFirst;  // each attempt times out once before it fails
        int requests;
    };
    const Case cases[] = {
        {"four failures", false, 4},
        {"four failures, each after a time-out", true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString callId = runTask(aliceCalls->createCall(addDirectConversation(), "AUDIO")).call.id;
        const QString path = "/api/calls/" + callId + "/leave";
        // Queues the answers in the order in which they are used up. With time-outs that is held,
        // 500, held, 500 and so on: each attempt sends one POST that times out and one that fails,
        // so four attempts make 4 × 2 = 8 requests.
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (c.timeOutFirst)
                timeOutNext("POST", path);
            failNext("POST", path);
        }
        auto clock = std::make_shared<ManualClock>();
        // Shared with the detached task, so the flag stays valid even if an assertion ends the
        // test while the task still runs.
        auto done = std::make_shared<bool>(false);
        watchRequests("POST", path);
        LogCapture log;
        startDetached(leaveThenMark(aliceCalls, clock, callId, 42, done), "test", "leave");
        // Three waits lie between four attempts, each twice as long as the one before.
        for (const milliseconds wait : {milliseconds(500), milliseconds(1000), milliseconds(2000)}) {
            // A pending timer means that the attempt has failed and its wait has begun. Advancing
            // the clock earlier would pass the time before there is a wait to shorten.
            ASSERT_TRUE(waitUntil([&] { return clock->pendingCount() == 1; }, std::chrono::seconds(20)));
            // nextDue is measured from the clock's present time: the second wait reads 1000 ms
            // although 500 ms have already passed.
            EXPECT_EQ(clock->nextDue(), wait);
            // Stops one millisecond short to show that the attempt is not made early; the next
            // step makes up the rest.
            clock->advance(wait - milliseconds(1));
            EXPECT_EQ(clock->pendingCount(), 1) << "not before its time";
            clock->advance(milliseconds(1));
        }
        // The fourth failure is followed by no wait: the coroutine ends normally, without passing
        // the error on.
        ASSERT_TRUE(waitUntil([&] { return *done; }, std::chrono::seconds(20)));
        EXPECT_EQ(clock->pendingCount(), 0) << "silence after the fourth";
        // A further minute on the clock must not bring a fifth attempt; the count below is taken
        // after it.
        clock->advance(std::chrono::seconds(60));
        EXPECT_EQ(watchedRequests(), c.requests);
        // The log keeps the answered requests only (not those the client gave up on).
        const QList<QJsonObject> sent = requestsTo(path);
        EXPECT_EQ(sent.size(), 4);
        for (const QJsonObject& request : sent)
            EXPECT_EQ(request.value("body").toObject(), (QJsonObject{{"durationSec", 42}})) << "the duration unchanged";
        const QStringList failures = log.startingWith("[VoiceCall] leave failed (attempt ");
        ASSERT_EQ(failures.size(), 4);
        // The attempts are numbered from 1 in the log, while the list starts at 0.
        for (int n = 1; n <= 4; ++n)
            EXPECT_TRUE(failures[n - 1].startsWith(QStringLiteral("[VoiceCall] leave failed (attempt %1): ").arg(n)));
        EXPECT_EQ(log.startingWith("[VoiceCall] leaveCall timed out, retrying once").size(), c.timeOutFirst ? 4 : 0);
        alice->http->setTimeouts(std::chrono::seconds(15), std::chrono::seconds(15), std::chrono::seconds(15));
    }
}

TEST_F(CallRepositoryTest, ALeaveThatSucceedsIsSentOnce)
{
    const QString callId = ringingCall();
    auto clock = std::make_shared<ManualClock>();
    LogCapture log;
    // Nobody moves the manual clock here, so the task can finish only because a leave that
    // succeeds does not wait.
    runTask(leaveCallWithRetries(aliceCalls, clock, callId, std::nullopt), std::chrono::seconds(20));
    EXPECT_EQ(requestsTo("/api/calls/" + callId + "/leave").size(), 1);
    EXPECT_EQ(clock->pendingCount(), 0);
    EXPECT_TRUE(log.startingWith("[VoiceCall]").isEmpty());
    // Bob had not joined, so the caller's leave ends the ringing call as CANCELLED; he reads that
    // from the server.
    EXPECT_EQ(runTask(bobCalls->getCall(callId)).status, "CANCELLED");
}

}  // namespace
}  // namespace quillo::testing
