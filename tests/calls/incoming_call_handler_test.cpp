// The incoming-call pipeline of Bob's client against the reference server
// on the sealed transport, Alice (and Carol) calling him with real call
// sessions over the scripted WebRTC stack: the rules on calls delivered to
// the socket entry, the seen and ended bounds, the busy rule, the native
// entries over fake channel sides, and live calls that ring, end and are
// declined. Timers run on the manual clock; routes on a test router.

#include "lib/app/app_lifecycle.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/native_call_entries.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/models/chat_session_records.h"
#include "lib/screens/chats/incoming_call/incoming_call_screen.h"
#include "tests/calls/incoming_call_test_support.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using namespace std::chrono_literals;
using S = VoiceCallStatus;

class IncomingCallHandlerTest : public VoiceCallTest {
protected:
    void SetUp() override
    {
        VoiceCallTest::SetUp();
        clock.setWallNow(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()));
        router.go(QStringLiteral("/chats"), QVariant());
        setRouterHooks(&router);
        IncomingCallDependencies deps;
        deps.socket = bob->socket;
        deps.calls = bobCalls;
        deps.store = bob->store;
        deps.callUi = bobSide->callUi;
        deps.callService = bobSide->callService;
        deps.ringtone = std::make_shared<CallRingtone>();
        deps.voipPush = std::make_shared<VoipPushListener>();
        deps.clock = bobSide->clock;
        deps.lifecycle = &lifecycle;
        handler = std::make_unique<IncomingCallHandler>(std::move(deps));
    }
    void TearDown() override
    {
        setActiveCallSession(nullptr);
        router.go(QStringLiteral("/chats"), QVariant());
        settle();
        handler.reset();
        settle();
        setRouterHooks(nullptr);
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
        VoiceCallTest::TearDown();
    }
    IncomingCallPresenter& presenter() { return handler->presenter(); }
    void deliver(const QJsonObject& payload) { runTask(handler->onSocketIncoming(payload)); }
    // Bob's handler running, his socket connected.
    void startBob()
    {
        connect(*bob);
        runTask(handler->start(), 20s);
    }
    QString isoAgo(std::chrono::milliseconds age) const
    {
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(clock.wallNow()).count();
        return QDateTime::fromMSecsSinceEpoch(now - age.count(), Qt::UTC).toString(Qt::ISODateWithMs);
    }
    QJsonObject entry(const QString& userId, const char* status, std::optional<std::chrono::milliseconds> invited) const
    {
        QJsonObject participant{{"userId", userId}, {"status", status}};
        if (invited)
            participant.insert("invitedAt", isoAgo(*invited));
        return participant;
    }
    QJsonObject crafted(const QString& id, const char* status, const char* mode, const QJsonArray& participants,
                        std::optional<std::chrono::milliseconds> created = std::nullopt) const
    {
        QJsonObject call{{"id", id},
                         {"conversationId", conversationId},
                         {"initiatorId", aliceId},
                         {"type", "AUDIO"},
                         {"mode", mode},
                         {"status", status},
                         {"participants", participants}};
        if (created)
            call.insert("createdAt", isoAgo(*created));
        return QJsonObject{{"call", call}};
    }
    // Alice's call to Bob, ringing. A new session takes every call's end
    // until it has an id, so the end of her earlier call comes first.
    std::shared_ptr<VoiceCall> aliceCalls()
    {
        if (aliceLog && !sessions.empty() && sessions.back()->callId()) {
            const QString earlier = *sessions.back()->callId();
            EXPECT_TRUE(waitFor([&] {
                for (const QJsonObject& ended : aliceLog->of("call:ended")) {
                    if (ended.value("callId").toString() == earlier)
                        return true;
                }
                return false;
            })) << "the end of the earlier call";
        }
        auto call = session(*aliceSide);
        start(call->startCall());
        EXPECT_TRUE(waitFor([&] { return call->status() == S::ringing; }))
            << toString(call->status()).toStdString() << " " << call->errorKey().value_or("-").toStdString();
        return call;
    }
    int requests(const QString& method, const QString& path)
    {
        int count = 0;
        for (const QJsonValue& request : admin.requestsTo(scope, path))
            count += request.toObject().value("method").toString() == method ? 1 : 0;
        return count;
    }
    void pause(int ms)
    {
        waitUntil([] { return false; }, std::chrono::milliseconds(ms));
    }

    TestRouter router;
    ScriptedLifecycleSource lifecycle;
    CallEventLog* aliceLog = nullptr;
    RecordingNativeSide callKit{kCallKitChannel};
    std::unique_ptr<IncomingCallHandler> handler;
    LogCapture log;
};

