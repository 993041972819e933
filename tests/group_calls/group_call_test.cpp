// The group call between real clients on the reference server, over the
// sealed transport, with its rooms on the test SFU inside the test network
// namespace: the start and its refusals and failures, the 409 paths, the
// SFU access of the answers, ringing or ongoing, the join with its live
// check, the one leave and its attempts, the time-out retry and the no
// answer. Every timer of the call runs on the manual clock.

#include "lib/app/connectivity_monitor.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/transport/socket/socket_service.h"
#include "runner/linux/audio_channel.h"
#include "tests/app/permissions/scripted_permission_backend.h"
#include "tests/calls/calls_server_fixture.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/group_calls/group_call_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include "embedding/method_channel.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = GroupCallStatus;
using namespace std::chrono_literals;

// Runs GroupCall objects for up to three clients and checks both what a call reports and which
// requests the server received. A test connects the clients' sockets, builds a call with
// groupCall, and runs start or join to its end with runTask. Network work then goes on in real
// time and is awaited with waitFor, while the call's timers move when the manual clock is
// advanced. Hence the order kept throughout: wait until an answer has been handled and its timer
// set, then advance. Rules given to admin delay or replace single answers, and the rooms can be
// swapped for scripted ones before the call is built.
TEST_F(GroupCallTest, StartsThatAreRefusedSendNoRequest)
{
    struct Case {
        const char* name;
        QString conversation;
        QString type;
        std::optional<PermissionStatus> microphone;
        std::optional<PermissionStatus> camera;
        S status;
        std::optional<QString> errorKey;
    };
    const Case cases[] = {
        {"no conversation", "", "AUDIO", std::nullopt, std::nullopt, S::idle, std::nullopt},
        {"microphone refused", "group", "AUDIO", PermissionStatus::Denied, std::nullopt, S::failed,
         "microphonePermissionRequired"},
        {"microphone refused for good", "group", "AUDIO", PermissionStatus::PermanentlyDenied, std::nullopt, S::failed,
         "microphonePermanentlyDenied"},
        {"camera refused", "group", "VIDEO", std::nullopt, PermissionStatus::Denied, S::failed,
         "cameraPermissionRequired"},
        {"camera refused for good", "group", "VIDEO", std::nullopt, PermissionStatus::PermanentlyDenied, S::failed,
         "cameraPermissionPermanentlyDenied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        watchRequests("POST", "/api/calls");
        auto platform = std::make_shared<ScriptedPermissionBackend>();
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        platform->setStatus(Permission::Camera, PermissionStatus::Granted);
        for (auto [permission, answer] :
             {std::pair{Permission::Microphone, c.microphone}, std::pair{Permission::Camera, c.camera}}) {
            if (!answer)
                continue;
            platform->scriptReads(permission, {PermissionStatus::Denied, *answer, *answer});
            platform->setRequestAnswer(permission, *answer);
        }
        aliceSide->platform = platform;
        aliceSide->permissions = std::make_shared<PermissionService>(platform);
        auto call = groupCall(*aliceSide, c.type, std::nullopt, c.conversation == "group" ? groupId : QString());
        runTask(call->start(false), 20s);
        EXPECT_EQ(call->status(), c.status);
        EXPECT_EQ(call->errorKey(), c.errorKey);
        EXPECT_EQ(watchedRequests(), 0);
    }
}

TEST_F(GroupCallTest, AStartedCallRingsOrGoesStraightToOngoing)
{
    CallEventLog& bobEvents = connect(*bob);
    connect(*alice);
    // Nobody to invite: ongoing at once, never asking for permissions.
    auto alone = groupCall(*aliceSide, "AUDIO");
    // The trail is attached before the start, because it has to see the statuses passed on the way
    // and not just the last one.
    StatusTrail trail(*alone);
    runTask(alone->start(true), 30s);
    EXPECT_EQ(alone->status(), S::ongoing) << alone->errorKey().value_or("").toStdString();
    EXPECT_FALSE(trail.seen.contains(S::requestingPermission));
    EXPECT_EQ(trail.seen.back(), S::ongoing);
    EXPECT_EQ(alone->title(), "Team");
    EXPECT_EQ(alone->connectionQuality(), GroupConnectionQuality::excellent);
    EXPECT_TRUE(aliceSide->sfu->isConnected());
    // An exact count, so a socket stream added to or removed from the call's listeners has to be
    // matched here.
    EXPECT_EQ(alone->socketSubscriptions(), 7);
    alone->leave();
    // The leave goes out in the background after leave() has returned, so the request is awaited.
    // The server closes a call that nobody else joined as CANCELLED; one that a second user had
    // joined becomes ENDED, as the tests with several clients show.
    ASSERT_TRUE(waitFor([&] { return leaves(*alone->callId()) == 1; }));
    EXPECT_EQ(serverCall(*alone->callId()).value("status"), "CANCELLED");

    // Only me in the call with an invitation pending: it rings.
    auto ringing = groupCall(*aliceSide, "AUDIO", QStringList{bobId, aliceId, ""});
    // The picked list also holds the caller's own id and an empty one. Neither stops the start,
    // and Bob is the one the call waits for, which makes it ring instead of going straight to
    // ongoing.
    runTask(ringing->start(true), 30s);
    EXPECT_EQ(ringing->status(), S::ringing) << ringing->errorKey().value_or("").toStdString();
    EXPECT_TRUE(ringing->noAnswerTimerRunning());
    EXPECT_EQ(ringing->statuses().value(bobId), "INVITED");
    EXPECT_TRUE(ringing->pendingInvites().contains(bobId));
    EXPECT_TRUE(waitFor([&] { return bobEvents.count("call:incoming") == 1; }));
    // Two creates for two calls: neither start sent its request twice.
    EXPECT_EQ(paths("POST", "/api/calls", "").count("/api/calls"), 2);
    ringing->leave();
    ASSERT_TRUE(waitFor([&] { return leaves(*ringing->callId()) == 1; }));
}

TEST_F(GroupCallTest, TheAnswersSfuAccessDecidesTheConnect)
{
    connect(*alice);
    const QString room = uniqueRoom();
    const QString token = node.token(aliceId, room);
    const QString url = node.url();
    const QJsonArray meAlone{QJsonObject{{"userId", aliceId}, {"status", "JOINED"}}};
    const QJsonArray withBob{QJsonObject{{"userId", aliceId}, {"status", "JOINED"}},
                             QJsonObject{{"userId", bobId}, {"status", "JOINED"}}};
    struct Case {
        const char* name;
        QJsonObject connection;
        QJsonArray participants;
        S status;
        std::optional<QString> errorKey;
        bool connectFailedLine;
    };
    const Case cases[] = {
        {"the room name beside livekit",
         QJsonObject{{"livekit", QJsonObject{{"url", url}, {"token", token}}}, {"roomName", room}}, meAlone, S::ongoing,
         std::nullopt, false},
        {"another user joined already",
         QJsonObject{{"livekit", QJsonObject{{"url", url}, {"token", token}, {"roomName", room}}}}, withBob, S::ongoing,
         std::nullopt, false},
        {"no url", QJsonObject{{"livekit", QJsonObject{{"token", token}, {"roomName", room}}}}, meAlone, S::failed,
         "callConnectionFailed", false},
        {"no token", QJsonObject{{"livekit", QJsonObject{{"url", url}, {"roomName", room}}}}, meAlone, S::failed,
         "callConnectionFailed", false},
        {"no livekit", QJsonObject{{"roomName", room}}, meAlone, S::failed, "callConnectionFailed", false},
        {"a token the SFU refuses",
         QJsonObject{
             {"livekit",
              QJsonObject{{"url", url}, {"token", node.token(aliceId, room, "not-the-secret")}, {"roomName", room}}}},
         meAlone, S::failed, "callConnectionFailed", true},
    };
    // A fresh id for each case keeps the leave counts apart; with one shared id the leave of an
    // earlier failure would be counted again in the next case.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString callId = QStringLiteral("canned-%1").arg(++n);
        // The create is answered from the canned body, so the connection details are exactly those
        // of the case. The requests the client sends afterwards still reach the server and can be
        // counted.
        answerCreateWith(QJsonObject{{"call", cannedCall(callId, c.participants)}, {"connection", c.connection}});
        LogCapture log;
        auto call = groupCall(*aliceSide, "AUDIO");
        runTask(call->start(true), 40s);
        EXPECT_EQ(call->status(), c.status);
        EXPECT_EQ(call->errorKey(), c.errorKey);
        EXPECT_EQ(call->callId(), callId);
        // Missing details fail the call before a connect is tried, so no such line appears for
        // them. The token signed with another secret gets as far as the SFU and is refused there.
        EXPECT_EQ(!log.startingWith("[LiveKit] Connect failed: ").isEmpty(), c.connectFailedLine);
        if (c.status == S::failed) {
            EXPECT_EQ(leaves(callId), 1) << "the clean-up told the server";
            // The quality tells the same two failures apart: it turns to disconnected after a
            // connect that was tried and refused, and keeps its excellent where none was tried.
            EXPECT_EQ(call->connectionQuality(),
                      c.connectFailedLine ? GroupConnectionQuality::disconnected : GroupConnectionQuality::excellent);
            EXPECT_FALSE(aliceSide->sfu->isConnected());
        } else {
            EXPECT_TRUE(aliceSide->sfu->isConnected());
            EXPECT_EQ(leaves(callId), 0);
        }
        call->dispose();
        // The cases share one room service. The disposal's background work has to finish first, or
        // it would run into the connect of the next case.
        waitUntil([] { return runningDetachedTasks() == 0; }, 10s);
    }
}

