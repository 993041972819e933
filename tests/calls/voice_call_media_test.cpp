// Two real clients calling each other: each with its own session, socket and
// webrtcbin pipeline from test sources, the signalling through the reference
// server on the sealed transport, inside the test network namespace. The
// session timers run on the manual clock; the media runs in real time.

#include "lib/calls/media/gst_web_rtc_backend.h"
#include "lib/calls/voice_call.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/calls/media/media_pair.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = VoiceCallStatus;
using namespace std::chrono_literals;

// Records the statuses a session passes through. The signal also fires for other changes, so a
// repeat of the last status is dropped: ringing, ringing, connecting is kept as ringing,
// connecting. A status that returns after another one is recorded again.
struct StatusTrail {
    explicit StatusTrail(VoiceCall& call)
    {
        QObject::connect(&call, &VoiceCall::changed, &context, [this, &call] {
            if (seen.isEmpty() || seen.back() != call.status())
                seen.append(call.status());
        });
    }
    // Context of the connection: when the trail goes, the lambda that holds its address is
    // disconnected with it.
    QObject context;
    QList<VoiceCallStatus> seen;
};

// Runs the sessions over real pipelines. The base fixture supplies clients, clock and scripted
// permissions; here the media service of both sides is replaced, and callAndAccept() brings a call
// up to ongoing for the tests that need one.
class VoiceCallMediaTest : public VoiceCallTest {
protected:
    void SetUp() override
    {
        // Checked before anything is set up, so a run outside the test network stops with the
        // reason instead of a media time-out.
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        VoiceCallTest::SetUp();
        // An assertion that fails in the base SetUp only returns from there. Without this check
        // the loop below would dereference sides that were never made.
        if (HasFatalFailure())
            return;
        // The swap has to come before the first session(), because deps() hands over the media
        // pointer held at that moment. The side's CallAudio is kept, so session and media service
        // still share one.
        for (CallSide* side : {aliceSide.get(), bobSide.get()})
            side->media =
                std::make_shared<CallMediaService>(std::make_shared<GstWebRtcBackend>(testSources()), side->audio);
        aliceLog = &connect(*alice);
        bobLog = &connect(*bob);
    }

    void TearDown() override
    {
        // A callAndAccept() that failed half-way leaves its listener attached, and that listener
        // writes to this fixture; it goes before the clients do.
        incoming.reset();
        VoiceCallTest::TearDown();
    }

    // Alice calls Bob; Bob's test code joins from its own "call:incoming",
    // as the incoming-call path will.
    void callAndAccept(const QString& type, const std::function<void(const QString&)>& beforeJoin = {})
    {
        a = session(*aliceSide, type);
        b = session(*bobSide, type);
        // The trails are attached before either session starts, so the first status change is
        // already in them.
        aliceTrail = std::make_unique<StatusTrail>(*a);
        bobTrail = std::make_unique<StatusTrail>(*b);
        incoming = std::make_unique<QObject>();
        // A test may call this more than once. An id left from the previous call would satisfy the
        // wait below at once and Bob would join the wrong call.
        incomingId.clear();
        bob->socket->listen(&SocketService::callIncomingStream, incoming.get(), [this](const QJsonObject& payload) {
            incomingId = payload.value("call").toObject().value("id").toString();
        });
        // Started without waiting, since the test has to watch for two things that may come in
        // either order: Bob's event with the id and Alice's own ringing.
        start(a->startCall());
        // Bob accepts while Alice rings, as a person does.
        ASSERT_TRUE(waitFor([&] { return !incomingId.isEmpty() && a->status() == S::ringing; }));
        incoming.reset();
        // The hook runs when the id is known but no join has been sent, the one moment at which a
        // server rule for this call's join path can still be placed in time.
        if (beforeJoin)
            beforeJoin(incomingId);
        start(b->joinExistingCall(incomingId));
        // Connecting takes real time here, so the limit is 30 s rather than the 10 s of waitFor().
        ASSERT_TRUE(waitUntil([&] { return a->status() == S::ongoing && b->status() == S::ongoing; }, 30s))
            << toString(a->status()).toStdString() << " " << toString(b->status()).toStdString();
        // The first side's report waits its 1 s on the clock before it sees
        // the connected time the other side's report brought.
        advance(1s);
    }