// ---------------------------------------------------------------- the rules

TEST_F(IncomingCallHandlerTest, WhetherADeliveredCallRingsFollowsTheTable)
{
    struct Case {
        const char* name;
        QJsonObject payload;
        bool rings;
    };
    const std::optional<std::chrono::milliseconds> none;
    const QList<Case> cases = {
        {"RINGING, my INVITED entry 44 s old",
         crafted("r1", "RINGING", "P2P", {entry(aliceId, "JOINED", none), entry(bobId, "INVITED", 44s)}), true},
        {"RINGING, my INVITED entry 46 s old", crafted("r2", "RINGING", "P2P", {entry(bobId, "INVITED", 46s)}, 1s),
         false},
        {"RINGING without my INVITED entry, no createdAt", crafted("r3", "RINGING", "P2P", {}), true},
        {"RINGING without my INVITED entry, createdAt 30 s old",
         crafted("r4", "RINGING", "P2P", {entry(bobId, "JOINED", 100s)}, 30s), true},
        {"RINGING without my INVITED entry, createdAt 50 s old", crafted("r5", "RINGING", "P2P", {}, 50s), false},
        {"ONGOING group call, my entry INVITED 10 s ago",
         crafted("g1", "ONGOING", "SFU", {entry(bobId, "INVITED", 10s)}, 200s), true},
        {"ONGOING group call, my entry JOINED", crafted("g2", "ONGOING", "SFU", {entry(bobId, "JOINED", 10s)}, 5s),
         false},
        {"ENDED", crafted("e1", "ENDED", "P2P", {entry(bobId, "INVITED", 1s)}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.payload.value("call").toObject().value("id").toString();
        deliver(c.payload);
        pause(30);
        EXPECT_EQ(presenter().isPresenting(id), c.rings);
        EXPECT_EQ(handler->seenCallIds().contains(id), c.rings);
        EXPECT_EQ(handler->endedCallIds().contains(id), !c.rings);
        if (c.rings) {
            EXPECT_EQ(handler->sourceByCallId().value(id), "socket:incoming");
        }
        EXPECT_EQ(callKit.count("endCall:" + id), c.rings || id == "e1" ? 0 : 1) << "a call that stopped ringing";
        presenter().dismiss(false);
    }
    EXPECT_TRUE(log.contains("[IncomingTrace] socket incoming callId=g1 mode=SFU status=ONGOING"));
}

TEST_F(IncomingCallHandlerTest, OwnCallsRepeatsAndGroupReinvitationsAreSkippedOrRingAgain)
{
    deliver(crafted("own", "RINGING", "P2P", {}));
    QJsonObject own = crafted("own", "RINGING", "P2P", {});
    QJsonObject ownCall = own.value("call").toObject();
    ownCall.insert("initiatorId", bobId);
    deliver(QJsonObject{{"call", ownCall}, {}});
    presenter().dismiss(false);
    const QJsonObject mine{{"call", QJsonObject{{"id", "own2"}, {"initiatorId", bobId}, {"status", "RINGING"}}}};
    deliver(mine);
    EXPECT_TRUE(log.contains("[IncomingTrace] skip own call callId=own2"));
    EXPECT_FALSE(presenter().isShowing());

    const QJsonObject twice = crafted("t1", "RINGING", "P2P", {entry(bobId, "INVITED", 1s)});
    deliver(twice);
    deliver(twice);
    EXPECT_TRUE(presenter().isPresenting("t1"));
    EXPECT_EQ(router.locations().count("/incoming-call"), 1) << "shown once";
    EXPECT_EQ(log.startingWith("[IncomingTrace] skip incoming callId=t1 phase=before user lookup showing=true "
                               "active=t1 seen=true source=socket:incoming ended=false")
                  .size(),
              1);
    presenter().dismiss(false);

    const QJsonObject first = crafted("g1", "ONGOING", "SFU", {entry(bobId, "INVITED", 10s)});
    deliver(first);
    ASSERT_TRUE(presenter().isPresenting("g1"));
    presenter().dismiss(false);
    deliver(first);
    EXPECT_FALSE(presenter().isShowing()) << "the same invitation is skipped";
    deliver(crafted("g1", "ONGOING", "SFU", {entry(bobId, "INVITED", 3s)}));
    EXPECT_TRUE(presenter().isPresenting("g1")) << "a later invitation rings again";
}

TEST_F(IncomingCallHandlerTest, ASeenCallRingsAgainAfterSignOutAndSignIn)
{
    startBob();
    EXPECT_EQ(handler->subscriptionCount(), 5);
    const QJsonObject call = crafted("s1", "RINGING", "P2P", {entry(bobId, "INVITED", 2s)});
    deliver(call);
    ASSERT_TRUE(presenter().isPresenting("s1"));
    runTask(handler->reset());
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_FALSE(handler->isStarted());
    EXPECT_EQ(handler->subscriptionCount(), 0);
    EXPECT_EQ(handler->seenCallIds().size(), 0);
    runTask(handler->start(), 20s);
    deliver(call);
    EXPECT_TRUE(presenter().isPresenting("s1"));
}

TEST_F(IncomingCallHandlerTest, TheSeenAndEndedIdsKeepAboutAHundredAndTheOldestGoesWithItsSourceAndTime)
{
    CallRecord call;
    call.participants.append(
        CallParticipant{std::nullopt, bobId, QStringLiteral("INVITED"), QDateTime::currentDateTimeUtc(), std::nullopt});
    for (int i = 1; i <= 101; ++i) {
        call.id = QStringLiteral("c%1").arg(i);
        handler->markSeen(call.id, "push-wake", call, bobId);
        handler->markEnded(call.id);
    }
    EXPECT_EQ(handler->seenCallIds().size(), 101);
    EXPECT_TRUE(handler->invitedAtByCallId().contains("c1"));
    call.id = "c102";
    handler->markSeen(call.id, "chat-list", call, bobId);
    handler->markEnded(call.id);
    EXPECT_EQ(handler->seenCallIds().size(), 101);
    EXPECT_FALSE(handler->seenCallIds().contains("c1")) << "the oldest leaves";
    EXPECT_FALSE(handler->sourceByCallId().contains("c1"));
    EXPECT_FALSE(handler->invitedAtByCallId().contains("c1"));
    EXPECT_TRUE(handler->seenCallIds().contains("c2"));
    EXPECT_EQ(handler->sourceByCallId().value("c102"), "chat-list");
    EXPECT_EQ(handler->endedCallIds().size(), 101);
    EXPECT_FALSE(handler->endedCallIds().contains("c1"));
    EXPECT_TRUE(log.contains("[IncomingTrace] seen callId=c102 source=chat-list showing=false active=null"));
}

TEST_F(IncomingCallHandlerTest, TheParticipantEventsShowAGroupInvitationAndARejectionOfMineEndsIt)
{
    const QJsonObject group = crafted("g1", "ONGOING", "SFU", {entry(bobId, "INVITED", 2s)}).value("call").toObject();
    runTask(
        handler->onParticipantInvited(QJsonObject{{"call", group}, {"callId", "g1"}, {"userIds", QJsonArray{"x"}}}));
    EXPECT_FALSE(presenter().isShowing()) << "an invitation of others";
    const QJsonObject direct = crafted("d1", "RINGING", "P2P", {entry(bobId, "INVITED", 2s)}).value("call").toObject();
    runTask(handler->onParticipantInvited(QJsonObject{{"call", direct}}));
    EXPECT_TRUE(log.contains("[IncomingTrace] invited ignored callId=d1 mode=P2P status=RINGING targeted=false"));
    runTask(handler->onParticipantInvited(QJsonObject{{"call", group}, {"user_ids", QJsonArray{bobId}}}));
    ASSERT_TRUE(presenter().isPresenting("g1"));
    EXPECT_EQ(handler->sourceByCallId().value("g1"), "socket:participant-invited");
    runTask(handler->onParticipantInvited(QJsonObject{{"call", group}, {"userIds", QJsonArray{bobId}}}));
    EXPECT_TRUE(log.contains("[IncomingTrace] invited ignored: already showing"));

    runTask(handler->onParticipantRejected(QJsonObject{{"callId", "g1"}, {"userId", aliceId}}));
    EXPECT_TRUE(presenter().isShowing()) << "another user's rejection";
    runTask(handler->onParticipantRejected(QJsonObject{{"id", "g1"}, {"userId", bobId}}));
    pause(30);
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_TRUE(handler->endedCallIds().contains("g1"));
    EXPECT_EQ(callKit.count("endCall:g1"), 1);

    const QJsonObject joined = crafted("g2", "ONGOING", "SFU", {entry(bobId, "INVITED", 2s)}).value("call").toObject();
    runTask(handler->onParticipantJoined(QJsonObject{{"call", joined}, {"userId", bobId}}));
    EXPECT_FALSE(presenter().isShowing()) << "my own join";
    runTask(handler->onParticipantJoined(QJsonObject{{"call", joined}, {"userId", aliceId}}));
    EXPECT_TRUE(presenter().isPresenting("g2"));
    EXPECT_EQ(handler->sourceByCallId().value("g2"), "socket:participant-joined");
}

TEST_F(IncomingCallHandlerTest, TheConversationListReopensARingingCallAndNotAnEndedOne)
{
    aliceLog = &connect(*alice);
    auto call = aliceCalls();
    const QString callId = *call->callId();
    EXPECT_TRUE(runTask(handler->reopenIncoming(callId), 20s));
    EXPECT_TRUE(presenter().isPresenting(callId));
    EXPECT_EQ(handler->sourceByCallId().value(callId), "chat-list");
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/incoming-call"}));
    EXPECT_TRUE(runTask(handler->reopenIncoming(callId), 20s)) << "presented again";
    EXPECT_EQ(router.locations().size(), 2);
    presenter().dismiss(false);
    runTask(call->hangUp());
    ASSERT_TRUE(waitFor([&] { return aliceLog->count("call:ended") == 1; }));
    EXPECT_FALSE(runTask(handler->reopenIncoming(callId), 20s));
    EXPECT_FALSE(runTask(handler->reopenIncoming("no-such-call"), 20s));
    EXPECT_TRUE(log.startingWith("[IncomingCallHandler] reopenIncoming(no-such-call) failed: ").size() == 1);
}

// ---------------------------------------------------------------- busy

TEST_F(IncomingCallHandlerTest, WithAOneToOneCallRunningAnotherCallIsDroppedAndNoRejectIsSent)
{
    const QString carolId = world.addUsers({"Carol"}).value(0);
    const QString carolChat =
        world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{carolId, bobId}}}).id;
    ChatClient& carol = addClient(carolId);
    aliceLog = &connect(*alice);
    // Bob's entry takes the server's delivery by hand: the server rejects a
    // busy call at once, and its end may reach the socket entry first.
    CallEventLog& bobEvents = connect(*bob);
    auto running = aliceCalls();
    const QString runningId = *running->callId();
    // The running call lives in this process's one slot.
    auto slot = ActiveCallSession::create(QStringLiteral("AUDIO"), bob->asPeer("Bob"), running);
    ASSERT_TRUE(isAnyCallActiveNow());

    const QString busyId = runTask(callsOf(carol)->createCall(carolChat, "AUDIO"), 20s).call.id;
    ASSERT_TRUE(waitFor([&] { return bobEvents.count("call:incoming") == 2; })) << "the busy peer hears of it";
    const QJsonObject delivered = bobEvents.of("call:incoming")[1];
    ASSERT_EQ(delivered.value("call").toObject().value("id").toString(), busyId);
    deliver(delivered);
    EXPECT_TRUE(log.contains("[IncomingCallHandler] busy, ignore " + busyId + " (BE auto-rejects)"));
    settle();
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_TRUE(handler->endedCallIds().contains(busyId));
    EXPECT_EQ(callKit.count("endCall:" + busyId), 1);
    pause(300);
    EXPECT_EQ(requests("POST", "/api/calls/" + busyId + "/reject"), 0) << "the server rejects it by itself";

    CallRecord same;
    same.id = runningId;
    const int lines = int(log.lines().size());
    handler->showUnlessBusy(same);
    EXPECT_EQ(log.lines().size(), lines) << "the running call's own event changes nothing";
    EXPECT_FALSE(handler->endedCallIds().contains(runningId));
    EXPECT_FALSE(presenter().isShowing());
    setActiveCallSession(nullptr);
    slot->dispose();
}

