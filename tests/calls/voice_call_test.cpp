// The one-to-one call session between two real clients on the reference
// server, over the sealed transport: the start and its refusals, the 409
// paths, ringing and its time-out, the server's end events, the duration on
// the server's clock, the ICE and network rules, the join's wait for the
// socket, the one leave, the controls and what a disposal leaves behind.
// The media is the scripted stack; every timer runs on the manual clock.

#include "lib/calls/voice_call.h"

#include "lib/transport/socket/socket_service.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = VoiceCallStatus;
using namespace std::chrono_literals;

// Every status a session went through, in order.
struct StatusTrail {
    explicit StatusTrail(VoiceCall& call)
    {
        // The trail's own QObject is the context, so the connection ends with the trail even if
        // the session lives on in the fixture's list.
        QObject::connect(&call, &VoiceCall::changed, &context, [this, &call] {
            if (seen.isEmpty() || seen.back() != call.status())
                seen.append(call.status());
        });
    }
    QObject context;
    QList<VoiceCallStatus> seen;
};

// What one client's socket received of "call:answer" and "call:media-state".
struct SignalLog {
    // Listens from construction on, so it has to be made before the step whose events a test
    // counts; earlier ones are not recovered.
    explicit SignalLog(SocketService& socket)
    {
        socket.listen(&SocketService::callAnswerStream, &context,
                      [this](const QJsonObject& payload) { answers.append(payload); });
        socket.listen(&SocketService::callMediaStateStream, &context,
                      [this](const QJsonObject& payload) { mediaStates.append(payload); });
    }
    QObject context;
    QList<QJsonObject> answers;
    QList<QJsonObject> mediaStates;
};

// Base of the session tests. Bob mostly acts through his repository alone, without a session, so
// Alice's session can be led through its states by single server calls.
class VoiceCallSessionTest : public VoiceCallTest {
protected:
    // Alice's outgoing call, ringing.
    std::shared_ptr<VoiceCall> ringing(const QString& type = "AUDIO")
    {
        auto call = session(*aliceSide, type);
        start(call->startCall());
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function returning void.
        // After a failure the session is still returned, and the caller's own checks run on it.
        EXPECT_TRUE(waitFor([&] { return call->status() == S::ringing; })) << toString(call->status()).toStdString();
        return call;
    }
    // Alice's call, joined by Bob over REST, then connected on the server.
    std::shared_ptr<VoiceCall> ongoing()
    {
        auto call = ringing();
        // Waiting for connecting between the two requests keeps the order fixed: the session has
        // seen the join before the connected event can arrive.
        runTask(bobCalls->joinCall(*call->callId()));
        EXPECT_TRUE(waitFor([&] { return call->status() == S::connecting; }));
        runTask(bobCalls->markConnected(*call->callId()));
        EXPECT_TRUE(waitFor([&] { return call->status() == S::ongoing; }));
        return call;
    }
    // Frees the conversation for the next case. A call left running on the server would answer the
    // following create with 409.
    void endOnServer(const QString& callId)
    {
        try {
            runTask(bobCalls->leave(callId));
        } catch (const std::exception&) {
            // Already closed for Bob.
        }
    }
};