    PeerConnectionController& media(CallSide& side) { return side.media->controller(); }

    // Both directions' decoded media rises within 2 s.
    bool flowingBothWays(bool video)
    {
        // The counters are read first and growth is measured from there, since they already hold
        // what came earlier in the call. From 100 frames, 106 is the first count that passes.
        const quint64 aFrames = media(*aliceSide).decodedFrames();
        const quint64 bFrames = media(*bobSide).decodedFrames();
        const quint64 aAudio = media(*aliceSide).audioBuffers();
        const quint64 bAudio = media(*bobSide).audioBuffers();
        return waitUntil(
            [&] {
                // An audio call has no frames to wait for, so video=false makes this part true and
                // leaves the decision to the audio buffers.
                const bool frames = !video || (media(*aliceSide).decodedFrames() > aFrames + 5 &&
                                               media(*bobSide).decodedFrames() > bFrames + 5);
                return frames && media(*aliceSide).audioBuffers() > aAudio + 5 &&
                       media(*bobSide).audioBuffers() > bAudio + 5;
            },
            2s);
    }

    // Not owned: connect() returns references to these logs, and the pointers are set in SetUp for
    // the tests to read.
    CallEventLog* aliceLog = nullptr;
    CallEventLog* bobLog = nullptr;
    std::shared_ptr<VoiceCall> a;
    std::shared_ptr<VoiceCall> b;
    std::unique_ptr<StatusTrail> aliceTrail;
    std::unique_ptr<StatusTrail> bobTrail;
    std::unique_ptr<QObject> incoming;
    QString incomingId;
};

// Follows one call from start to release, so the steps depend on each other: the mute and camera
// parts need flowing media, and the hang-up part needs the seconds gathered by then.
TEST_F(VoiceCallMediaTest, AVideoCallRingsIsAcceptedCarriesMediaBothWaysAndHangsUpOnce)
{
    callAndAccept("VIDEO");
    // The caller has its permissions before it rings. The callee is connecting from the start of
    // the join, asks for permission, and is then connecting again, which is why that status stands
    // twice in its trail.
    EXPECT_EQ(aliceTrail->seen, (QList<S>{S::requestingPermission, S::ringing, S::connecting, S::ongoing}));
    EXPECT_EQ(bobTrail->seen, (QList<S>{S::connecting, S::requestingPermission, S::connecting, S::ongoing}));
    ASSERT_TRUE(a->connectedAt().has_value());
    EXPECT_EQ(a->connectedAt(), b->connectedAt()) << "both on the server's one connected time";
    EXPECT_TRUE(flowingBothWays(true));
    EXPECT_EQ(aliceLog->count("call:offer"), 0) << "the caller receives no offer";
    EXPECT_EQ(bobLog->count("call:offer"), 1);

    advance(3s);
    // Both count whole seconds, so two sides a fraction apart can show 3 and 4 at the same moment;
    // a difference of one is allowed.
    EXPECT_LE(std::abs(a->durationSeconds() - b->durationSeconds()), 1);
    EXPECT_GE(a->durationSeconds(), 2);

    // Mute: Bob hears A's audio fall silent, then come back.
    runTask(a->toggleMute(true));
    ASSERT_TRUE(waitFor([&] { return bobLog->count("call:media-state") == 1; }));
    EXPECT_EQ(bobLog->of("call:media-state")[0].value("audioEnabled"), QJsonValue(false));
    EXPECT_FALSE(bobLog->of("call:media-state")[0].contains("videoEnabled")) << "one flag per event";
    // Silence is a level below -60 dB and the returned tone one above -30 dB. A level between the
    // two passes neither check, so a merely quieter signal is not taken for mute.
    EXPECT_TRUE(waitUntil([&] { return media(*bobSide).audioLevelDb() < -60.0; }, 5s))
        << media(*bobSide).audioLevelDb();
    runTask(a->toggleMute(false));
    EXPECT_TRUE(waitUntil([&] { return media(*bobSide).audioLevelDb() > -30.0; }, 5s))
        << media(*bobSide).audioLevelDb();

    // Camera: Bob's flag of A's video and its frames stop, then resume.
    runTask(a->toggleCamera(false));
    ASSERT_TRUE(waitFor([&] { return !b->remoteVideoEnabled(); }));
    // A condition that is never true makes a fixed real-time pause. Frames sent before the camera
    // went off get 500 ms to arrive, so they do not count against the limit taken next.
    waitUntil([] { return false; }, 500ms);
    const quint64 stopped = media(*bobSide).decodedFrames();
    waitUntil([] { return false; }, 700ms);
    // Two frames of tolerance cover stragglers. With 200 frames at the first reading, up to 202
    // still pass after another 700 ms.
    EXPECT_LE(media(*bobSide).decodedFrames(), stopped + 2) << "no new frames of A while its camera is off";
    runTask(a->toggleCamera(true));
    ASSERT_TRUE(waitFor([&] { return b->remoteVideoEnabled(); }));
    EXPECT_TRUE(flowingBothWays(true));

    // Hang-up: one leave with A's whole seconds; Bob ends from the server.
    const QString callId = *a->callId();
    // Read before the hang-up and without moving the clock in between, so the leave must carry
    // exactly this number.
    const qint64 duration = a->durationSeconds();
    runTask(a->hangUp());
    ASSERT_TRUE(waitFor([&] { return b->status() == S::ended; }));
    EXPECT_EQ(a->status(), S::ended);
    EXPECT_TRUE(b->endedRemotely());
    EXPECT_TRUE(b->finalDuration().has_value());
    // The request log on the server may lag behind the finished hang-up, hence a wait before the
    // body is read.
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));
    EXPECT_EQ(leaves(callId)[0].toObject().value("durationSec").toInteger(), duration);
    b->dispose();
    a->dispose();
    // Disposal returns before the media is torn down, so the release is waited for and the streams
    // are looked at afterwards.
    ASSERT_TRUE(waitFor([&] { return !aliceSide->media->isReady() && !bobSide->media->isReady(); }));
    EXPECT_EQ(aliceSide->media->localStream(), nullptr) << "the microphone is released";
    EXPECT_EQ(bobSide->media->localStream(), nullptr);
    // A missing request can only be checked after pending work has had its turn; a leave from
    // Bob's disposal would show up here.
    settle();
    EXPECT_EQ(leaves(callId).size(), 1) << "no leave from Bob";
}