// ---------------------------------------------------------------- native entries

TEST_F(IncomingCallHandlerTest, APushWakeFetchesTheCallAndA404EndsItsCallUiWhileA500OnlyLogs)
{
    startBob();
    runTask(handler->handlePushWake("no-such-call"), 20s);
    settle();
    EXPECT_EQ(log.startingWith("[IncomingCallHandler] Push-wake fetch failed: ").size(), 1);
    EXPECT_EQ(callKit.count("endCall:no-such-call"), 1);

    aliceLog = &connect(*alice);
    auto call = aliceCalls();
    const QString callId = *call->callId();
    ASSERT_TRUE(waitFor([&] { return presenter().isPresenting(callId); }));
    presenter().dismiss(false);
    runTask(handler->reset());
    runTask(handler->start(), 20s);
    admin.respond(scope, "GET", "/api/calls/" + callId, 500);
    runTask(handler->handlePushWake(callId), 20s);
    settle();
    EXPECT_EQ(log.startingWith("[IncomingCallHandler] Push-wake fetch failed: ").size(), 2);
    EXPECT_EQ(callKit.count("endCall:" + callId), 0) << "a server failure only logs";

    runTask(handler->handlePushWake(callId), 20s);
    EXPECT_TRUE(presenter().isPresenting(callId));
    EXPECT_EQ(handler->sourceByCallId().value(callId), "push-wake");
    const int fetches = requests("GET", "/api/calls/" + callId);
    router.go(QStringLiteral("/chats"), QVariant());
    runTask(handler->handlePushWake(callId), 20s);
    EXPECT_EQ(requests("GET", "/api/calls/" + callId), fetches) << "the presented call is not fetched";
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/incoming-call"})) << "presented again";
}