// The requests are counted on the server's side, so a refusal that still let the create through
// would show as 1 instead of 0.
TEST_F(VoiceCallSessionTest, StartsThatAreRefusedSendNoRequest)
{
    connect(*alice);
    struct Case {
        const char* name;
        QString conversation;
        QString type;
        // Empty where the camera plays no part; the permission checks at the end of the loop are
        // then skipped too.
        std::optional<PermissionStatus> cameraAnswer;
        QString errorKey;
    };
    const Case cases[] = {
        {"no conversation", "", "AUDIO", std::nullopt, "callStartFailed"},
        {"camera refused", conversationId, "VIDEO", PermissionStatus::Restricted, "cameraPermissionRequired"},
        {"camera refused for good", conversationId, "VIDEO", PermissionStatus::PermanentlyDenied,
         "cameraPermissionPermanentlyDenied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        watchRequests("POST", "/api/calls");
        // A new backend per case starts its read and request counters at zero, so the count of one
        // camera request is not raised by the case before.
        auto platform = std::make_shared<ScriptedPermissionBackend>();
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        if (c.cameraAnswer) {
            // The first read says denied, so the service goes on to ask; the later read and the
            // request both give the case's answer.
            platform->scriptReads(Permission::Camera, {PermissionStatus::Denied, *c.cameraAnswer});
            platform->setRequestAnswer(Permission::Camera, *c.cameraAnswer);
        }
        aliceSide->platform = platform;
        // Replaced on the side before session() is called, because the session receives the
        // service that the side holds then.
        aliceSide->permissions = std::make_shared<PermissionService>(platform);
        auto call = session(*aliceSide, c.type, c.conversation);
        StatusTrail trail(*call);
        runTask(call->startCall());
        EXPECT_EQ(call->status(), S::failed);
        EXPECT_EQ(call->errorKey(), c.errorKey);
        EXPECT_EQ(watchedRequests(), 0);
        if (c.cameraAnswer) {
            EXPECT_EQ(trail.seen, (QList<S>{S::requestingPermission, S::failed}));
            EXPECT_GE(platform->readCount(Permission::Microphone), 1) << "the microphone is asked first";
            EXPECT_EQ(platform->requestCount(Permission::Camera), 1);
        }
    }
}

// The first part follows the 409 into the running call, the loop then tries two conflicts that
// must not be followed. The server's join count ties them together: it is 1 after the first part
// and still 1 at the end.
TEST_F(VoiceCallSessionTest, ACreateAnswered409JoinsTheRunningCallOfTheSameTypeOnly)
{
    connect(*alice);
    connect(*bob);
    const QString running = runTask(bobCalls->createCall(conversationId, "AUDIO")).call.id;

    auto joined = session(*aliceSide, "AUDIO");
    runTask(joined->startCall());
    EXPECT_EQ(joined->status(), S::connecting);
    // Alice pressed call, but the call is Bob's, so she becomes the callee: the peer already
    // counts as joined and no ring time-out runs.
    EXPECT_FALSE(joined->isCaller());
    EXPECT_TRUE(joined->peerJoined());
    EXPECT_EQ(joined->callId(), running);
    EXPECT_EQ(joined->peerUserId(), bobId);
    EXPECT_EQ(joins(running), 1);
    EXPECT_FALSE(joined->noAnswerTimerRunning());
    EXPECT_EQ(joined->apiError().value_or(ApiError()).statusCode(), 409) << "the create's error is kept";

    struct Case {
        const char* name;
        QString type;
        bool withoutId;
        QString errorKey;
    };
    const Case cases[] = {
        {"another type", "VIDEO", false, "callTypeConflict"},
        {"no call id", "AUDIO", true, "callStartFailed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the server's reply with a 409 that names no call. The type matches here, so the
        // missing id is the one reason for the failure.
        if (c.withoutId)
            hold("POST", "/api/calls", 0, 409, QJsonObject{{"code", "CALL_IN_PROGRESS"}});
        auto call = session(*aliceSide, c.type);
        runTask(call->startCall());
        EXPECT_EQ(call->status(), S::failed);
        EXPECT_EQ(call->errorKey(), c.errorKey);
        // A refused conflict must not leave the running call's id behind, or the disposal could
        // leave a call this session never joined.
        EXPECT_EQ(call->callId(), std::nullopt);
    }
    EXPECT_EQ(joins(running), 1) << "no other path joined";
}

// Tells two similar cases apart: a call the session itself created although the answer was lost,
// where it stays caller and rings, and a call the same user began elsewhere, which it joins.
TEST_F(VoiceCallSessionTest, ACreateWhoseAnswerWasLostRingsAsItsCallerAndAnOwnCallElsewhereIsJoined)
{
    connect(*alice);
    CallEventLog& bobEvents = connect(*bob);
    // The first create is handled, its answer held past the receive time-out.
    alice->http->setTimeouts(std::chrono::seconds(15), std::chrono::seconds(15), std::chrono::seconds(1));
    admin.addRule(scope, QJsonObject{{"method", "POST"}, {"path", "/api/calls"}, {"holdAnswerMs", 2500}});
    LogCapture log;
    watchRequests("POST", "/api/calls");
    auto call = session(*aliceSide);
    start(call->startCall());
    // Failed also ends the wait, so a wrong outcome is reported at once with its error key and not
    // as a time-out.
    ASSERT_TRUE(waitFor([&] { return call->status() == S::ringing || call->status() == S::failed; }));
    EXPECT_EQ(call->status(), S::ringing) << call->errorKey().value_or("").toStdString();
    EXPECT_TRUE(call->isCaller());
    EXPECT_TRUE(log.contains("[VoiceCall] createCall timed out, retrying once"));
    EXPECT_EQ(watchedRequests(), 2) << "the create and its retry";
    ASSERT_TRUE(call->callId());
    EXPECT_EQ(call->peerUserId(), bobId);
    EXPECT_TRUE(call->noAnswerTimerRunning());
    // The retry found the session's own call, so it rings on as the caller and sends no join.
    EXPECT_EQ(joins(*call->callId()), 0);
    EXPECT_EQ(bobEvents.count("call:incoming"), 1) << "one call on the server";
    const QString first = *call->callId();
    call->dispose();
    ASSERT_TRUE(waitFor([&] { return leaves(first).size() == 1; }));
    settle();

    // The same user's call from another device: joined, not called twice.
    alice->http->setTimeouts(std::chrono::seconds(15), std::chrono::seconds(15), std::chrono::seconds(15));
    // Created through the repository, so no session knows of it; to the next session it looks like
    // a call begun on another device.
    const QString elsewhere = runTask(aliceCalls->createCall(conversationId, "AUDIO")).call.id;
    auto second = session(*aliceSide);
    runTask(second->startCall());
    EXPECT_FALSE(second->isCaller());
    EXPECT_EQ(second->callId(), elsewhere);
    EXPECT_EQ(joins(elsewhere), 1);
    EXPECT_NE(second->status(), S::ringing);
}

// Joining and capture overlap: the gate holds user media open while Bob joins, and opening it
// afterwards lets the set-up finish in a call that is already connecting.
TEST_F(VoiceCallSessionTest, ThePeerJoiningDuringTheCallersSetUpSkipsRinging)
{
    connect(*alice);
    connect(*bob);
    // Must be in place before the start; capture then stays pending until the gate is completed.
    aliceSide->backend->userMediaGate = std::make_shared<Completer<void>>();
    auto call = session(*aliceSide);
    StatusTrail trail(*call);
    start(call->startCall());
    // Two conditions, because Bob needs the call's id to join and the overlap exists only once
    // capture has begun.
    ASSERT_TRUE(waitFor([&] { return aliceSide->backend->userMediaCalls == 1 && call->callId(); }));
    runTask(bobCalls->joinCall(*call->callId()));
    ASSERT_TRUE(waitFor([&] { return call->status() == S::connecting; }));
    aliceSide->backend->userMediaGate->complete();
    ASSERT_TRUE(waitFor([&] { return call->mediaReady(); }));
    // The set-up's last steps get to run before the checks; a late switch to ringing, a timer or a
    // tone would appear after mediaReady().
    settle();
    EXPECT_EQ(call->status(), S::connecting);
    EXPECT_FALSE(trail.seen.contains(S::ringing));
    EXPECT_FALSE(call->noAnswerTimerRunning());
    EXPECT_FALSE(aliceSide->tone->isPlaying());
    EXPECT_EQ(call->peerUserId(), bobId);
}

TEST_F(VoiceCallSessionTest, RingingFor45SecondsEndsAsNoAnswerAndLeavesOnlyAtDisposal)
{
    connect(*alice);
    connect(*bob);
    auto call = ringing();
    const QString callId = *call->callId();
    EXPECT_TRUE(aliceSide->tone->isPlaying()) << "the caller hears the waiting tone";
    advance(3s);
    EXPECT_EQ(call->ringSeconds(), 3);
    // 3 + 41 = 44 s, the last full second of ringing; the next second reaches the limit of 45.
    advance(41s);
    EXPECT_EQ(call->status(), S::ringing);
    advance(1s);
    EXPECT_EQ(call->status(), S::ended);
    EXPECT_EQ(call->errorKey(), "callNoAnswer");
    EXPECT_EQ(aliceSide->tone->unavailablePlayers(), 1);
    EXPECT_EQ(call->ringSeconds(), 0);
    // The session has ended itself but still owes the server a leave. The hang-up must not send
    // it, so the one leave is left to the disposal below.
    runTask(call->hangUp());
    settle();
    EXPECT_TRUE(leaves(callId).isEmpty()) << "the hang-up finds the call ended";
    EXPECT_FALSE(aliceSide->tone->isPlaying());
    call->dispose();
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));
    EXPECT_EQ(leaves(callId)[0], QJsonValue(QJsonObject())) << "no duration";
}