// The loss is made on Alice's side by shutting her network gate. Detection and recovery run in
// real time, while the delay before the restart runs on the manual clock and needs advance().
TEST_F(VoiceCallMediaTest, AClosedNetworkIsRecoveredByTheCallersIceRestart)
{
    callAndAccept("VIDEO");
    ASSERT_TRUE(flowingBothWays(true));
    const qint64 before = a->durationSeconds();
    // Offers are counted from here, so the first offer of the set-up does not enter the checks:
    // with one before, the restart makes two and the network change three.
    const int offersBefore = bobLog->count("call:offer");

    media(*aliceSide).setNetworkGate(false);
    ASSERT_TRUE(waitUntil([&] { return a->quality() == CallConnectionQuality::reconnecting; }, 20s))
        << "the liveness watch reports the loss";
    EXPECT_EQ(aliceSide->media->iceConnectionState(), IceConnectionState::Disconnected);
    // The caller restarts after 5 s of lasting disconnection. The step comes after the wait for
    // the loss, because time moved earlier would not count for a timer not yet started.
    advance(5s);
    ASSERT_TRUE(waitFor([&] { return bobLog->count("call:offer") == offersBefore + 1; }));
    const QJsonObject restart = bobLog->of("call:offer").back();
    const QJsonObject first = bobLog->of("call:offer").front();
    // An ICE restart is recognised by a changed ufrag. Equal values would mean the second offer
    // only renegotiated over the broken path.
    EXPECT_NE(sdpAttribute(restart.value("sdp").toObject().toVariantMap(), "a=ice-ufrag:"),
              sdpAttribute(first.value("sdp").toObject().toVariantMap(), "a=ice-ufrag:"))
        << "new ICE credentials";
    // The gate opens after the restart offer was seen, so the recovery is the work of the new
    // offer and not of the old connection coming back.
    media(*aliceSide).setNetworkGate(true);
    ASSERT_TRUE(waitUntil(
        [&] { return a->quality() == CallConnectionQuality::excellent && a->iceConnected() && b->iceConnected(); },
        20s));
    EXPECT_TRUE(flowingBothWays(true));
    // A successful connection clears the count, so a later loss starts with the full number of
    // attempts again.
    EXPECT_EQ(a->iceRestartCount(), 0);
    EXPECT_EQ(a->status(), S::ongoing);
    EXPECT_EQ(b->status(), S::ongoing);
    EXPECT_GE(a->durationSeconds(), before) << "the duration goes on";

    // A change of the network kinds does the same through the caller alone.
    aliceSide->connectivity->report({ConnectionKind::Wifi});
    bobSide->connectivity->report({ConnectionKind::Wifi});
    advance(100ms);
    // The earlier Wifi reports set the baseline; this one differs from it and is the change. Both
    // sides see it, yet one new offer is expected, from the caller.
    aliceSide->connectivity->report({ConnectionKind::Mobile});
    bobSide->connectivity->report({ConnectionKind::Mobile});
    // A change of network is acted on after 1 s, so this step is what lets the restart go out.
    advance(1s);
    ASSERT_TRUE(waitFor([&] { return bobLog->count("call:offer") == offersBefore + 2; }));
    EXPECT_TRUE(waitUntil([&] { return a->quality() == CallConnectionQuality::excellent && b->iceConnected(); }, 20s));
    EXPECT_TRUE(flowingBothWays(true));
    EXPECT_EQ(aliceLog->count("call:offer"), 0) << "the callee never sends a restart offer";
}