TEST_F(GroupCallTest, CreateFailuresKeepTheirErrorAndKey)
{
    connect(*alice);
    struct Case {
        const char* name;
        int status;
        QJsonObject body;
        QString errorKey;
    };
    const Case cases[] = {
        {"ended", 404, QJsonObject{{"code", "CALL_NOT_FOUND"}}, "callEnded"},
        {"full", 409, QJsonObject{{"error", QJsonObject{{"code", "call_full"}}}}, "callFull"},
        {"server error", 500, QJsonObject{{"code", "INTERNAL"}, {"message", "boom"}}, "callStartFailed"},
        {"409 without a call id", 409, QJsonObject{{"code", "CALL_RUNNING"}}, "callStartFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The answer is prepared before the start, with no delay. In the "full" case the code is
        // in lower case and nested under "error", which must still give callFull and not the
        // general start failure.
        hold("POST", "/api/calls", 0, c.status, c.body);
        auto call = groupCall(*aliceSide, "AUDIO", QStringList{bobId});
        runTask(call->start(true), 20s);
        EXPECT_EQ(call->status(), S::failed);
        EXPECT_EQ(call->errorKey(), c.errorKey);
        // The error is asserted to be present because the next line dereferences it. The failed
        // create also leaves no call id, so there is nothing a later leave could address.
        ASSERT_TRUE(call->apiError());
        EXPECT_EQ(call->apiError()->statusCode(), c.status);
        EXPECT_EQ(call->callId(), std::nullopt);
    }
    // A full call's own answer from the server, for a video call past 9.
    QStringList many;
    // Nine members besides Alice make ten people, one more than the nine a video call holds. They
    // are added to a conversation of their own, since the call can be made only among its members.
    for (int i = 0; i < 9; ++i)
        many.append(world.addUsers({QStringLiteral("Member %1").arg(i)}).value(0));
    QJsonArray members{aliceId};
    for (const QString& id : many)
        members.append(id);
    const QString big =
        world.addConversation(QJsonObject{{"type", "GROUP"}, {"name", "Big"}, {"members", members}, {"owner", aliceId}})
            .id;
    auto full = groupCall(*aliceSide, "VIDEO", many, big);
    runTask(full->start(true), 20s);
    EXPECT_EQ(full->errorKey(), "callFull");
}

TEST_F(GroupCallTest, ACreateAnswered409JoinsARunningCallOfTheSameTypeAndInvites)
{
    connect(*alice);
    CallEventLog& carolEvents = connect(*carol);
    // Bob's call rings Alice, who starts one of her own instead.
    const QString running = runTask(bobCalls->createCall(groupId, "AUDIO", QStringList{aliceId})).call.id;

    // Alice asks for a video call while Bob's audio call runs. The conflict is seen from the 409
    // itself, so the running call is neither joined nor left, and the error keeps its status code.
    auto other = groupCall(*aliceSide, "VIDEO", QStringList{carolId});
    runTask(other->start(true), 20s);
    EXPECT_EQ(other->status(), S::failed);
    EXPECT_EQ(other->errorKey(), "callTypeConflict");
    EXPECT_EQ(joins(running), 0);
    // The empty ApiError stands in for a missing one, so the check fails as a comparison and not
    // through an invalid access.
    EXPECT_EQ(other->apiError().value_or(ApiError()).statusCode(), 409);

    auto call = groupCall(*aliceSide, "AUDIO", QStringList{carolId});
    runTask(call->start(true), 30s);
    EXPECT_EQ(call->status(), S::ongoing) << call->errorKey().value_or("").toStdString();
    EXPECT_EQ(call->callId(), running);
    EXPECT_EQ(joins(running), 1);
    // The create was refused and so invited nobody. Carol rings through a separate invite request
    // after the join; one incoming event and one request show that she is not invited twice.
    EXPECT_TRUE(waitFor([&] { return carolEvents.count("call:incoming") == 1; }));
    const QJsonObject onServer = serverCall(running);
    EXPECT_EQ(onServer.value("participants").toObject().value(carolId), "INVITED");
    EXPECT_EQ(onServer.value("participants").toObject().value(aliceId), "JOINED");
    EXPECT_EQ(call->statuses().value(carolId), "INVITED");
    EXPECT_EQ(admin.requestsTo(scope, "/api/calls/" + running + "/invite").size(), 1);
}

TEST_F(GroupCallTest, ADisposalDuringTheCreateOrTheJoinLeavesTheCall)
{
    connect(*alice);
    // The delay keeps the create in flight while the call is disposed. The call must still hear
    // the late answer and leave what the server has made, or it would go on ringing Bob with no
    // owner.
    admin.addRule(scope, QJsonObject{{"method", "POST"}, {"path", "/api/calls"}, {"delayMs", 800}});
    auto call = groupCall(*aliceSide, "AUDIO", QStringList{bobId});
    start(call->start(true));
    call->dispose();
    ASSERT_TRUE(waitFor([&] { return !paths("POST", "/api/calls/", "/leave").isEmpty(); }));
    const QString leave = paths("POST", "/api/calls/", "/leave").value(0);
    // The call object never took the id, so it is read from the path of the leave. Split at the
    // slashes, "/api/calls/ID/leave" has an empty part 0, "api", "calls" and then the id as part
    // 3.
    const QString created = leave.section('/', 3, 3);
    EXPECT_TRUE(waitFor([&] { return serverCall(created).value("status") == "CANCELLED"; }));
    EXPECT_EQ(call->callId(), std::nullopt);

    const QString running = runTask(bobCalls->createCall(groupId, "AUDIO", QStringList{aliceId})).call.id;
    admin.addRule(scope,
                  QJsonObject{{"method", "POST"}, {"path", "/api/calls/" + running + "/join"}, {"holdAnswerMs", 800}});
    watchRequests("POST", "/api/calls/" + running + "/join");
    auto joining = groupCall(*aliceSide, "AUDIO");
    start(joining->join(running, false, true));
    // Here the server handles the join at once and holds back the answer alone. Waiting for the
    // request makes sure Alice is on the server's list before the disposal, so LEFT below comes
    // from a real departure.
    ASSERT_TRUE(waitFor([&] { return watchedRequests() == 1; }));
    joining->dispose();
    EXPECT_TRUE(waitFor([&] { return leaves(running) == 1; }));
    EXPECT_EQ(serverCall(running).value("participants").toObject().value(aliceId), "LEFT");
}

TEST_F(GroupCallTest, AJoinChecksThatTheCallStillRings)
{
    connect(*alice);
    struct Case {
        const char* name;
        bool ongoing;
        bool acceptOngoing;
        std::chrono::seconds ahead;
        S status;
        std::optional<QString> errorKey;
    };
    const Case cases[] = {
        {"a fresh invitation", false, false, 0s, S::ongoing, std::nullopt},
        {"a ringing call invited 50 s ago", false, false, 50s, S::failed, "callEnded"},
        {"an ongoing call invited 50 s ago", true, false, 50s, S::failed, "callEnded"},
        {"the same, accepting a running call", true, true, 50s, S::ongoing, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clock.setWallNow(0us);
        const QString callId = runTask(bobCalls->createCall(groupId, "AUDIO", QStringList{aliceId, carolId})).call.id;
        // Carol's join makes the call ongoing without touching Alice, who stays merely invited.
        if (c.ongoing)
            runTask(carolCalls->joinCall(callId));
        // Carol's join in the ongoing cases is already counted under this id, so Alice's own is
        // measured as a difference: from 1 to 2 when she gets in, still 1 when she is refused.
        const int joinsBefore = joins(callId);
        // The server stamped the invitation with the real time. Moving Alice's clock 50 s ahead
        // makes it look 50 s old, past the 45 s, without waiting.
        setWallAhead(c.ahead);
        auto call = groupCall(*aliceSide, "AUDIO");
        StatusTrail trail(*call);
        runTask(call->join(callId, c.acceptOngoing, false), 30s);
        EXPECT_EQ(call->status(), c.status);
        EXPECT_EQ(call->errorKey(), c.errorKey);
        // The last argument of join is false here, so the permission step comes first, even in the
        // cases that then fail the age check.
        EXPECT_EQ(trail.seen.value(0), S::requestingPermission);
        EXPECT_EQ(joins(callId) - joinsBefore, c.status == S::ongoing ? 1 : 0);
        if (c.status == S::ongoing) {
            EXPECT_TRUE(aliceSide->sfu->isConnected());
            call->leave();
            EXPECT_TRUE(waitFor([&] { return leaves(callId) == 1; }));
        }
        call->dispose();
        // The other two leave as well, so that the next case's create in the same group does not
        // meet a running call. The server may have ended the call already, hence the ignored
        // exception.
        for (const auto& repository : {bobCalls, carolCalls}) {
            try {
                runTask(repository->leave(callId));
            } catch (const std::exception&) {
                // Ended already.
            }
        }
    }
    clock.setWallNow(0us);

    // A joined call of another type is left again.
    const QString video = runTask(bobCalls->createCall(groupId, "VIDEO", QStringList{aliceId})).call.id;
    auto call = groupCall(*aliceSide, "AUDIO");
    // For a direct join the type is learned from the answer, when Alice is already in. So there is
    // one join and one leave, unlike the 409 path, which sees the conflict before joining.
    runTask(call->join(video, false, true), 20s);
    EXPECT_EQ(call->errorKey(), "callTypeConflict");
    EXPECT_EQ(joins(video), 1);
    EXPECT_EQ(leaves(video), 1);
    EXPECT_FALSE(aliceSide->sfu->isConnected());
}

TEST_F(GroupCallTest, ALeaveIsSentOnceAndRetriedOnTheClock)
{
    connect(*alice);
    auto call = groupCall(*aliceSide, "AUDIO");
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ongoing);
    const QString callId = *call->callId();
    // The first three leaves fail and the fourth goes through to the server, which gives three
    // waits to measure.
    admin.addRule(scope, QJsonObject{{"method", "POST"},
                                     {"path", "/api/calls/" + callId + "/leave"},
                                     {"times", 3},
                                     {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{}}}}});
    LogCapture log;
    // The second call must not open a second series of attempts; the exact counts below would show
    // it. The status is ended at once, whatever the server answers later.
    call->leave();
    call->leave();
    EXPECT_EQ(call->status(), S::ended);
    EXPECT_EQ(call->errorKey(), std::nullopt);
    const std::chrono::milliseconds waits[] = {500ms, 1000ms, 2000ms};
    for (int attempt = 1; attempt <= 3; ++attempt) {
        ASSERT_TRUE(waitFor([&] { return leaves(callId) == attempt; })) << attempt;
        // The request being on the server is not enough: the retry timer is set once the failure
        // has come back. Advancing before the log line could pass the moment unnoticed and leave
        // the next attempt waiting for a step that never comes.
        ASSERT_TRUE(waitFor([&] {
            return log.startingWith(QStringLiteral("[GroupCall] leave failed (attempt %1): ").arg(attempt)).size() == 1;
        }));
        // Stopping 1 ms short proves the lower bound of the wait, and the last millisecond its
        // end: after the first failure nothing is sent at 499 ms and the retry goes at 500.
        clock.advance(waits[attempt - 1] - 1ms);
        QCoreApplication::processEvents();
        EXPECT_EQ(leaves(callId), attempt) << "waits " << waits[attempt - 1].count() << " ms";
        clock.advance(1ms);
    }
    ASSERT_TRUE(waitFor([&] { return leaves(callId) == 4; }));
    EXPECT_TRUE(waitFor([&] { return serverCall(callId).value("status") == "CANCELLED"; }));
    EXPECT_TRUE(log.startingWith("[GroupCall] leave failed (attempt 4)").isEmpty());

    // A failed call has nothing to leave.
    hold("POST", "/api/calls", 0, 500, QJsonObject{});
    auto failed = groupCall(*aliceSide, "AUDIO");
    runTask(failed->start(true), 20s);
    ASSERT_EQ(failed->status(), S::failed);
    // Leaves of the first call are already in the list, so the size before is compared and not
    // zero. The failed call never had an id, and its status must stay failed instead of turning
    // into ended.
    const int before = int(paths("POST", "/api/calls/", "/leave").size());
    failed->leave();
    settle();
    EXPECT_EQ(failed->status(), S::failed);
    EXPECT_EQ(int(paths("POST", "/api/calls/", "/leave").size()), before);
}