// Each row ends a ringing call in another way, by a server action or by an event raised on Alice's
// socket, and then checks status, error, tone and the absence of a leave.
TEST_F(VoiceCallSessionTest, TheServersEndEventsFollowTheTable)
{
    connect(*alice);
    connect(*bob);
    struct Case {
        const char* name;
        // Ends Alice's ringing call; empty: the server's own time-out.
        std::function<void(VoiceCall&)> end;
        VoiceCallStatus status;
        std::optional<QString> errorKey;
    };
    // Makes a row's action from a payload. The call id is filled in only when the action runs,
    // because the call does not exist yet when the table is built; the lambda is mutable to insert
    // it into its own copy.
    const auto emitEnded = [this](QJsonObject payload) {
        return [this, payload](VoiceCall& call) mutable {
            payload.insert("callId", *call.callId());
            emit alice->socket->callEndedStream(payload);
        };
    };
    const Case cases[] = {
        {"missed", [this](VoiceCall& call) { setRingTimeout(*call.callId(), 200); }, S::ended, std::nullopt},
        {"declined", [this](VoiceCall& call) { runTask(bobCalls->rejectCall(*call.callId())); }, S::ended,
         "callRejected"},
        {"busy in lower case", emitEnded(QJsonObject{{"status", "ENDED"}, {"reason", "busy"}}), S::ended, "callBusy"},
        {"failed and busy", emitEnded(QJsonObject{{"status", "FAILED"}, {"reason", "BUSY"}}), S::failed,
         "callConnectionFailed"},
        {"only the nested call's id and status",
         [this](VoiceCall& call) {
             // The first event ends another call and must be passed over. The second has no callId
             // at the top, so id and status have to be taken from the nested call.
             emit alice->socket->callEndedStream(QJsonObject{{"callId", "another-call"}, {"status", "ENDED"}});
             emit alice->socket->callEndedStream(
                 QJsonObject{{"call", QJsonObject{{"id", *call.callId()}, {"status", "MISSED"}}}});
         },
         S::ended, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = ringing();
        const QString callId = *call->callId();
        // Counted from the value before the end, so the check asks for exactly one more player.
        const int tones = aliceSide->tone->unavailablePlayers();
        c.end(*call);
        ASSERT_TRUE(waitFor([&] { return call->status() == c.status; })) << toString(call->status()).toStdString();
        // The status decides before the reason: FAILED with BUSY gives callConnectionFailed, while
        // ENDED with busy, in either case of letters, gives callBusy.
        EXPECT_EQ(call->errorKey(), c.errorKey);
        EXPECT_EQ(aliceSide->tone->unavailablePlayers(), tones + 1) << "the unavailable tone, once";
        EXPECT_TRUE(call->endedRemotely());
        EXPECT_TRUE(call->cleanedUp());
        call->dispose();
        settle();
        EXPECT_TRUE(leaves(callId).isEmpty()) << "no leave for a call the server ended";
        // Rows that only raise an event leave the call running on the server, and the next row's
        // create would meet it.
        endOnServer(callId);
        // The tone's players finish by themselves; the next row starts when none is left.
        EXPECT_TRUE(waitFor([&] { return aliceSide->tone->unavailablePlayers() == 0; }));
    }
}

// The duration is worked out from the server's connectedAt and serverTime, so an error of this
// machine's clock cancels out.
TEST_F(VoiceCallSessionTest, TheConnectedTimeFollowsTheServersClockAndOtherCallsAreIgnored)
{
    connect(*alice);
    connect(*bob);
    // This machine's clock runs 10 minutes ahead of the server's.
    clock.setWallNow(std::chrono::milliseconds(QDateTime::currentMSecsSinceEpoch()) + 10min);
    auto call = ringing();
    const QString callId = *call->callId();
    runTask(bobCalls->joinCall(callId));
    ASSERT_TRUE(waitFor([&] { return call->status() == S::connecting; }));
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    // Two events that must change nothing: one names another call, the other has the right id but
    // lacks the server time the duration is reckoned from.
    const QJsonObject others[] = {
        {{"callId", "another-call"}, {"connectedAt", now}, {"serverTime", now}},
        {{"callId", callId}, {"connectedAt", now}},
    };
    for (const QJsonObject& payload : others)
        emit alice->socket->callConnectedStream(payload);
    EXPECT_EQ(call->status(), S::connecting);
    EXPECT_EQ(call->connectedAt(), std::nullopt);

    runTask(bobCalls->markConnected(callId));
    ASSERT_TRUE(waitFor([&] { return call->status() == S::ongoing; }));
    EXPECT_TRUE(call->connectedSignalPending());
    // Setting the server's connected time against a local clock 10 minutes ahead would give 600 s.
    EXPECT_EQ(call->durationSeconds(), 0) << "not 600";
    // 3.3 s of call count as 3: the seconds are cut, not rounded, and the leave below carries the
    // same number.
    advance(3300ms);
    EXPECT_EQ(call->durationSeconds(), 3);

    // Hang-up and disposal together leave once, with the whole seconds.
    start(call->hangUp());
    // Disposed while the hang-up is still under way; both lead to a leave, and one request must
    // come of it.
    call->dispose();
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));
    settle();
    EXPECT_EQ(leaves(callId).size(), 1);
    EXPECT_EQ(leaves(callId)[0], QJsonValue(QJsonObject{{"durationSec", 3}}));
    EXPECT_EQ(call->status(), S::ended);
}