// Bob answers twice by two routes: the first offer is buffered and drained once his media is
// ready, the second arrives in a running call and is answered directly. Afterwards forged events
// check that the peer's id is compared.
TEST_F(VoiceCallMediaTest, AnOfferBeforeTheCalleesSetUpWaitsAndEveryJoinOfThePeerSendsAnOffer)
{
    QList<QJsonObject> answers;
    // Declared after the list, so it is destroyed first and the listener is gone before the list
    // it appends to.
    QObject context;
    alice->socket->listen(&SocketService::callAnswerStream, &context,
                          [&](const QJsonObject& payload) { answers.append(payload); });
    LogCapture log;
    // The server takes Bob's join at once and answers it later: Alice's
    // offer reaches Bob before his media is set up.
    callAndAccept("VIDEO", [this](const QString& callId) {
        admin.addRule(
            scope, QJsonObject{{"method", "POST"}, {"path", "/api/calls/" + callId + "/join"}, {"holdAnswerMs", 1500}});
    });
    EXPECT_EQ(log.startingWith("[VoiceCall] WebRTC not ready, buffering offer").size(), 1);
    EXPECT_EQ(log.startingWith("[VoiceCall] _drainPendingOffer: emitting answer").size(), 1);
    EXPECT_EQ(answers.size(), 1);
    ASSERT_TRUE(flowingBothWays(true));

    // Bob's other device joins the same call: a second offer, answered live.
    ChatClient& bobAgain = addClient(bobId);
    connect(bobAgain);
    // Only the REST join is made; this second client has no session and no media. The offer that
    // follows reaches Bob's existing session, which answers it.
    runTask(callsOf(bobAgain)->joinCall(*a->callId()));
    ASSERT_TRUE(waitFor([&] { return answers.size() == 2; }));
    EXPECT_EQ(bobLog->count("call:offer"), 2);
    // Counts the direct route. Together with the one drained answer above it makes the two answers
    // received.
    EXPECT_EQ(log.startingWith("[VoiceCall] Creating answer...").size(), 1);
    EXPECT_TRUE(flowingBothWays(true));

    // An offer or a join from someone else never takes the peer's place.
    const QJsonObject sdp{{"type", "offer"}, {"sdp", "v=0\r\n"}};
    emit bob->socket->callOfferStream(
        QJsonObject{{"callId", *b->callId()}, {"fromUserId", "someone-else"}, {"sdp", sdp}});
    emit alice->socket->callJoinedStream(QJsonObject{{"callId", *a->callId()}, {"userId", "someone-else"}});
    // A skipped event changes no state, so its log line is the sign that it was handled; without
    // this wait the checks below could run too early.
    ASSERT_TRUE(waitFor([&] {
        return log.startingWith("[VoiceCall] onCallOffer: not the peer, SKIP").size() == 1 &&
               log.startingWith("[VoiceCall] onParticipantJoined: not the peer, SKIP").size() == 1;
    }));
    EXPECT_EQ(a->peerUserId(), bobId);
    EXPECT_EQ(b->peerUserId(), aliceId);
    EXPECT_EQ(answers.size(), 2);
    EXPECT_EQ(a->status(), S::ongoing);
}