// The first create times out: sent again; when the server made the call
// from the first one, the call goes on as that call.
TEST_F(GroupCallTest, ACreateThatTimesOutIsSentOnceMore)
{
    connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    // Lowers the last of the three limits to 1 s, so an answer after 2500 ms comes too late. It is
    // put back at the end of the test.
    alice->http->setTimeouts(15s, 15s, 1s);
    struct Case {
        const char* name;
        QJsonObject rule;
        int joins;
    };
    // In the first case the server never made a call, and the second create makes it. In the
    // second the call exists although its answer was lost, so the second create meets it as a
    // running call and one join follows: 3 requests against 2.
    const Case cases[] = {
        {"not handled",
         QJsonObject{{"delayMs", 2500}, {"respond", QJsonObject{{"status", 503}, {"body", QJsonObject{}}}}}, 0},
        {"handled, its answer lost", QJsonObject{{"holdAnswerMs", 2500}}, 1},
    };
    int rings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QJsonObject rule = c.rule;
        rule.insert("method", "POST");
        rule.insert("path", "/api/calls");
        admin.addRule(scope, rule);
        watchRequests("POST", "/api/calls");
        LogCapture log;
        auto call = groupCall(*aliceSide, "AUDIO", QStringList{bobId});
        runTask(call->start(true), 30s);
        EXPECT_EQ(call->status(), S::ringing) << call->errorKey().value_or("").toStdString();
        EXPECT_TRUE(call->noAnswerTimerRunning());
        EXPECT_TRUE(log.contains("[GroupCall] createCall timed out, retrying once"));
        ASSERT_TRUE(call->callId());
        EXPECT_EQ(joins(*call->callId()), c.joins);
        EXPECT_EQ(watchedRequests(), 2 + c.joins) << "the create twice, and the join of the call it made";
        // Bob's events add up over the cases, so the count is compared with the number before. One
        // more ring per case shows that the repeated create did not ring him twice.
        EXPECT_TRUE(waitFor([&] { return bobEvents.count("call:incoming") == rings + 1; }));
        rings = bobEvents.count("call:incoming");
        EXPECT_EQ(call->pendingInvites().keys(), QStringList{bobId});
        call->leave();
        // The group must be free again before the next case creates its call there.
        EXPECT_TRUE(waitFor([&] { return serverCall(*call->callId()).value("status") == "CANCELLED"; }));
    }
    settle();
    EXPECT_EQ(bobEvents.count("call:incoming"), 2) << "one call each time";
    alice->http->setTimeouts(15s, 15s, 15s);
}

TEST_F(GroupCallTest, ACallNobodyAnswersEndsAfterFortyFiveSeconds)
{
    connect(*alice);
    auto call = groupCall(*aliceSide, "AUDIO", QStringList{bobId, carolId});
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ringing);
    const QString callId = *call->callId();
    // Stops 100 ms before the limit, where the call still rings and has sent nothing; the next
    // step reaches exactly 45 s.
    advance(44900ms);
    EXPECT_EQ(call->status(), S::ringing);
    EXPECT_EQ(leaves(callId), 0);
    advance(100ms);
    EXPECT_EQ(call->status(), S::ended);
    EXPECT_EQ(call->errorKey(), "callNoAnswer");
    // The local end marks both invited users as missed and settled, with no record from the server
    // needed for it.
    EXPECT_EQ(call->statuses().value(bobId), "MISSED");
    EXPECT_EQ(call->statuses().value(carolId), "MISSED");
    EXPECT_TRUE(call->settledUsers().contains(bobId));
    // The server has to be told too, and once: the count is read again after things have settled.
    ASSERT_TRUE(waitFor([&] { return leaves(callId) == 1; }));
    settle();
    EXPECT_EQ(leaves(callId), 1);
    EXPECT_FALSE(aliceSide->sfu->isConnected());
}