// Raises ICE states by hand on the scripted peer. The caller fails at the third failure without a
// connection in between, the callee after 15 s in the failed state, and 5 s of disconnection make
// the caller restart.
TEST_F(VoiceCallSessionTest, IceStatesDecideFailureAndRestarts)
{
    connect(*alice);
    connect(*bob);
    using I = IceConnectionState;
    struct Case {
        const char* name;
        bool caller;
        QList<I> states;
        // Time to pass after the last state. With 0 ms, advance() does nothing, so the result must
        // follow from the states alone.
        std::chrono::milliseconds wait;
        VoiceCallStatus status;
        bool restartLogged;
    };
    const Case cases[] = {
        {"caller, third failure", true, {I::Failed, I::Failed, I::Failed}, 0ms, S::failed, false},
        {"caller, a connection between",
         true,
         {I::Failed, I::Failed, I::Connected, I::Failed, I::Failed},
         0ms,
         S::ringing,
         false},
        {"callee failed for 15 s", false, {I::Failed}, 15s, S::failed, false},
        {"callee recovers", false, {I::Failed, I::Checking}, 15s, S::connecting, false},
        {"caller recovers within 5 s", true, {I::Disconnected, I::Connected}, 5s, S::ringing, false},
        {"caller disconnected for 5 s", true, {I::Disconnected}, 5s, S::ringing, true},
    };
    // A connection resets the caller's count: failed, failed, connected, failed, failed makes 2
    // and again 2, never 3, and the call rings on. Bob does not join in the caller rows, so a call
    // that survives stays in ringing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        std::shared_ptr<VoiceCall> call;
        if (c.caller) {
            call = ringing();
        } else {
            const QString callId = runTask(aliceCalls->createCall(conversationId, "AUDIO")).call.id;
            call = session(*bobSide);
            start(call->joinExistingCall(callId));
            // Without finished media there is no peer yet on which a state could be raised.
            ASSERT_TRUE(waitFor([&] { return call->mediaReady(); }));
        }
        CallSide& side = c.caller ? *aliceSide : *bobSide;
        // Raised one after the other without moving the clock, so a recovery such as disconnected,
        // connected falls well within the 5 s.
        for (I state : c.states)
            side.peer()->raiseIceState(state);
        advance(c.wait);
        EXPECT_EQ(call->status(), c.status) << toString(call->status()).toStdString();
        if (c.status == S::failed) {
            EXPECT_EQ(call->errorKey(), "callConnectionFailed");
        }
        // Checked in every row, so a restart begun where none belongs is noticed as well as a
        // missing one.
        EXPECT_EQ(log.contains("[VoiceCall] ICE still disconnected after 5s, initiating restart"), c.restartLogged);
        const QString callId = *call->callId();
        call->dispose();
        settle();
        endOnServer(callId);
    }
}