// A reply to the connected report is used only when it names the session's own call. Otherwise the
// session stays connecting and reports again after 1 s.
TEST_F(VoiceCallMediaTest, AConnectedAnswerOfAnotherCallLeavesTheCallConnectingUntilTheNextTry)
{
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    a = session(*aliceSide, "AUDIO");
    b = session(*bobSide, "AUDIO");
    start(a->startCall());
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ringing; }));
    const QString callId = *a->callId();
    const QString connected = "/api/calls/" + callId + "/connected";
    // The wrong reply is scripted for two requests, one from each side. The next report gets the
    // server's real answer.
    admin.respond(scope, "POST", connected, 200,
                  QJsonObject{{"callId", "another-call"}, {"connectedAt", now}, {"serverTime", now}}, 2);
    // Joined by the known id and not through callAndAccept(), which would wait for ongoing, the
    // status this test holds back.
    start(b->joinExistingCall(callId));
    ASSERT_TRUE(waitUntil([&] { return admin.requestsTo(scope, connected).size() == 2; }, 20s))
        << "both sides report once media flows";
    // The answers are applied; each report now waits 1 s on the clock.
    waitUntil([] { return false; }, 300ms);
    EXPECT_EQ(a->status(), S::connecting);
    EXPECT_EQ(b->status(), S::connecting);
    // Checks the retry delay from both sides: at 900 ms there are still two requests, and the last
    // 100 ms complete the second after which the reports go out again.
    advance(900ms);
    EXPECT_EQ(admin.requestsTo(scope, connected).size(), 2);
    advance(100ms);
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ongoing && b->status() == S::ongoing; }));
    EXPECT_EQ(a->connectedAt(), b->connectedAt());
}