// More members invited into a running call: refusals without a request,
// the server's refusals by their keys, an accepted invitation; and the
// refresh that reads the call again.
TEST_F(GroupCallTest, InvitingMoreMembersIntoARunningCall)
{
    connect(*alice);
    auto summary = [](const QString& id) {
        UserSummary::Fields fields;
        fields.id = id;
        fields.displayName = id;
        return UserSummary(std::move(fields));
    };
    auto call = groupCall(*aliceSide, "VIDEO");
    EXPECT_FALSE(runTask(call->inviteParticipants({summary(bobId)}))) << "not running yet";
    EXPECT_EQ(call->inviteErrorKey(), "callInviteUnavailable");
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ongoing);
    const QString invitePath = "/api/calls/" + *call->callId() + "/invite";

    struct Case {
        const char* name;
        QList<UserSummary> users;
        std::optional<int> serverStatus;
        bool invited;
        std::optional<QString> key;
        int requests;
    };
    // The refusals come before the accepted case on purpose, as they must leave the call running
    // and able to invite. The last case names Bob twice and still makes one request.
    const Case cases[] = {
        {"only me and empty ids", {summary(aliceId), summary("")}, std::nullopt, false, "callInviteUnavailable", 0},
        {"refused by the server", {summary(carolId)}, 400, false, "callInviteUnavailable", 1},
        {"the call ended on the server", {summary(carolId)}, 404, false, "callEnded", 1},
        {"a server failure", {summary(carolId)}, 500, false, "callInviteFailed", 1},
        {"accepted", {summary(bobId), summary(bobId)}, std::nullopt, true, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path is the same for all cases and its requests add up, so each case is measured
        // against the number before it.
        const int before = int(admin.requestsTo(scope, invitePath).size());
        if (c.serverStatus)
            hold("POST", invitePath, 0, *c.serverStatus, QJsonObject{{"code", "NOPE"}});
        EXPECT_EQ(runTask(call->inviteParticipants(c.users), 20s), c.invited);
        EXPECT_EQ(call->inviteErrorKey(), c.key);
        EXPECT_FALSE(call->inviting());
        EXPECT_EQ(int(admin.requestsTo(scope, invitePath).size()) - before, c.requests);
    }
    EXPECT_EQ(call->statuses().value(bobId), "INVITED");
    EXPECT_TRUE(call->pendingInvites().contains(bobId));
    // The picked summary, or the server's own once its invited event came.
    ASSERT_TRUE(call->knownUsers().contains(bobId));
    EXPECT_TRUE(call->knownUsers().value(bobId)->displayName == bobId ||
                call->knownUsers().value(bobId)->displayName == "Bob");
    EXPECT_EQ(serverCall(*call->callId()).value("participants").toObject().value(bobId), "INVITED");

    // The server's record of Bob's decline, read by a refresh.
    runTask(bobCalls->rejectCall(*call->callId()));
    // Bob's rejection is read from the server's record here, so the result holds whether or not
    // his event has arrived by then.
    runTask(call->refreshCall());
    EXPECT_EQ(call->statuses().value(bobId), "REJECTED");
    EXPECT_FALSE(call->pendingInvites().contains(bobId));

    // A video call with 6 in it and 2 ringing holds one more.
    QList<CallParticipant> entries;
    // The entries are dated with the real time, which is why the clock is set to the real time
    // before the record is applied. With another time on it the two ringing users would not count
    // as freshly invited.
    auto entry = [](const QString& id, const char* status) {
        CallParticipant participant;
        participant.userId = id;
        participant.status = QString::fromLatin1(status);
        participant.invitedAt = QDateTime::currentDateTimeUtc();
        return participant;
    };
    entries.append(entry(aliceId, "JOINED"));
    for (int i = 1; i < 6; ++i)
        entries.append(entry(QStringLiteral("in-%1").arg(i), "JOINED"));
    entries.append(entry("ringing-1", "INVITED"));
    entries.append(entry("ringing-2", "INVITED"));
    CallRecord crowded;
    crowded.id = *call->callId();
    crowded.participants = entries;
    clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()));
    call->applyCallRecord(crowded);
    const int before = int(admin.requestsTo(scope, invitePath).size());
    // Alice, five others and two ringing users make 8 of the 9 places. Two more would make 10, so
    // the call refuses both by itself and does not send one of them.
    EXPECT_FALSE(runTask(call->inviteParticipants({summary("new-1"), summary("new-2")})));
    EXPECT_EQ(call->inviteErrorKey(), "callFull");
    EXPECT_EQ(int(admin.requestsTo(scope, invitePath).size()), before) << "no request";
    clock.setWallNow(0us);
}

// The session ends the old call without waiting and the next call takes
// the room service over: the old call's late disposal leaves the new call's
// room and callbacks alone.
TEST_F(GroupCallTest, AnOldCallsLateDisposalLeavesTheNewCallsRoomAlone)
{
    connect(*alice);
    // The second call lives in another conversation, because the first may still be running on the
    // server when the new one is created.
    const QString other =
        world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", "Other"}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}})
            .id;
    auto old = groupCall(*aliceSide, "AUDIO");
    runTask(old->start(true), 30s);
    ASSERT_EQ(old->status(), S::ongoing);
    // The generation tells one room of the shared service from the next. Being connected alone
    // would not show whether the room is still the new call's.
    const quint64 oldRoom = aliceSide->sfu->generation();
    old->leave();
    auto fresh = groupCall(*aliceSide, "AUDIO", std::nullopt, other);
    runTask(fresh->start(true), 30s);
    ASSERT_EQ(fresh->status(), S::ongoing) << fresh->errorKey().value_or("").toStdString();
    const quint64 newRoom = aliceSide->sfu->generation();
    EXPECT_NE(newRoom, oldRoom);
    // By now the service holds the new call's room, so a disposal that simply disconnected it
    // would cut off the wrong call. The wait lets the background part of the disposal finish
    // before the room is checked.
    old->dispose();
    waitUntil([] { return runningDetachedTasks() == 0; }, 5s);
    EXPECT_TRUE(aliceSide->sfu->isConnected());
    EXPECT_EQ(aliceSide->sfu->generation(), newRoom);

    // The new call still hears its room.
    const QString room = QStringLiteral("group-call-") + *fresh->callId();
    // Dana is put into the SFU room directly, without a join on the server. The room's name is the
    // fixed prefix and the call id, so a change to that naming has to be made here as well.
    node.join(QStringLiteral("dana"), room);
    node.call({{"op", "publishTone"}, {"identity", "dana"}});
    EXPECT_TRUE(waitFor([&] { return fresh->remoteMediaSeen(); }, 20s));
    EXPECT_FALSE(old->remoteMediaSeen());
}