// The same kinds of report are given to a ringing and to an ongoing call. In the ongoing one a
// change acts after 1 s, and the call counts as reconnecting until ICE is connected again.
TEST_F(VoiceCallSessionTest, ANetworkChangeOnlyTouchesAnOngoingCall)
{
    CallEventLog& events = connect(*alice);
    connect(*bob);
    using K = ConnectionKind;
    auto call = ringing();
    ScriptedConnectivity& network = *aliceSide->connectivity;
    // The second report would be a change in an ongoing call; here the full second passes and
    // nothing happens.
    network.report({K::Wifi});
    network.report({K::Mobile});
    advance(1s);
    EXPECT_FALSE(call->reconnecting());
    EXPECT_EQ(call->quality(), CallConnectionQuality::excellent);
    call->dispose();
    // Until the next call has an id, its session takes every call's events.
    ASSERT_TRUE(waitFor([&] { return events.count("call:ended") == 1; }));

    call = ongoing();
    // The earlier session was told Mobile last, but the baseline belongs to the session, so Wifi
    // is no change for this one.
    network.report({K::Wifi});
    advance(2s);
    EXPECT_FALSE(call->reconnecting()) << "the first report is the baseline";
    network.report({K::Wifi});
    // An empty list means no network at all. It does not count as a change, as there is nothing to
    // reconnect over.
    network.report({});
    advance(2s);
    EXPECT_FALSE(call->reconnecting()) << "the same kinds, or none, change nothing";
    network.report({K::Ethernet});
    // 900 ms are not enough and the next 100 complete the second, which pins the delay from both
    // sides.
    advance(900ms);
    EXPECT_FALSE(call->reconnecting());
    advance(100ms);
    EXPECT_TRUE(call->reconnecting());
    EXPECT_EQ(call->quality(), CallConnectionQuality::reconnecting);
    // Checking is only an attempt, so the call stays in reconnecting; Completed is a connection
    // and clears it.
    aliceSide->peer()->raiseIceState(IceConnectionState::Checking);
    EXPECT_EQ(call->quality(), CallConnectionQuality::reconnecting);
    aliceSide->peer()->raiseIceState(IceConnectionState::Completed);
    EXPECT_FALSE(call->reconnecting());
    EXPECT_EQ(call->quality(), CallConnectionQuality::excellent);
}

// Bob's socket is left unconnected in the first part, so the join goes out only when its wait of 8
// s is over. In the second part he is connected and the type is wrong.
TEST_F(VoiceCallSessionTest, AJoinWaitsForTheSocketAndUndoesAJoinOfAnotherType)
{
    connect(*alice);
    const QString callId = runTask(aliceCalls->createCall(conversationId, "AUDIO")).call.id;
    auto call = session(*bobSide);
    start(call->joinExistingCall(callId));
    // The pending timer shows that the wait has begun. Moving the clock before that would use up
    // time the wait never sees.
    ASSERT_TRUE(waitFor([&] { return call->status() == S::connecting && clock.pendingCount() > 0; }));
    // 7.9 s leave the join unsent; the 100 ms below complete the 8 s.
    advance(7900ms);
    EXPECT_EQ(joins(callId), 0) << "the join waits for the socket";
    LogCapture log;
    advance(100ms);
    ASSERT_TRUE(waitFor([&] { return joins(callId) == 1; }));
    ASSERT_TRUE(waitFor([&] { return call->mediaReady(); }));
    advance(100ms);
    EXPECT_FALSE(log.startingWith("[VoiceCall] socket not connected before join: ").isEmpty());
    EXPECT_EQ(call->peerUserId(), aliceId) << "the initiator";
    call->dispose();
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));

    connect(*bob);
    const QString video = runTask(aliceCalls->createCall(conversationId, "VIDEO")).call.id;
    auto other = session(*bobSide, "AUDIO");
    // The type is known only from the join's answer, so by then Bob is in the call on the server
    // and has to be taken out again.
    runTask(other->joinExistingCall(video));
    EXPECT_EQ(other->status(), S::failed);
    EXPECT_EQ(other->errorKey(), "callTypeConflict");
    other->dispose();
    settle();
    // The leave that undid the join is the one counted; the disposal must see that it was already
    // sent.
    EXPECT_EQ(leaves(video).size(), 1) << "one leave, not a second at disposal";
    endOnServer(video);
}