TEST_F(IncomingCallHandlerTest, TheNativeActionsAnswerDeclineAndShowTheirCalls)
{
    aliceLog = &connect(*alice);
    RecordingNativeSide incoming(kIncomingChannel);
    auto pending = aliceCalls();
    const QString pendingId = *pending->callId();
    incoming.answer = QVariantMap{{"callId", pendingId}};
    startBob();
    ASSERT_TRUE(waitFor([&] { return handler->sourceByCallId().contains(pendingId); }));
    EXPECT_TRUE(incoming.calls.contains("consumePending"));
    EXPECT_EQ(handler->sourceByCallId().value(pendingId), "push-wake")
        << "a pending call without an action is shown; Bob's socket came after the call";
    ASSERT_TRUE(waitFor([&] { return presenter().isPresenting(pendingId); }));
    runTask(pending->hangUp());
    ASSERT_TRUE(waitFor([&] { return !presenter().isShowing(); }));

    const auto send = [](const char* method, const QString& callId) {
        const embedding::MethodChannel channel(QString::fromLatin1(kIncomingChannel));
        runTask(channel.invokeAppMethod(QString::fromLatin1(method), QVariantMap{{"callId", callId}}));
    };
    // A call the socket never showed here: the answer fetches it.
    auto call = aliceCalls();
    const QString callId = *call->callId();
    ASSERT_TRUE(waitFor([&] { return presenter().isPresenting(callId); }));
    presenter().dismiss(false);
    handler->clearAnsweredNatively(callId);
    send("answerIncoming", callId);
    ASSERT_TRUE(waitFor([&] { return handler->answeredCalls().size() == 1; }));
    EXPECT_EQ(handler->answeredCalls()[0].id, callId);
    EXPECT_EQ(handler->sourceByCallId().value(callId), "pending-accept");
    EXPECT_TRUE(handler->answeredNativelyCallIds().contains(callId));
    // The answer opens the call page, which joins the call.
    ASSERT_TRUE(waitFor([&] { return router.currentLocation() == "/call"; }));
    EXPECT_EQ(router.top().extra.value<CallStartArgs>().answeredCallId, std::optional<QString>(callId));
    router.pop(QVariant());

    handler->clearAnsweredNatively(callId);
    handler->setAnswerScript([](const CallRecord&) -> bool { throw std::runtime_error("no call page"); });
    send("answerIncoming", callId);
    ASSERT_TRUE(waitFor(
        [&] { return log.contains("[IncomingCallHandler] showFromPending(" + callId + ") failed: no call page"); }));
    EXPECT_FALSE(handler->answeredNativelyCallIds().contains(callId)) << "the native marks are cleared";
    EXPECT_FALSE(handler->seenCallIds().contains(callId));
    handler->setAnswerScript({});

    runTask(call->hangUp());
    ASSERT_TRUE(waitFor([&] { return handler->endedCallIds().contains(callId); }));
    handler->clearAnsweredNatively(callId);
    const int answers = int(handler->answeredCalls().size());
    send("answerIncoming", callId);
    settle();
    EXPECT_EQ(handler->answeredCalls().size(), answers) << "an ended call opens nothing";

    auto declined = aliceCalls();
    const QString declinedId = *declined->callId();
    ASSERT_TRUE(waitFor([&] { return presenter().isPresenting(declinedId); }));
    admin.respond(scope, "POST", "/api/calls/" + declinedId + "/reject", 500, QJsonValue(QJsonValue::Null), 2);
    send("declineIncoming", declinedId);
    ASSERT_TRUE(waitFor(
        [&] { return log.startingWith("[IncomingTrace] POST reject failed callId=" + declinedId).size() == 2; }));
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_EQ(router.locations(), QStringList{"/chats"});
    EXPECT_TRUE(log.contains("[IncomingTrace] reject requested callId=" + declinedId + " active=" + declinedId));
    EXPECT_TRUE(
        log.startingWith("[IncomingTrace] POST reject failed callId=" + declinedId + " attempt=0 error=").size() == 1);
    EXPECT_TRUE(
        log.startingWith("[IncomingTrace] POST reject failed callId=" + declinedId + " attempt=1 error=").size() == 1);
    EXPECT_EQ(callKit.count("endCall:" + declinedId), 0) << "the native side declined it itself";

    const embedding::MethodChannel voip(QString::fromLatin1(kVoipChannel));
    const int seen = int(log.startingWith("[IncomingTrace] seen").size());
    runTask(voip.invokeAppMethod(QStringLiteral("onVoipPush"), QVariantMap{{"callId", ""}}));
    settle();
    EXPECT_EQ(log.startingWith("[IncomingTrace] seen").size(), seen) << "a push without a call id does nothing";
}