// Three clients in one video call: Bob joins Alice's ringing call, Carol
// declines and is invited again, her new invitation rings out on the
// server, Bob leaves and a late record cannot bring him back; Alice's leave
// ends the call. Both rooms report the connected moment once.
TEST_F(GroupCallTest, ThreeClientsJoinDeclineLeaveAndAreInvitedAgain)
{
    CallEventLog& aliceEvents = connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    CallEventLog& carolEvents = connect(*carol);
    auto a = groupCall(*aliceSide, "VIDEO", QStringList{bobId, carolId});
    runTask(a->start(true), 30s);
    ASSERT_EQ(a->status(), S::ringing) << a->errorKey().value_or("").toStdString();
    const QString callId = *a->callId();
    ASSERT_TRUE(
        waitFor([&] { return bobEvents.count("call:incoming") == 1 && carolEvents.count("call:incoming") == 1; }));

    auto b = groupCall(*bobSide, "VIDEO");
    runTask(b->join(callId, false, false), 30s);
    ASSERT_EQ(b->status(), S::ongoing) << b->errorKey().value_or("").toStdString();
    // Alice does nothing herself here: Bob's join reaches her as an event, turns her call ongoing
    // and stops the no-answer timer.
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ongoing; }));
    EXPECT_FALSE(a->noAnswerTimerRunning());
    EXPECT_EQ(a->statuses().value(bobId), "JOINED");
    EXPECT_EQ(idsOf(a->inCallUsers()), (QStringList{aliceId, bobId}));

    // The first remote media marks the call connected; both read the
    // server's one moment, and later media sends nothing more.
    const QString connectedPath = "/api/calls/" + callId + "/connected";
    ASSERT_TRUE(waitFor([&] { return a->connectedAt() && b->connectedAt(); }, 30s));
    EXPECT_EQ(*a->connectedAt(), *b->connectedAt());
    EXPECT_TRUE(a->durationTickerRunning());
    settle();
    // The number depends on timing. The client that hears media first reports it, and the other
    // may learn the moment from the event before it sends its own report. So one or two are right,
    // and the number found is then the fixed base for the check below.
    const int reports = int(admin.requestsTo(scope, connectedPath).size());
    EXPECT_GE(reports, 1);
    EXPECT_LE(reports, 2) << "at most one report per client";
    a->onRemoteMediaAvailable();
    b->onRemoteMediaAvailable();
    settle();
    EXPECT_EQ(int(admin.requestsTo(scope, connectedPath).size()), reports);

    // Carol declines: shown for a second, then hidden; invited again, she
    // rings again.
    runTask(carolCalls->rejectCall(callId));
    ASSERT_TRUE(waitFor([&] { return a->statuses().value(carolId) == "REJECTED"; }));
    EXPECT_EQ(idsOf(a->notJoinedUsers()), QStringList{carolId});
    EXPECT_FALSE(a->pendingInvites().contains(carolId));
    // The hiding runs on the manual clock: at 900 ms Carol is still listed, at 1000 ms she is gone
    // from the list while the hidden set remembers her.
    advance(900ms);
    EXPECT_EQ(idsOf(a->notJoinedUsers()), QStringList{carolId});
    advance(100ms);
    EXPECT_TRUE(a->hiddenRejected().contains(carolId));
    EXPECT_TRUE(a->notJoinedUsers().isEmpty());
    const int invitedBefore = aliceEvents.count("call:participant-invited");
    // Inviting again has to undo two things at once, the settled REJECTED status and the hiding;
    // otherwise Carol would ring without being shown.
    EXPECT_TRUE(runTask(a->inviteParticipants({summaryOf(carolId)}), 20s));
    EXPECT_EQ(a->statuses().value(carolId), "INVITED");
    EXPECT_EQ(idsOf(a->notJoinedUsers()), QStringList{carolId});
    // Alice's own invited event comes back to her as well. It is awaited so that the status is
    // checked once more after the event, which must not undo the invitation.
    ASSERT_TRUE(waitFor([&] {
        return carolEvents.count("call:incoming") == 2 && aliceEvents.count("call:participant-invited") > invitedBefore;
    }));
    EXPECT_EQ(a->statuses().value(carolId), "INVITED");

    // Her invitation rings out on the server; Alice's list shows it missed.
    setRingTimeout(callId, 50);
    ASSERT_TRUE(
        waitFor([&] { return serverCall(callId).value("participants").toObject().value(carolId) == "MISSED"; }));
    runTask(a->refreshCall());
    EXPECT_EQ(a->statuses().value(carolId), "MISSED");
    EXPECT_EQ(idsOf(a->notJoinedUsers()), QStringList{carolId});

    // Bob leaves; a late record that still lists him JOINED keeps him out.
    b->leave();
    ASSERT_TRUE(waitFor([&] { return a->leftUsers().contains(bobId); }));
    EXPECT_EQ(idsOf(a->participants()), QStringList{aliceId});
    EXPECT_EQ(a->statuses().value(bobId), "LEFT");
    CallRecord late;
    late.id = callId;
    CallParticipant me;
    me.userId = aliceId;
    me.status = QStringLiteral("JOINED");
    CallParticipant stale = me;
    stale.userId = bobId;
    late.participants = {me, stale};
    // The record is older than Bob's departure but arrives after it. His place in the left users
    // outweighs its JOINED, and the call stays ongoing with Alice alone.
    a->applyCallRecord(late);
    EXPECT_EQ(idsOf(a->participants()), QStringList{aliceId});
    EXPECT_FALSE(idsOf(a->notJoinedUsers()).contains(bobId));
    EXPECT_EQ(a->status(), S::ongoing);

    a->leave();
    ASSERT_TRUE(waitFor([&] { return aliceEvents.count("call:ended") == 1; }));
    EXPECT_EQ(serverCall(callId).value("status"), "ENDED");
}

// Events of another call, and after binding events without any call id,
// leave the call alone; the server's end carries its duration.
TEST_F(GroupCallTest, OnlyThisCallsEventsMoveIt)
{
    connect(*alice);
    auto a = groupCall(*aliceSide, "AUDIO");
    runTask(a->start(true), 30s);
    ASSERT_EQ(a->status(), S::ongoing);
    const QString callId = *a->callId();
    SocketService& socket = *alice->socket;
    int changes = 0;
    // Declared after the counter, so it is destroyed first and takes the connection with it; the
    // lambda never outlives the variable it refers to.
    QObject context;
    QObject::connect(a.get(), &GroupCall::changed, &context, [&] { ++changes; });
    // The record would add Bob to this call if it were applied. Placed in an event with another or
    // no call id, it shows that the id of the event decides and not the one inside the record.
    const QJsonObject bobJoined{{"id", callId},
                                {"participants", QJsonArray{QJsonObject{{"userId", aliceId}, {"status", "JOINED"}},
                                                            QJsonObject{{"userId", bobId}, {"status", "JOINED"}}}}};

    struct Case {
        const char* name;
        QJsonObject payload;
    };
    const Case ignored[] = {
        {"another call", QJsonObject{{"callId", "other"}, {"userId", bobId}, {"call", bobJoined}}},
        {"no call id", QJsonObject{{"userId", bobId}, {"call", bobJoined}}},
    };
    for (const Case& c : ignored) {
        SCOPED_TRACE(c.name);
        emit socket.callJoinedStream(c.payload);
        emit socket.callInvitedStream(c.payload);
        // The end and connected events go out without the record but with a duration. If one were
        // accepted, the call would end or its status and change count would move.
        QJsonObject ended = c.payload;
        ended.remove("call");
        ended.insert("durationSec", 65);
        emit socket.callEndedStream(ended);
        emit socket.callConnectedStream(ended);
        emit socket.callMediaStateStream(c.payload);
        EXPECT_EQ(idsOf(a->participants()), QStringList{aliceId});
        EXPECT_EQ(a->status(), S::ongoing);
        EXPECT_EQ(changes, 0);
    }
    // Media marks need this call's id, under either key.
    emit socket.callMediaStateStream(QJsonObject{{"call_id", callId}, {"user_id", bobId}});
    EXPECT_EQ(changes, 1);
    emit socket.callMediaStateStream(QJsonObject{{"callId", callId}});
    EXPECT_EQ(changes, 1) << "no user";

    // The duration sits inside the nested record here and must be found there, not just at the top
    // level.
    emit socket.callEndedStream(QJsonObject{{"call_id", callId}, {"call", QJsonObject{{"durationSec", 65}}}});
    EXPECT_EQ(a->status(), S::ended);
    EXPECT_EQ(a->durationSec(), 65);
    EXPECT_EQ(a->finalDuration(), 65);
    EXPECT_TRUE(waitFor([&] { return !aliceSide->sfu->isConnected(); }));
}