// The same capture error is met twice, and the error key depends on the server: a call that failed
// there reports the connection, one that still runs reports the start.
TEST_F(VoiceCallSessionTest, AJoinWhoseSetUpFailsAsksTheServerWhy)
{
    connect(*alice);
    connect(*bob);
    // Stays set for both passes, so the set-up fails in the same way and the server's state is the
    // only difference.
    bobSide->backend->userMediaError = "no capture device";
    for (const bool failedOnServer : {false, true}) {
        SCOPED_TRACE(failedOnServer ? "the call failed on the server" : "the call runs on");
        const QString callId = runTask(aliceCalls->createCall(conversationId, "AUDIO")).call.id;
        if (failedOnServer)
            admin.call("POST", "/__admin/calls/" + callId + "/fail");
        LogCapture log;
        auto call = session(*bobSide);
        runTask(call->joinExistingCall(callId));
        EXPECT_EQ(call->status(), S::failed);
        EXPECT_EQ(call->errorKey(), failedOnServer ? "callConnectionFailed" : "callStartFailed");
        EXPECT_EQ(log.startingWith("[VoiceCall] joinExistingCall ERROR: ").size(), 1);
        call->dispose();
        settle();
        endOnServer(callId);
    }
}

// Two ends that the session did not bring about by hanging up. In both, hang-up and disposal
// follow, and neither may send a leave.
TEST_F(VoiceCallSessionTest, TheLeaveIsSentOnceAndNotForCallsEndedElsewhere)
{
    connect(*alice);
    connect(*bob);
    // Hang-up after the server's end.
    auto ended = ringing();
    const QString first = *ended->callId();
    runTask(bobCalls->joinCall(first));
    // With Bob joined and gone again the server ends the call, so Alice's session learns of it by
    // event before she hangs up.
    runTask(bobCalls->leave(first));
    ASSERT_TRUE(waitFor([&] { return ended->status() == S::ended; }));
    runTask(ended->hangUp());
    ended->dispose();
    settle();
    EXPECT_EQ(leaves(first).size(), 1) << "only Bob's";

    // A call declined from the incoming path.
    const QString second = runTask(aliceCalls->createCall(conversationId, "AUDIO")).call.id;
    auto declined = session(*bobSide);
    start(declined->joinExistingCall(second));
    ASSERT_TRUE(waitFor([&] { return declined->mediaReady(); }));
    advance(100ms);
    // Marks the call as declined elsewhere. Without the mark, the hang-up and the disposal below
    // would leave a call that was never accepted.
    declined->markRejected();
    runTask(declined->hangUp());
    declined->dispose();
    settle();
    EXPECT_TRUE(leaves(second).isEmpty());
    endOnServer(second);
}

// The pending offer is looked for twice, after the set-up and after the join. The first look must
// take the offer away, or the peer would get two answers.
TEST_F(VoiceCallSessionTest, AnOfferBufferedDuringTheCalleesSetUpIsAnsweredOnce)
{
    connect(*alice);
    connect(*bob);
    SignalLog aliceSignals(*alice->socket);
    const QString callId = runTask(aliceCalls->createCall(conversationId, "AUDIO")).call.id;
    bobSide->backend->userMediaGate = std::make_shared<Completer<void>>();
    LogCapture log;
    auto call = session(*bobSide);
    start(call->joinExistingCall(callId));
    // Capture has begun and is held by the gate, so the offer put in next arrives in the middle of
    // the set-up.
    ASSERT_TRUE(waitFor([&] { return bobSide->backend->userMediaCalls == 1; }));
    // The ICE lines are there to be searched for in the log afterwards; the description must not
    // reach it.
    const SdpMap offer{{"type", "offer"}, {"sdp", "v=0\r\na=ice-ufrag:secret\r\na=ice-pwd:hidden\r\n"}};
    bobSide->media->bufferOffer(offer);
    bobSide->backend->userMediaGate->complete();
    ASSERT_TRUE(waitFor([&] { return aliceSignals.answers.size() == 1; }));
    // Lets the join's own later drain run, so that a second answer would have its chance to go
    // out.
    advance(200ms);
    settle();
    // Real time for the network: an extra answer would need a moment to reach Alice, so its
    // absence is watched for 300 ms.
    EXPECT_TRUE(waitUntil([&] { return aliceSignals.answers.size() > 1; }, 300ms) == false);
    EXPECT_EQ(aliceSignals.answers[0].value("callId").toString(), callId);
    EXPECT_EQ(aliceSignals.answers[0].value("sdp").toObject().value("type").toString(), "answer");
    EXPECT_EQ(log.startingWith("[VoiceCall] _drainPendingOffer: hasPendingOffer=").size(), 2)
        << "the set-up's drain and the join's";
    EXPECT_EQ(log.startingWith("[VoiceCall] _drainPendingOffer: emitting answer").size(), 1);
    const QStringList answers = log.startingWith("[VoiceCall] _drainPendingOffer: answer=");
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers[0].contains("ice-ufrag")) << "the description is not logged";
    EXPECT_TRUE(answers[0].contains("answer"));
}