// Runs a fresh call per case, cuts Bob's socket and compares what his session makes of the
// server's state on return. The end of a case has to free both users and their media for the next
// one.
TEST_F(VoiceCallMediaTest, TheCallIsCheckedOnTheServerWhenTheCalleesSocketReturns)
{
    using namespace std::chrono_literals;
    enum class Server { running, endedWhileDown, gone, cancelled };
    struct Case {
        const char* name;
        Server server;
        // Bob's status once the check and the refresh are done.
        VoiceCallStatus after;
        // Whether Bob ends with a final duration. In these cases he has one just where the server
        // reports the call as ENDED.
        bool duration;
        const char* checkLog;  // what the check after the reconnect logs
    };
    const Case cases[] = {
        {"kept while running", Server::running, S::ongoing, false, nullptr},
        {"ended while the socket was down", Server::endedWhileDown, S::ended, true,
         "[VoiceCall] Call already ended on server: ENDED"},
        {"no such call", Server::gone, S::ended, false, "[VoiceCall] Failed to check call status: "},
        {"cancelled: only the refresh once per loss ends it", Server::cancelled, S::ended, false, nullptr},
    };
    // Taken once up front, for the cases in which the test itself has to connect Bob's socket
    // again.
    const QString token = bob->storage.values.value(QStringLiteral("accessToken"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callAndAccept("AUDIO");
        LogCapture log;
        const QString callId = *b->callId();
        const QString path = "/api/calls/" + callId;
        // Baseline for the GETs of this call. With 3 so far, the check and the refresh after the
        // reconnect bring the count to 5.
        const int gets = int(admin.requestsTo(scope, path).size());
        // The reply is repeated without limit, since both requests must see it. The path holds
        // this call's id, so later cases are not affected.
        if (c.server == Server::gone)
            admin.respond(scope, "GET", path, 404, QJsonObject{{"code", "CALL_NOT_FOUND"}, {"message", "no"}}, -1);
        if (c.server == Server::cancelled) {
            admin.respond(scope, "GET", path, 200, QJsonObject{{"id", callId}, {"status", "CANCELLED"}}, -1);
            // A connected state without a loss before it: the check keeps it.
            b->onSocketStateChanged(SocketConnectionState::connected);
            ASSERT_TRUE(waitFor([&] { return admin.requestsTo(scope, path).size() == gets + 1; }));
            settle();
            EXPECT_EQ(b->status(), S::ongoing);
        }
        if (c.server == Server::endedWhileDown) {
            // The socket is closed by the test and stays down while Alice hangs up, so the end
            // event cannot reach Bob. In the other cases a kick cuts the connection and the client
            // comes back by itself.
            bob->socket->reset();
            advance(2s);
            runTask(a->hangUp());
            settle();
            EXPECT_EQ(b->status(), S::ongoing) << "Bob heard nothing";
            runTask(bob->socket->connect(token, admin.urlText()), 20s);
        } else {
            realtime.admin("kick", {{"userId", bobId}});
        }
        ASSERT_TRUE(waitUntil([&] { return admin.requestsTo(scope, path).size() >= gets + 2; }, 20s))
            << "the check and the refresh";
        settle();
        // No change is proved by watching for one: the wait is expected to run its full 500 ms
        // without the status moving.
        if (c.after == S::ongoing)
            EXPECT_TRUE(waitUntil([&] { return b->status() != S::ongoing; }, 500ms) == false);
        else
            ASSERT_TRUE(waitFor([&] { return b->status() == c.after; }));
        EXPECT_EQ(b->status(), c.after);
        EXPECT_EQ(b->finalDuration().has_value(), c.duration);
        EXPECT_GE(log.startingWith("[VoiceCall] Socket reconnected, checking call status...").size(), 1);
        EXPECT_EQ(log.startingWith("[VoiceCall] Call already ended on server: ").size(),
                  c.server == Server::endedWhileDown ? 1 : 0);
        if (c.checkLog) {
            EXPECT_GE(log.startingWith(QString::fromLatin1(c.checkLog)).size(), 1);
        }
        if (c.after == S::ended) {
            EXPECT_TRUE(b->endedRemotely());
        }
        b->dispose();
        settle();
        // In the case where Alice hung up, one of the leaves is hers and is taken off. In the
        // others she has not left yet, because her disposal comes after this count.
        const int bobLeaves = int(leaves(callId).size()) - (c.server == Server::endedWhileDown ? 1 : 0);
        EXPECT_EQ(bobLeaves, c.after == S::ongoing ? 1 : 0) << "Bob leaves only a call still running";
        a->dispose();
        settle();
        ASSERT_TRUE(waitFor([&] { return !aliceSide->media->isReady() && !bobSide->media->isReady(); }));
        // Where Bob ended only on his side, he is still in the call on the
        // server, and the next case's call would find him busy.
        try {
            runTask(bobCalls->leave(callId));
        } catch (const std::exception&) {
        }
        // The next case needs Bob online to hear the incoming call.
        if (!bob->socket->isConnected())
            runTask(bob->socket->connect(token, admin.urlText()), 20s);
    }
}

// Three users: Carol and Alice are in a running call when Bob calls Alice. Bob must end as busy,
// and the running call must keep its id, its status and its audio.
TEST_F(VoiceCallMediaTest, ACallToSomeoneOnAnotherCallEndsBusyAndLeavesThatCallAlone)
{
    const QString carolId = world.addUsers({"Carol"}).value(0);
    const QString carolChat =
        world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{carolId, aliceId}}}).id;
    ChatClient& carol = addClient(carolId);
    CallEventLog& carolLog = connect(carol);
    // A local of the test, gone before TearDown runs. Carol's session and media therefore have to
    // be released within the test body.
    CallSide carolSide(carol, callsOf(carol), clock);
    carolSide.media =
        std::make_shared<CallMediaService>(std::make_shared<GstWebRtcBackend>(testSources()), carolSide.audio);

    // Carol calls Alice, who accepts.
    // Not among the fixture's sessions: it goes before Carol's side does.
    auto c = std::make_shared<VoiceCall>(carolSide.deps(), carolChat, QStringLiteral("Alice"), "AUDIO");
    a = session(*aliceSide, "AUDIO");
    start(c->startCall());
    ASSERT_TRUE(waitFor([&] { return c->status() == S::ringing && aliceLog->count("call:incoming") == 1; }));
    const QString running = *c->callId();
    start(a->joinExistingCall(running));
    ASSERT_TRUE(waitUntil([&] { return a->status() == S::ongoing && c->status() == S::ongoing; }, 30s));
    advance(1s);
    // Taken before Bob calls, so a higher count later shows that audio kept arriving across the
    // busy call.
    const quint64 aliceHeard = media(*aliceSide).audioBuffers();

    // Bob calls Alice; her test code does not answer the incoming call.
    b = session(*bobSide, "AUDIO");
    // Waited for in full, so the id from the create can be read even though the call ends as busy.
    runTask(b->startCall());
    ASSERT_TRUE(b->callId().has_value()) << "the server answered the create";
    const QString busyCall = *b->callId();
    ASSERT_TRUE(waitFor([&] { return b->status() == S::ended; }));
    EXPECT_EQ(b->errorKey(), "callBusy");
    EXPECT_TRUE(b->endedRemotely());
    EXPECT_EQ(bobSide->tone->unavailablePlayers(), 1) << "the unavailable tone";
    ASSERT_TRUE(waitFor([&] { return aliceLog->count("call:incoming") == 2; })) << "Alice still hears of it";

    waitUntil([] { return false; }, 500ms);
    EXPECT_EQ(a->status(), S::ongoing);
    EXPECT_EQ(c->status(), S::ongoing);
    EXPECT_EQ(a->callId(), running);
    EXPECT_GT(media(*aliceSide).audioBuffers(), aliceHeard) << "Carol's audio goes on";
    int aboutBusyCall = 0;
    for (const QJsonValue& event : realtime.events(aliceId)) {
        // The whole event is searched as text, so the id is found at any depth and in any field.
        if (QString::fromUtf8(QJsonDocument(event.toObject()).toJson()).contains(busyCall))
            ++aboutBusyCall;
    }
    EXPECT_EQ(aboutBusyCall, 0) << "Alice sends nothing for Bob's call";
    EXPECT_EQ(carolLog.count("call:ended"), 0);
    a->dispose();
    c->dispose();
    // Both media services must be down before carolSide leaves the scope.
    ASSERT_TRUE(waitFor([&] { return !aliceSide->media->isReady() && !carolSide.media->isReady(); }));
    settle();
}