TEST_F(IncomingCallHandlerTest, ANativeEndWaitsForTheCallsSessionAndOtherwiseRejectsTheCall)
{
    aliceLog = &connect(*alice);
    startBob();
    auto call = aliceCalls();
    const QString callId = *call->callId();
    ASSERT_TRUE(waitFor([&] { return presenter().isPresenting(callId); }));
    startDetached(handler->onNativeEnd(callId), "test", "native end");
    advance(1s);
    EXPECT_TRUE(presenter().isShowing()) << "still waiting for a session";
    auto slot = ActiveCallSession::create(QStringLiteral("AUDIO"), bob->asPeer("Bob"), call);
    advance(200ms);
    ASSERT_TRUE(waitFor([&] { return call->status() == S::ended; })) << "that session ends";
    ASSERT_TRUE(waitFor([&] { return !presenter().isShowing(); }));
    EXPECT_TRUE(handler->endedCallIds().contains(callId));
    EXPECT_EQ(requests("POST", "/api/calls/" + callId + "/reject"), 0);
    setActiveCallSession(nullptr);

    auto unclaimed = aliceCalls();
    const QString unclaimedId = *unclaimed->callId();
    ASSERT_TRUE(waitFor([&] { return presenter().isPresenting(unclaimedId); }));
    startDetached(handler->onNativeEnd(unclaimedId), "test", "native end");
    advance(2800ms);
    EXPECT_TRUE(presenter().isShowing());
    advance(200ms);
    ASSERT_TRUE(waitFor([&] { return log.contains("[IncomingTrace] POST reject success callId=" + unclaimedId); }));
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_EQ(requests("POST", "/api/calls/" + unclaimedId + "/reject"), 1);
    EXPECT_TRUE(log.contains("[IncomingTrace] native end requested callId=" + unclaimedId));
}