// The first session never starts. Its toggles and hang-up have no call to act on, and the exact
// count of two events further down shows that they sent nothing.
TEST_F(VoiceCallSessionTest, MuteIsSentInOrderAndAFailedUnmuteStaysMuted)
{
    connect(*alice);
    connect(*bob);
    SignalLog bobSignals(*bob->socket);
    auto call = session(*aliceSide);
    runTask(call->toggleMute(true));
    runTask(call->toggleMute(false));
    runTask(call->hangUp());
    call->dispose();
    settle();
    call = ongoing();
    // Both are started without waiting for the first. The events must still come in the order of
    // the calls, or Bob would be left with the wrong state.
    start(call->toggleMute(true));
    start(call->toggleMute(false));
    ASSERT_TRUE(waitFor([&] { return bobSignals.mediaStates.size() == 2; }));
    EXPECT_EQ(bobSignals.mediaStates[0].value("audioEnabled"), QJsonValue(false));
    EXPECT_EQ(bobSignals.mediaStates[1].value("audioEnabled"), QJsonValue(true));
    EXPECT_EQ(bobSignals.mediaStates[0].value("callId").toString(), *call->callId());

    // The call has to be muted first, so that the refused unmute has a state to fall back to.
    runTask(call->toggleMute(true));
    *aliceSide->backend->refuseUnmute = true;
    runTask(call->toggleMute(false));
    EXPECT_TRUE(call->muted());
    EXPECT_EQ(call->transientErrorKey(), "unmuteFailed");

    // An audio interruption mutes the call and gives the microphone back.
    *aliceSide->backend->refuseUnmute = false;
    runTask(call->toggleMute(false));
    // The call is unmuted at this point. The interruption mutes it, and its end restores what was
    // there before.
    aliceSide->audio->interrupted().setValue(true);
    ASSERT_TRUE(waitFor([&] { return call->muted(); }));
    aliceSide->audio->interrupted().setValue(false);
    ASSERT_TRUE(waitFor([&] { return !call->muted(); }));

    EXPECT_FALSE(call->speakerOn());
    call->toggleSpeaker();
    EXPECT_TRUE(call->speakerOn());
    // The switch must reach the media layer too, not just the session's own flag.
    EXPECT_TRUE(aliceSide->media->streams().speakerOn());
}

// Bob joins by request alone and listens on his socket, so the camera's state can be sent to a
// peer while the media stays scripted.
TEST_F(VoiceCallSessionTest, TheCameraSwitchesOfAVideoCall)
{
    connect(*alice);
    connect(*bob);
    SignalLog bobSignals(*bob->socket);
    auto call = ringing("VIDEO");
    EXPECT_TRUE(call->cameraEnabled());
    runTask(bobCalls->joinCall(*call->callId()));
    // The state event needs a known peer; toggling before this could send nothing.
    ASSERT_TRUE(waitFor([&] { return call->peerUserId() == bobId; }));
    runTask(call->switchCamera());
    EXPECT_FALSE(call->frontCamera());
    runTask(call->toggleCamera(false));
    EXPECT_FALSE(call->cameraEnabled());
    ASSERT_TRUE(waitFor([&] { return bobSignals.mediaStates.size() == 1; }));
    EXPECT_EQ(bobSignals.mediaStates[0].value("videoEnabled"), QJsonValue(false));
    EXPECT_FALSE(bobSignals.mediaStates[0].contains("audioEnabled"));
    // The call returns without effect: the flag keeps the value set by the switch above.
    runTask(call->switchCamera());
    EXPECT_FALSE(call->frontCamera()) << "no switch with the camera off";

    // The permission is withdrawn while the camera is off, so turning it on again has to ask anew
    // and fails. The call goes on, and the error is a passing one.
    aliceSide->platform->setStatus(Permission::Camera, PermissionStatus::PermanentlyDenied);
    runTask(call->toggleCamera(true));
    EXPECT_FALSE(call->cameraEnabled());
    EXPECT_EQ(call->transientErrorKey(), "cameraPermissionRequired");
    // The busy flag must also be cleared on the failed path, or later camera actions would stay
    // blocked.
    EXPECT_FALSE(call->cameraSwitching());

    // A voice call has no camera to switch.
    auto voice = session(*aliceSide, "AUDIO", conversationId);
    runTask(voice->toggleCamera(true));
    EXPECT_FALSE(voice->cameraEnabled());
    EXPECT_EQ(voice->transientErrorKey(), std::nullopt);
}