// Two separate time-outs: first the caller's own 45 s on the manual clock, then the server's,
// shortened for the second call, which ends it while the manual clock stands still.
TEST_F(VoiceCallMediaTest, AnUnansweredCallEndsAfter45SecondsAndTheServersRingTimeOutReachesTheCallee)
{
    a = session(*aliceSide, "VIDEO");
    start(a->startCall());
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ringing; }));
    const QString callId = *a->callId();
    // The limit is bracketed: still ringing at 44 s, ended at 44 + 1 = 45 s.
    advance(44s);
    EXPECT_EQ(a->status(), S::ringing);
    advance(1s);
    EXPECT_EQ(a->status(), S::ended);
    EXPECT_EQ(a->errorKey(), "callNoAnswer");
    EXPECT_TRUE(leaves(callId).isEmpty()) << "the leave waits for the disposal";
    a->dispose();
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));
    // The call never connected, so there is no duration to send.
    EXPECT_FALSE(leaves(callId)[0].toObject().contains("durationSec"));
    ASSERT_TRUE(waitFor([&] { return !aliceSide->media->isReady(); }));

    // The server's own ring time-out: Bob hears MISSED before he joins.
    a = session(*aliceSide, "VIDEO");
    start(a->startCall());
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ringing; }));
    setRingTimeout(*a->callId(), 100);
    // Bob's log covers both calls: one end event from the first call, which Alice left at
    // disposal, and one from this time-out.
    ASSERT_TRUE(waitFor([&] { return bobLog->count("call:ended") == 2; }));
    EXPECT_EQ(bobLog->of("call:ended").back().value("status").toString(), "MISSED");
    ASSERT_TRUE(waitFor([&] { return a->status() == S::ended; }));
    EXPECT_TRUE(a->endedRemotely());
    EXPECT_EQ(bobSide->media->localStream(), nullptr) << "Bob never set up";
}

}  // namespace
}  // namespace quillo::testing