// ---------------------------------------------------------------- live

TEST_F(IncomingCallHandlerTest, BobsPresenterRingsForAlicesCallTakesItDownWhenSheHangsUpAndDeclinesTheNext)
{
    aliceLog = &connect(*alice);
    startBob();
    QElapsedTimer elapsed;
    elapsed.start();
    std::optional<qint64> eventAt;
    QObject context;
    bob->socket->listen(&SocketService::callIncomingStream, &context, [&](const QJsonObject&) {
        if (!eventAt)
            eventAt = elapsed.elapsed();
    });
    auto call = aliceCalls();
    const QString callId = *call->callId();
    ASSERT_TRUE(waitFor([&] { return router.currentLocation() == "/incoming-call"; }));
    const qint64 pushedAt = elapsed.elapsed();
    ASSERT_TRUE(eventAt);
    EXPECT_LT(pushedAt - *eventAt, 1000) << "the route within 1 s of the event";
    EXPECT_TRUE(presenter().isPresenting(callId));
    EXPECT_EQ(router.top().extra.value<IncomingCallArgs>().caller->id, aliceId);

    runTask(call->hangUp());
    ASSERT_TRUE(waitFor([&] { return !presenter().isShowing(); }));
    EXPECT_EQ(router.locations(), QStringList{"/chats"});
    EXPECT_TRUE(handler->endedCallIds().contains(callId));

    auto next = aliceCalls();
    const QString nextId = *next->callId();
    ASSERT_TRUE(waitFor([&] { return presenter().isPresenting(nextId); }));
    embedding::MethodCall reject;
    reject.method = QStringLiteral("onReject");
    reject.arguments = QVariantMap{{"callId", nextId}};
    bobSide->callUi->onMethodCall(reject);
    ASSERT_TRUE(waitFor([&] { return next->status() == S::ended; }));
    EXPECT_EQ(next->errorKey(), "callRejected");
    EXPECT_EQ(requests("POST", "/api/calls/" + nextId + "/reject"), 1);
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_EQ(router.locations(), QStringList{"/chats"});
}

