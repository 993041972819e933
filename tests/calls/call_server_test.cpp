// One-to-one calls between two real clients on the reference server, over
// the sealed transport: who hears of each step of a call's life, the busy
// rule, the ring time-out, and the relay of the signalling.

#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/calls/calls_server_fixture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

constexpr std::chrono::seconds kEvent{10};

class CallServerTest : public CallsServerTest {
protected:
    QString ring(std::shared_ptr<CallRepository> calls, const QString& conversation)
    {
        return runTask(calls->createCall(conversation, "AUDIO"), std::chrono::seconds(20)).call.id;
    }
    // Lets a dropped event arrive if it were relayed after all.
    void pause(int ms)
    {
        waitUntil([] { return false; }, std::chrono::milliseconds(ms));
    }
};

TEST_F(CallServerTest, ACreateRingsThePeerAndASecondCreateAnswersTheRunningCall)
{
    CallEventLog& aliceEvents = connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    const CallJoinResponse created = runTask(aliceCalls->createCall(conversationId, "VIDEO"));
    ASSERT_TRUE(waitUntil([&] { return bobEvents.count("call:incoming") == 1; }, kEvent));
    const QJsonObject incoming = bobEvents.of("call:incoming")[0].value("call").toObject();
    EXPECT_EQ(incoming.value("id").toString(), created.call.id);
    EXPECT_EQ(incoming.value("initiatorId").toString(), aliceId);
    EXPECT_EQ(findPeerUserId(created.call.participants, aliceId), bobId);
    EXPECT_EQ(aliceEvents.count("call:incoming"), 0);

    std::optional<int> status;
    QString runningId;
    try {
        runTask(bobCalls->createCall(conversationId, "AUDIO"));
    } catch (const HttpError& error) {
        status = error.statusCode();
        runningId = error.data().toObject().value("callId").toString();
    }
    EXPECT_EQ(status, 409);
    EXPECT_EQ(runningId, created.call.id);
}

TEST_F(CallServerTest, ABusyPeerHearsTheCallAndTheCallerGetsBusy)
{
    const QString carolId = world.addUsers({"Carol"}).value(0);
    const QString carolChat =
        world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{carolId, bobId}}}).id;
    ChatClient& carol = addClient(carolId);
    CallEventLog& bobEvents = connect(*bob);
    CallEventLog& carolEvents = connect(carol);
    ring(aliceCalls, conversationId);
    const QString busyCall = ring(callsOf(carol), carolChat);
    ASSERT_TRUE(waitUntil([&] { return carolEvents.count("call:ended") == 1; }, kEvent));
    EXPECT_EQ(carolEvents.of("call:ended")[0],
              (QJsonObject{{"callId", busyCall}, {"status", "REJECTED"}, {"reason", "BUSY"}}));
    ASSERT_TRUE(waitUntil([&] { return bobEvents.count("call:incoming") == 2; }, kEvent))
        << "the busy peer still hears of the call";
    EXPECT_EQ(bobEvents.of("call:incoming")[1].value("call").toObject().value("id").toString(), busyCall);
}

TEST_F(CallServerTest, ADeclineReachesEverySocketOfBothUsers)
{
    CallEventLog& aliceEvents = connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    CallEventLog& bobsOtherDevice = connect(addClient(bobId));
    const QString callId = ring(aliceCalls, conversationId);
    runTask(bobCalls->rejectCall(callId));
    const QJsonObject ended{{"callId", callId}, {"status", "REJECTED"}, {"reason", "DECLINED"}};
    const QJsonObject rejected{{"callId", callId}, {"userId", bobId}, {"reason", "DECLINED"}};
    for (CallEventLog* events : {&aliceEvents, &bobEvents, &bobsOtherDevice}) {
        ASSERT_TRUE(waitUntil([&] { return events->count("call:ended") == 1; }, kEvent));
        EXPECT_EQ(events->of("call:ended")[0], ended);
        EXPECT_EQ(events->of("call:participant-rejected").value(0), rejected);
    }
    EXPECT_EQ(bobsOtherDevice.count("call:incoming"), 1);
}