// Three disposals at different moments: while ringing, while the create is unanswered, and while
// capture is pending with a newer session on the same media service.
TEST_F(VoiceCallSessionTest, ADisposedSessionStaysQuietAndReleasesOnlyItsOwn)
{
    connect(*alice);
    connect(*bob);
    // After disposal: no status, timer, tone or notification.
    auto call = ringing();
    const QString callId = *call->callId();
    int changes = 0;
    // Connected after the call rings, so the counter takes in nothing but what comes from the
    // disposal onwards.
    QObject::connect(call.get(), &VoiceCall::changed, [&] { ++changes; });
    call->dispose();
    emit alice->socket->callEndedStream(QJsonObject{{"callId", callId}, {"status", "MISSED"}});
    // Longer than the 45 s of ringing, so a time-out still running would fire and change the
    // status.
    advance(50s);
    settle();
    EXPECT_EQ(call->status(), S::ringing);
    EXPECT_EQ(changes, 0);
    EXPECT_FALSE(call->noAnswerTimerRunning());
    EXPECT_FALSE(aliceSide->tone->isPlaying());
    EXPECT_EQ(aliceSide->tone->unavailablePlayers(), 0);
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));

    // Disposed while its create is on the way: the new call is left.
    hold("POST", "/api/calls", 400);
    auto creating = session(*aliceSide);
    start(creating->startCall());
    // Full subscription shows that the start is under way, while the held create keeps the call's
    // id from arriving.
    ASSERT_TRUE(waitFor([&] { return creating->socketSubscriptions() == VoiceCall::kListenerCount; }));
    creating->dispose();
    // The session is gone before it learns the id, so the leave cannot be looked up by call. Any
    // leave that is not for the first call is the one sought.
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonValue& request : admin.requests(scope)) {
            const QString path = request.toObject().value("path").toString();
            if (path.endsWith("/leave") && !path.contains(callId))
                return true;
        }
        return false;
    }));
    EXPECT_EQ(creating->callId(), std::nullopt);

    // Disposed while user media runs, and a newer session sets up meanwhile.
    ScriptedWebRtcBackend& backend = *aliceSide->backend;
    // Earlier sessions have used the same backend, so calls, streams and peers are counted from
    // here.
    const int before = backend.userMediaCalls;
    const std::size_t peersBefore = backend.peers.size();
    backend.userMediaGate = std::make_shared<Completer<void>>();
    auto stale = session(*aliceSide);
    start(stale->startCall());
    ASSERT_TRUE(waitFor([&] { return backend.userMediaCalls == before + 1; }));
    ASSERT_TRUE(stale->callId());
    const QString staleId = *stale->callId();
    // The leave goes out at once, although the capture begun by this session is still held.
    stale->dispose();
    ASSERT_TRUE(waitFor([&] { return leaves(staleId).size() == 1; }));
    auto newer = session(*aliceSide);
    start(newer->startCall());
    ASSERT_TRUE(waitFor([&] { return backend.userMediaCalls == before + 2; }));
    // Both sessions wait on this one gate, so the stale set-up and the new one go on together,
    // which is the overlap under test.
    backend.userMediaGate->complete();
    ASSERT_TRUE(waitFor([&] { return newer->status() == S::ringing; }));
    settle();
    ASSERT_EQ(backend.streams.size(), std::size_t(before + 2));
    // Streams are numbered as they were made: with 2 captures before, index 2 is the stale
    // session's and index 3 the newer one's.
    const MediaStreamPtr staleStream = backend.streams[before];
    const MediaStreamPtr newerStream = backend.streams[before + 1];
    EXPECT_TRUE(staleStream->disposed()) << "the stale set-up's capture is released";
    EXPECT_FALSE(newerStream->disposed());
    // The stale session gives back its own stream only; releasing whatever the service holds would
    // cut off the newer call.
    EXPECT_EQ(aliceSide->media->localStream(), newerStream);
    ASSERT_NE(aliceSide->peer(), nullptr);
    EXPECT_FALSE(aliceSide->peer()->closed);
    EXPECT_EQ(backend.peers.size(), peersBefore + 1) << "the stale set-up made no connection";
    EXPECT_EQ(leaves(staleId).size(), 1);
}

}  // namespace
}  // namespace quillo::testing