// The connected moment comes from the server: an answer without the
// server's time is not enough, the duration runs on the server's clock, and
// failed reports are retried 1, 2, 4 and 8 s apart in one loop.
TEST_F(GroupCallTest, TheConnectedMomentAndTheDurationFollowTheServer)
{
    connect(*alice);
    // Ringing, and every report answered without the server's time.
    auto ringing = groupCall(*aliceSide, "AUDIO", QStringList{bobId});
    runTask(ringing->start(true), 30s);
    ASSERT_EQ(ringing->status(), S::ringing);
    const QString ringingPath = "/api/calls/" + *ringing->callId() + "/connected";
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // The answers succeed and carry a connected time but not the server's current time. Without it
    // the offset between the clocks cannot be worked out, so the call treats the report as not yet
    // done and tries again.
    admin.addRule(scope, QJsonObject{{"method", "POST"},
                                     {"path", ringingPath},
                                     {"times", -1},
                                     {"respond", QJsonObject{{"status", 200},
                                                             {"body", QJsonObject{{"callId", *ringing->callId()},
                                                                                  {"connectedAt", now}}}}}});
    ringing->onRemoteMediaAvailable();
    for (int attempt = 1; attempt <= 5; ++attempt) {
        ASSERT_TRUE(waitFor([&] { return int(admin.requestsTo(scope, ringingPath).size()) == attempt; }));
        // The server has the report; the clock moves once the answer is in
        // and the next wait is set (a slow machine gets there later).
        const std::chrono::milliseconds wait(1000 << (attempt - 1));
        if (attempt < 5) {
            ASSERT_TRUE(waitFor([&] { return clock.nextDue() == wait; })) << "attempt " << attempt;
        }
        advance(wait);
    }
    settle();
    EXPECT_EQ(int(admin.requestsTo(scope, ringingPath).size()), 5) << "five attempts, then it gives up";
    EXPECT_FALSE(ringing->markingConnected());
    EXPECT_EQ(ringing->status(), S::ringing);
    EXPECT_FALSE(ringing->connectedAt());
    // An event with both times turns it ongoing.
    emit alice->socket->callConnectedStream(
        QJsonObject{{"callId", *ringing->callId()}, {"connectedAt", now}, {"serverTime", now}});
    EXPECT_EQ(ringing->status(), S::ongoing);
    EXPECT_FALSE(ringing->noAnswerTimerRunning());
    ringing->leave();
    settle();

    // The local clock 30 s behind the server's; four failed reports first.
    setWallAhead(-30s);
    auto call = groupCall(*aliceSide, "AUDIO");
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ongoing);
    const QString path = "/api/calls/" + *call->callId() + "/connected";
    // Four failures, then the server's own answer, so the fifth report brings the real times.
    admin.addRule(scope, QJsonObject{{"method", "POST"},
                                     {"path", path},
                                     {"times", 4},
                                     {"respond", QJsonObject{{"status", 500}, {"body", QJsonObject{{"code", "X"}}}}}});
    LogCapture log;
    call->onRemoteMediaAvailable();
    const int waits[] = {1000, 2000, 4000, 8000};
    for (int attempt = 1; attempt <= 4; ++attempt) {
        ASSERT_TRUE(waitFor([&] { return int(admin.requestsTo(scope, path).size()) == attempt; }));
        // The log line shows that the failure has been handled; the wait is counted from there.
        ASSERT_TRUE(
            waitFor([&] { return int(log.startingWith("[GroupCall] mark connected failed: ").size()) == attempt; }));
        call->onRemoteMediaAvailable();  // never a second loop
        // Stops 100 ms before the next report is due, which shows that the extra media signal
        // above neither sent one at once nor shortened the wait.
        advance(std::chrono::milliseconds(waits[attempt - 1] - 100));
        EXPECT_EQ(int(admin.requestsTo(scope, path).size()), attempt) << "attempt " << attempt;
        advance(100ms);
    }
    ASSERT_TRUE(waitFor([&] { return call->connectedAt().has_value(); }));
    settle();
    EXPECT_EQ(int(admin.requestsTo(scope, path).size()), 5);
    EXPECT_FALSE(call->markingConnected());
    // The local clock moved 15 s through the waits while the server's did
    // not: 30 s behind at first, 15 s behind when the answer came.
    EXPECT_NEAR(double(call->clockOffset().count()), 15000.0, 3000.0);
    ASSERT_TRUE(call->localConnectedAt());
    // Negative because the local moment lies before the server's: both name the same instant, read
    // from two clocks about 15 s apart.
    EXPECT_NEAR(double(call->connectedAt()->msecsTo(*call->localConnectedAt())), -15000.0, 3000.0);
    EXPECT_EQ(call->durationSec(), 0) << "counted on the server's clock, not from the local time";
    int changes = 0;
    QObject context;
    QObject::connect(call.get(), &GroupCall::changed, &context, [&] { ++changes; });
    // Twenty ticks fall into these 5 s, but the shown duration changes five times. The count stays
    // exact only if ticks within the same second raise no signal.
    advance(5s);
    EXPECT_EQ(call->durationSec(), 5);
    EXPECT_EQ(changes, 5) << "the 250 ms ticker notifies only a new second";
    call->leave();
    EXPECT_EQ(call->durationSec(), 5);
    EXPECT_FALSE(call->durationTickerRunning());
    ASSERT_TRUE(waitFor([&] { return leaves(*call->callId()) == 1; }));
    clock.setWallNow(0us);
}

// A socket that connects again during the call reads the call: ended on the
// server it ends here with the server's duration, gone it ends without one.
TEST_F(GroupCallTest, ASocketReconnectReadsTheCallAgain)
{
    connect(*alice);
    struct Case {
        const char* name;
        std::optional<QJsonObject> answer;  // none: the server's own record
        int status;
        S after;
        std::optional<qint64> finalDuration;
    };
    const Case cases[] = {
        {"still running", std::nullopt, 200, S::ongoing, std::nullopt},
        {"ended meanwhile", QJsonObject{{"status", "ENDED"}, {"durationSec", 42}}, 200, S::ended, 42},
        {"gone", QJsonObject{{"code", "CALL_NOT_FOUND"}}, 404, S::ended, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = groupCall(*aliceSide, "AUDIO");
        runTask(call->start(true), 30s);
        ASSERT_EQ(call->status(), S::ongoing);
        const QString callId = *call->callId();
        const QString path = "/api/calls/" + callId;
        if (c.answer) {
            QJsonObject body = *c.answer;
            // The call's id is not known when the table is written, so it is added here. The 404
            // answer is an error body and stays as it is.
            if (c.status == 200) {
                body.insert("id", callId);
                body.insert("conversationId", groupId);
            }
            admin.addRule(scope, QJsonObject{{"method", "GET"},
                                             {"path", path},
                                             {"respond", QJsonObject{{"status", c.status}, {"body", body}}}});
        }
        const int reads = int(admin.requestsTo(scope, path).size());
        SocketService& socket = *alice->socket;
        // Emitted by hand, so the real socket is not cut. The call has to take it for a reconnect
        // and read its record once; the same state emitted again is no change.
        emit socket.connectionStateStream(SocketConnectionState::connected);
        ASSERT_TRUE(waitFor([&] { return int(admin.requestsTo(scope, path).size()) == reads + 1; }));
        emit socket.connectionStateStream(SocketConnectionState::connected);  // no change, no read
        settle();
        EXPECT_EQ(int(admin.requestsTo(scope, path).size()), reads + 1);
        EXPECT_EQ(call->status(), c.after) << call->errorKey().value_or("").toStdString();
        EXPECT_EQ(call->finalDuration(), c.finalDuration);
        if (c.after == S::ended) {
            EXPECT_TRUE(waitFor([&] { return !aliceSide->sfu->isConnected(); }));
        }
        // A call that already took itself for ended sends no leave from here. The server knows
        // nothing of the faked answer, so the repository leaves for it below; otherwise the group
        // would still have a running call in the next case.
        call->leave();
        if (c.after == S::ended) {
            // Only this client took the call for ended: it ends on the server too.
            runTask(aliceCalls->leave(callId));
        }
        emit socket.connectionStateStream(SocketConnectionState::disconnected);
        settle();
    }
}

// A network change while the room is still up does nothing; once the room
// is gone, the change rejoins: a read of the call, a join and the connect.
TEST_F(GroupCallTest, ANetworkChangeRejoinsOnlyARoomThatIsGone)
{
    connect(*alice);
    auto call = groupCall(*aliceSide, "AUDIO");
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ongoing);
    const QString callId = *call->callId();
    const QString getPath = "/api/calls/" + callId;
    ScriptedConnectivity& network = *aliceSide->connectivity;
    network.report({ConnectionKind::Wifi});
    network.report({ConnectionKind::Ethernet});
    // Gives the changes the full second after which a rejoin would begin, so the zero joins show a
    // decision and not merely a timer still waiting.
    advance(1s);
    settle();
    EXPECT_EQ(joins(callId), 0);
    EXPECT_TRUE(admin.requestsTo(scope, getPath).isEmpty());
    EXPECT_FALSE(call->rejoining());

    // Takes the room away behind the call's back, which leaves the call ongoing: the state in
    // which a network change has something to repair.
    runTask(aliceSide->sfu->disconnect());
    ASSERT_FALSE(aliceSide->sfu->isConnected());
    network.report({ConnectionKind::Wifi});
    // The rejoin starts 1 s after the report: nothing at 900 ms, the join after the last 100.
    advance(900ms);
    EXPECT_EQ(joins(callId), 0);
    advance(100ms);
    // All three are awaited together, because the join request is seen on the server before the
    // room is connected and the rejoin is over.
    ASSERT_TRUE(waitFor([&] { return joins(callId) == 1 && aliceSide->sfu->isConnected() && !call->rejoining(); }));
    EXPECT_EQ(admin.requestsTo(scope, getPath).size(), 1);
    EXPECT_EQ(call->connectionQuality(), GroupConnectionQuality::excellent);
    EXPECT_EQ(call->status(), S::ongoing);
    call->leave();
    ASSERT_TRUE(waitFor([&] { return leaves(callId) == 1; }));
}

// A room whose events the test sends in the order it needs; what it holds
// outlives it.
struct LinkScript {
    // Set by the room's setListener, empty until then; events sent while it is empty are dropped.
    SfuRoomConnection::Listener listener;
    // What the room reports as its remote participants. A test changes it before it sends the
    // event that belongs to the change.
    QList<SfuParticipant> remotes;
    void send(SfuRoomEventKind kind, const QString& identity = {}, const QString& quality = {},
              const QStringList& speakers = {}) const
    {
        SfuRoomEvent event;
        event.kind = kind;
        event.identity = identity;
        event.quality = quality;
        event.speakers = speakers;
        if (listener)
            listener(event);
    }
};