TEST_F(CallServerTest, AJoinBeforeTheRingTimeOutAndTwoConnectedReports)
{
    CallEventLog& aliceEvents = connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    const QString callId = ring(aliceCalls, conversationId);
    setRingTimeout(callId, 300);
    const CallJoinResponse joined = runTask(bobCalls->joinCall(callId));
    EXPECT_EQ(joined.call.id, callId);
    ASSERT_TRUE(waitUntil([&] { return aliceEvents.count("call:participant-joined") == 1; }, kEvent));
    EXPECT_EQ(aliceEvents.of("call:participant-joined")[0], (QJsonObject{{"callId", callId}, {"userId", bobId}}));

    const CallConnectedEvent first = runTask(aliceCalls->markConnected(callId));
    const CallConnectedEvent second = runTask(bobCalls->markConnected(callId));
    ASSERT_TRUE(first.connectedAt && second.connectedAt && second.serverTime);
    EXPECT_EQ(*first.connectedAt, *second.connectedAt) << "connectedAt is set once";
    EXPECT_EQ(first.callId, callId);
    pause(600);
    EXPECT_EQ(runTask(aliceCalls->getCall(callId)).status, "ONGOING");
    for (CallEventLog* events : {&aliceEvents, &bobEvents}) {
        EXPECT_EQ(events->count("call:ended"), 0) << "no MISSED after the join";
        ASSERT_EQ(events->count("call:connected"), 1);
        EXPECT_EQ(CallConnectedEvent::fromJson(events->of("call:connected")[0]).connectedAt, first.connectedAt);
    }

    runTask(bobCalls->leave(callId, 3));
    ASSERT_TRUE(waitUntil([&] { return aliceEvents.count("call:ended") == 1; }, kEvent));
    EXPECT_EQ(aliceEvents.of("call:ended")[0].value("status").toString(), "ENDED");
    EXPECT_EQ(aliceEvents.of("call:ended")[0].value("durationSec").toInt(-1), 0) << "the server's own duration";
}

TEST_F(CallServerTest, SignalsGoOnlyBetweenTheParticipantsWithTheServersSender)
{
    const QString carolId = world.addUsers({"Carol"}).value(0);
    ChatClient& carol = addClient(carolId);
    CallEventLog& aliceEvents = connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    CallEventLog& carolEvents = connect(carol);
    const QString callId = ring(aliceCalls, conversationId);
    const QJsonObject sdp{{"type", "offer"}, {"sdp", "v=0"}};
    alice->socket->emitOrQueue(
        "call:offer", QJsonObject{{"callId", callId}, {"targetUserId", bobId}, {"sdp", sdp}, {"fromUserId", "x"}});
    alice->socket->emitOrQueue("call:offer", QJsonObject{{"callId", callId}, {"targetUserId", carolId}, {"sdp", sdp}});
    carol.socket->emitOrQueue("call:offer", QJsonObject{{"callId", callId}, {"targetUserId", bobId}, {"sdp", sdp}});
    bob->socket->emitOrQueue("call:media-state",
                             QJsonObject{{"callId", callId}, {"targetUserId", aliceId}, {"audioEnabled", false}});
    ASSERT_TRUE(waitUntil([&] { return bobEvents.count("call:offer") >= 1; }, kEvent));
    ASSERT_TRUE(waitUntil([&] { return aliceEvents.count("call:media-state") == 1; }, kEvent));
    pause(300);
    ASSERT_EQ(bobEvents.count("call:offer"), 1) << "the offer from a non-participant is dropped";
    EXPECT_EQ(bobEvents.of("call:offer")[0],
              (QJsonObject{{"callId", callId}, {"targetUserId", bobId}, {"sdp", sdp}, {"fromUserId", aliceId}}));
    EXPECT_EQ(aliceEvents.of("call:media-state")[0].value("fromUserId").toString(), bobId);
    EXPECT_EQ(carolEvents.count("call:offer"), 0) << "an offer to a non-participant is dropped";
}

TEST_F(CallServerTest, ALeaveWhileRingingCancelsAndAnUnansweredCallIsMissed)
{
    struct Case {
        const char* name;
        bool leave;  // else the ring times out
        const char* status;
    };
    for (const Case c :
         {Case{"leave while ringing", true, "CANCELLED"}, Case{"shortened ring time-out", false, "MISSED"}}) {
        SCOPED_TRACE(c.name);
        logs.clear();
        CallEventLog aliceEvents(*alice->socket);
        CallEventLog bobEvents(*bob->socket);
        if (!alice->socket->isConnected())
            connect(*alice);
        if (!bob->socket->isConnected())
            connect(*bob);
        const QString callId = ring(aliceCalls, addDirectConversation());
        if (c.leave)
            runTask(aliceCalls->leave(callId));
        else
            setRingTimeout(callId, 100);
        for (CallEventLog* events : {&aliceEvents, &bobEvents}) {
            ASSERT_TRUE(waitUntil([&] { return events->count("call:ended") == 1; }, kEvent));
            EXPECT_EQ(events->of("call:ended")[0].value("callId").toString(), callId);
            EXPECT_EQ(events->of("call:ended")[0].value("status").toString(), c.status);
        }
        EXPECT_TRUE(isClosedCallStatus(runTask(bobCalls->getCall(callId))));
    }
}

}  // namespace
}  // namespace quillo::testing