TEST_F(IncomingCallHandlerTest, BobsIncomingPageShowsAlicesCallAndItsDeclineEndsHerCallWithOneReject)
{
    aliceLog = &connect(*alice);
    startBob();
    // The page's actions go to the handler the app registers.
    ServiceLocator::instance().registerSingleton<IncomingCallHandler>(
        std::shared_ptr<IncomingCallHandler>(std::shared_ptr<IncomingCallHandler>(), handler.get()));
    auto call = aliceCalls();
    const QString callId = *call->callId();
    ASSERT_TRUE(waitFor([&] { return router.currentLocation() == "/incoming-call"; }));
    IncomingCallScreen page(router.top().extra.value<IncomingCallArgs>());
    EXPECT_EQ(page.layout(), IncomingCallScreen::Layout::DirectVoice);
    EXPECT_EQ(page.titleText(), QStringLiteral("Voice call"));
    EXPECT_EQ(page.subtitleText(), QStringLiteral("Calling…"));
    EXPECT_EQ(page.args().caller->id, aliceId);

    page.declineButton()->circle()->click();
    page.declineButton()->circle()->click();
    page.acceptButton()->circle()->click();
    ASSERT_TRUE(waitFor([&] { return call->status() == S::ended; }));
    EXPECT_EQ(call->errorKey(), "callRejected");
    settle();
    EXPECT_EQ(requests("POST", "/api/calls/" + callId + "/reject"), 1);
    EXPECT_TRUE(page.viewModel().isBusy()) << "the buttons stay inert";
    EXPECT_TRUE(handler->answeredCalls().isEmpty());
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_EQ(router.locations(), QStringList{"/chats"});
    ServiceLocator::instance().unregister<IncomingCallHandler>();
}

}  // namespace
}  // namespace quillo::testing