// A room without any network: its coroutines finish at once, so a connect with whatever address
// and token succeeds. Listener and participants are kept in the shared script, which lets the test
// go on sending events whichever room object the service holds.
class ScriptedLinkRoom final : public SfuRoomConnection {
public:
    explicit ScriptedLinkRoom(std::shared_ptr<LinkScript> script) : script_(std::move(script)) {}
    QCoro::Task<void> connect(QString, QString) override { co_return; }
    QCoro::Task<void> disconnect() override { co_return; }
    QCoro::Task<void> setListener(Listener listener) override
    {
        script_->listener = std::move(listener);
        co_return;
    }
    SfuParticipant localParticipant() const override { return {}; }
    QList<SfuParticipant> remoteParticipants() const override { return script_->remotes; }
    QCoro::Task<void> setMicrophoneEnabled(bool) override { co_return; }
    QCoro::Task<void> setCameraEnabled(bool, CameraCaptureOptions) override { co_return; }
    QCoro::Task<void> restartCamera(bool) override { co_return; }
    void stopTracks() override {}
    VideoRenderer* localCameraTrack() const override { return nullptr; }
    VideoRenderer* remoteVideoTrack(const QString&) const override { return nullptr; }

private:
    std::shared_ptr<LinkScript> script_;
};

// The room's link as the call shows it, and the room's speakers, mutes and
// qualities, over a scripted room for the order of its events.
TEST_F(GroupCallTest, TheRoomsLinkAndCallbacksAsTheCallShowsThem)
{
    connect(*alice);
    const auto script = std::make_shared<LinkScript>();
    // Replaced before the call is built, since the call gets its room service then. Every room the
    // factory makes shares the one script.
    aliceSide->sfu = std::make_shared<SfuRoomService>([script] { return std::make_unique<ScriptedLinkRoom>(script); },
                                                      aliceSide->audio);
    auto call = groupCall(*aliceSide, "AUDIO", QStringList{bobId, carolId});
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ringing);
    const QString getPath = "/api/calls/" + *call->callId();
    LogCapture log;
    using K = SfuRoomEventKind;
    using Q = GroupConnectionQuality;
    struct Step {
        const char* name;
        S status;
        K kind;
        Q quality;
        int reads;  // reads of the call it makes
    };
    // Coming back makes the call read its record once, as events may have been missed meanwhile;
    // losing the link reads nothing. This holds for ringing and ongoing alike.
    const Step steps[] = {
        {"reconnecting while ringing", S::ringing, K::Reconnecting, Q::reconnecting, 0},
        {"back while ringing", S::ringing, K::Reconnected, Q::excellent, 1},
        {"reconnecting while ongoing", S::ongoing, K::Reconnecting, Q::reconnecting, 0},
        {"back while ongoing", S::ongoing, K::Reconnected, Q::excellent, 1},
        {"disconnected while ringing", S::ringing, K::Disconnected, Q::disconnected, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // The status is set directly, so each event meets the status its row names and not what
        // the row before left behind.
        call->setStatus(step.status);
        const int reads = int(admin.requestsTo(scope, getPath).size());
        script->send(step.kind);
        EXPECT_EQ(call->connectionQuality(), step.quality);
        settle();
        EXPECT_EQ(int(admin.requestsTo(scope, getPath).size()) - reads, step.reads);
    }
    // Lost while ongoing, the room not reconnecting: the call is reconnecting.
    call->setStatus(S::ongoing);
    call->onConnectionChanged(false);
    EXPECT_EQ(call->connectionQuality(), Q::reconnecting);
    // Five events from the table and the direct call above make six lines.
    EXPECT_EQ(log.startingWith("[GroupCall] LiveKit connection changed: ").size(), 6);
    EXPECT_TRUE(log.contains("[GroupCall] LiveKit connection changed: false"));
    settle();

    // Speakers, mutes and qualities; a repeated mute or quality changes nothing.
    int changes = 0;
    QObject context;
    QObject::connect(call.get(), &GroupCall::changed, &context, [&] { ++changes; });
    SfuParticipant bob;
    bob.identity = bobId;
    SfuPublication microphone;
    microphone.kind = "audio";
    microphone.muted = true;
    bob.publications = {microphone};
    // The participant list is changed before the event goes out, as in a real room, where the
    // publication is already muted when its event arrives.
    script->remotes = {bob};
    const auto roomChanges = [&] { return changes; };
    script->send(K::TrackMuted, bobId);
    const int afterMute = roomChanges();
    EXPECT_TRUE(call->mutedIdentities().contains(bobId));
    script->send(K::TrackMuted, bobId);
    EXPECT_TRUE(call->mutedIdentities().contains(bobId));
    // The room may announce a change of its own for the event, so one signal is allowed; a second
    // would mean that the unchanged mute was announced too.
    EXPECT_LE(roomChanges() - afterMute, 1) << "only the room's own change, not the unchanged mute";
    script->remotes[0].publications[0].muted = false;
    script->send(K::TrackUnmuted, bobId);
    EXPECT_FALSE(call->mutedIdentities().contains(bobId));
    script->send(K::ActiveSpeakersChanged, {}, {}, QStringList{carolId});
    EXPECT_EQ(call->activeSpeakers(), QStringList{carolId});
    // The room gives the quality as a word in capitals, and the call turns it into its own value
    // for that participant.
    script->send(K::ConnectionQualityChanged, carolId, "POOR");
    EXPECT_EQ(call->networkQuality().value(carolId), ParticipantNetworkQuality::poor);
    const int beforeRepeat = changes;
    script->send(K::ConnectionQualityChanged, carolId, "POOR");
    EXPECT_EQ(changes, beforeRepeat) << "the same quality again";
    call->leave();
}

// The desktop host's side of the audio route channel while it lives; the
// other tests run with nothing answering it.
struct HostAudioRoute {
    HostAudioRoute() { runner::registerAudioChannel(embedding::BinaryMessenger::defaultMessenger()); }
    // An empty handler takes the answer away again, so a later test finds the channel as silent as
    // before.
    ~HostAudioRoute() { embedding::MethodChannel(QString::fromLatin1(kCallAudioChannel)).setMethodCallHandler({}); }
    // Not copyable, because the end of a copy would remove the handler while the first object
    // still needs it.
    HostAudioRoute(const HostAudioRoute&) = delete;
    HostAudioRoute& operator=(const HostAudioRoute&) = delete;
};

// The user's controls, each one at a time.
TEST_F(GroupCallTest, TheMediaControls)
{
    connect(*alice);
    // The default room is replaced by one with camera options, before the call is built, so that
    // the camera part below has something to capture.
    aliceSide->sfu = std::make_shared<SfuRoomService>([] { return makeSfuRoomConnection(roomOptionsWithCamera()); },
                                                      aliceSide->audio);
    auto call = groupCall(*aliceSide, "VIDEO");
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ongoing);

    LogCapture log;
    // Both toggles are started without waiting, so the second arrives while the first is under way
    // and is dropped. The argument is the wanted mute state: true disables the microphone.
    start(call->toggleMicrophone(true));
    start(call->toggleMicrophone(true));
    ASSERT_TRUE(waitFor([&] { return call->muted(); }));
    settle();
    EXPECT_EQ(log.startingWith("[LiveKit] Microphone disabled").size(), 1) << "one microphone change";
    EXPECT_EQ(log.startingWith("[CallKit] setMuted").size(), 1) << "the native call UI told once";
    runTask(call->toggleMicrophone(false));
    EXPECT_FALSE(call->muted());

    // Nothing answers the audio route here: the speaker stays as it was,
    // without an error key.
    runTask(call->toggleSpeaker(true));
    EXPECT_FALSE(call->speakerOn());
    // The failure is logged and not shown to the user, and the speaker flag keeps the value the
    // device really has.
    EXPECT_EQ(log.startingWith("[GroupCall] Speaker toggle failed: ").size(), 1);
    EXPECT_FALSE(call->actionErrorKey());
    {
        // The desktop host's audio route answers: the speaker follows the toggle.
        HostAudioRoute route;
        // The route lives until the end of this block, so both toggles have to stay inside it. The
        // failure count below is still the one from before.
        runTask(call->toggleSpeaker(true));
        EXPECT_TRUE(call->speakerOn());
        EXPECT_TRUE(log.contains("[LiveKit] Speaker on"));
        runTask(call->toggleSpeaker(false));
        EXPECT_FALSE(call->speakerOn());
        EXPECT_TRUE(log.contains("[LiveKit] Speaker off"));
        EXPECT_EQ(log.startingWith("[GroupCall] Speaker toggle failed: ").size(), 1) << "no further failure";
        EXPECT_FALSE(call->actionErrorKey());
    }

    // Without the camera permission nothing is captured.
    aliceSide->platform->setStatus(Permission::Camera, PermissionStatus::Denied);
    aliceSide->platform->setRequestAnswer(Permission::Camera, PermissionStatus::Denied);
    start(call->toggleCamera(true));
    // The permission's request waits on the clock.
    for (int i = 0; i < 100 && !call->actionErrorKey(); ++i)
        advance(100ms);
    EXPECT_EQ(call->actionErrorKey(), "cameraPermissionRequired");
    EXPECT_FALSE(call->cameraOn());
    EXPECT_EQ(aliceSide->sfu->localCameraTrack(), nullptr);
    call->clearActionError();
    EXPECT_FALSE(call->actionErrorKey());

    // A switch while the camera is off only changes the facing to use.
    runTask(call->switchCamera());
    // The choice of the back camera is kept in the call while the room still says front. It
    // reaches the room with the next start of the camera, which is why the two disagree for a
    // while.
    EXPECT_FALSE(call->frontCamera());
    EXPECT_TRUE(aliceSide->sfu->frontCamera()) << "the room untouched";
    aliceSide->platform->setStatus(Permission::Camera, PermissionStatus::Granted);
    runTask(call->toggleCamera(true), 20s);
    EXPECT_TRUE(call->cameraOn()) << call->actionErrorKey().value_or("").toStdString();
    EXPECT_FALSE(aliceSide->sfu->frontCamera()) << "captured with the new facing";
    EXPECT_FALSE(call->actionErrorKey());

    // An audio call has no camera.
    auto voice = groupCall(*bobSide, "AUDIO");
    runTask(voice->toggleCamera(true));
    runTask(voice->switchCamera());
    EXPECT_FALSE(voice->cameraOn());
    EXPECT_TRUE(voice->frontCamera());
}

// A voice call has no size limit of its own, and a second invitation while
// one runs is dropped.
TEST_F(GroupCallTest, AVoiceCallInvitesBeyondNineAndOneInvitationRunsAtATime)
{
    connect(*alice);
    auto call = groupCall(*aliceSide, "AUDIO");
    runTask(call->start(true), 30s);
    ASSERT_EQ(call->status(), S::ongoing);
    const QString invitePath = "/api/calls/" + *call->callId() + "/invite";
    // The same crowd as in the video test: 8 in the call or ringing, and two more make 10. There
    // this gave callFull with no request; here the request has to go out.
    CallRecord crowded;
    crowded.id = *call->callId();
    auto entry = [](const QString& id, const char* status) {
        CallParticipant participant;
        participant.userId = id;
        participant.status = QString::fromLatin1(status);
        participant.invitedAt = QDateTime::currentDateTimeUtc();
        return participant;
    };
    crowded.participants.append(entry(aliceId, "JOINED"));
    for (int i = 1; i < 6; ++i)
        crowded.participants.append(entry(QStringLiteral("in-%1").arg(i), "JOINED"));
    crowded.participants.append(entry("ringing-1", "INVITED"));
    crowded.participants.append(entry("ringing-2", "INVITED"));
    clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()));
    call->applyCallRecord(crowded);
    runTask(call->inviteParticipants({summaryOf(bobId), summaryOf(carolId)}), 20s);
    EXPECT_NE(call->inviteErrorKey(), "callFull");
    EXPECT_EQ(admin.requestsTo(scope, invitePath).size(), 1) << "sent";

    // The answer is held for half a second so that the first invitation is still running when the
    // second is tried.
    hold("POST", invitePath, 500);
    // The lambda captures nothing and takes its data as parameters by value. Those are copied into
    // the coroutine and live as long as it does, while captures would be gone with the temporary
    // lambda at the first suspension.
    start([](std::shared_ptr<GroupCall> call, QList<UserSummary> users) -> QCoro::Task<void> {
        co_await call->inviteParticipants(users);
    }(call, {summaryOf(carolId)}));
    EXPECT_TRUE(call->inviting());
    // Dropped and not queued: it returns false at once. After the first has finished the count is
    // 2, one request from the part above and one from here.
    EXPECT_FALSE(runTask(call->inviteParticipants({summaryOf(bobId)})));
    ASSERT_TRUE(waitFor([&] { return !call->inviting(); }));
    settle();
    EXPECT_EQ(admin.requestsTo(scope, invitePath).size(), 2) << "one request for the two invitations";
    clock.setWallNow(0us);
    call->leave();
}

// Two clients in one call: Alice's video call rings Bob, Bob joins it and
// Alice's room receives his microphone; then both leave.
TEST_F(GroupCallTest, TwoClientsMeetInTheRoom)
{
    CallEventLog& aliceEvents = connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    auto a = groupCall(*aliceSide, "VIDEO", QStringList{bobId});
    runTask(a->start(true), 30s);
    ASSERT_EQ(a->status(), S::ringing) << a->errorKey().value_or("").toStdString();
    EXPECT_FALSE(a->cameraOn()) << "a video call starts with the camera off";
    ASSERT_TRUE(waitFor([&] { return bobEvents.count("call:incoming") == 1; }));
    // The id is taken from Bob's own event, the way his client learns of the call, and then
    // compared with Alice's.
    const QString callId = bobEvents.of("call:incoming")[0].value("call").toObject().value("id").toString();
    EXPECT_EQ(callId, a->callId());

    auto b = groupCall(*bobSide, "VIDEO");
    runTask(b->join(callId, false, false), 30s);
    EXPECT_EQ(b->status(), S::ongoing) << b->errorKey().value_or("").toStdString();
    EXPECT_TRUE(bobSide->sfu->isConnected());
    EXPECT_EQ(b->participants().size(), 2);
    // Media is not there as soon as Bob has joined; his track still has to be published and
    // subscribed, hence the longer wait.
    EXPECT_TRUE(waitFor([&] { return a->remoteMediaSeen(); }, 20s)) << "Alice's room subscribed Bob's microphone";
    EXPECT_FALSE(a->mutedIdentities().contains(bobId));
    EXPECT_EQ(aliceEvents.count("call:participant-joined"), 1);

    b->leave();
    ASSERT_TRUE(waitFor([&] { return leaves(callId) == 1; }));
    a->leave();
    // Both clients get the end, Bob too, although he had left before: the server tells everyone
    // who belonged to the call.
    ASSERT_TRUE(waitFor([&] { return aliceEvents.count("call:ended") == 1 && bobEvents.count("call:ended") == 1; }));
    EXPECT_EQ(aliceEvents.of("call:ended")[0].value("status"), "ENDED");
    EXPECT_EQ(serverCall(callId).value("status"), "ENDED");
    EXPECT_TRUE(waitFor([&] { return !aliceSide->sfu->isConnected() && !bobSide->sfu->isConnected(); }));
}

// The group slot over live calls: a second session leaves the first call on
// the server before it takes the slot, and the in-call flag stays on; an end
// with skipLeave tells the server nothing.
TEST_F(GroupCallTest, ASecondSessionLeavesTheFirstCallAndSkipLeaveSendsNone)
{
    registerGroupCallSlot();
    // The flag is shared by the whole process, so it is put to a known value before the listener
    // starts to collect.
    inCallNotifier().setValue(false);
    QList<bool> flags;
    const int listener = inCallNotifier().addListener([&flags](const bool& on) { flags << on; });
    connect(*alice);
    const QString otherGroup =
        world
            .addConversation(QJsonObject{
                {"type", "GROUP"}, {"name", "Other"}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}})
            .id;
    auto firstCall = groupCall(*aliceSide, "AUDIO");
    runTask(firstCall->start(true), 30s);
    ASSERT_TRUE(settled(*firstCall));
    const QString firstId = firstCall->callId().value_or(QString());
    ASSERT_FALSE(firstId.isEmpty());
    // The session is made around a call that already runs, so the slot holds something that has to
    // be left on the server.
    auto first = ActiveGroupCallSession::create("AUDIO", groupId, GroupConversation(), firstCall);

    auto secondCall = groupCall(*aliceSide, "AUDIO", std::nullopt, otherGroup);
    // Creating the second session is what ends the first. The first is disposed by the time create
    // returns; its leave follows in the background and is awaited.
    auto second = ActiveGroupCallSession::create("AUDIO", otherGroup, GroupConversation(), secondCall);
    EXPECT_TRUE(first->disposed());
    EXPECT_EQ(activeGroupCallSession(), second);
    EXPECT_TRUE(waitFor([&] { return leaves(firstId) == 1; })) << "the first call was left on the server";
    // Freeing the slot and taking it again must not pass through false in between, or listeners
    // would take the user for free for a moment.
    EXPECT_FALSE(flags.contains(false)) << "the in-call flag never dropped";

    runTask(secondCall->start(true), 30s);
    ASSERT_TRUE(settled(*secondCall));
    const QString secondId = secondCall->callId().value_or(QString());
    runTask(second->end(true));
    // The absence of a request can be judged only after a leave would have had time to arrive.
    settle();
    EXPECT_TRUE(second->disposed());
    EXPECT_EQ(leaves(secondId), 0) << "skipLeave tells the server nothing";
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    // The listener refers to a local list, so it must be gone before the test returns. The hooks
    // are put back to empty for the same reason: they are shared, and later tests should not find
    // the group slot registered.
    inCallNotifier().removeListener(listener);
    callSlotHooks() = CallSlotHooks();
}

}  // namespace
}  // namespace quillo::testing
