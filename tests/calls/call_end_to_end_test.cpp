// Two users calling each other through the app's pages: Alice's direct chat
// call buttons, Bob's incoming-call page pushed by his incoming-call handler
// and the call pages on each user's router, two clients with their own
// sessions and webrtcbin pipelines from test sources inside the test network
// namespace, the signalling through the reference server on the sealed
// transport. The call timers, the ring time-out and the page closes run on
// the manual clock; the media runs in real time.
//
// Both users live in one process here, and the process has one call slot:
// where a user's page would hold the slot in their own process, the test
// hands it over, and says so.

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/service_locator.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/media/gst_web_rtc_backend.h"
#include "lib/calls/native_call_entries.h"
#include "lib/calls/views/call_screen.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/views/floating_call_window.h"
#include "lib/calls/views/video_call_layout.h"
#include "lib/calls/views/voice_call_layout.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/screens/chats/chat/direct_chat_peer_actions.h"
#include "lib/screens/chats/incoming_call/incoming_call_screen.h"
#include "tests/calls/incoming_call_test_support.h"
#include "tests/calls/media/media_pair.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = VoiceCallStatus;
using namespace std::chrono_literals;

class CallEndToEndTest : public VoiceCallTest {
protected:
    void SetUp() override
    {
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
        VoiceCallTest::SetUp();
        if (HasFatalFailure())
            return;
        for (CallSide* side : {aliceSide.get(), bobSide.get()})
            side->media =
                std::make_shared<CallMediaService>(std::make_shared<GstWebRtcBackend>(testSources()), side->audio);
        setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        // The server's times are real ones: the incoming rules and the
        // running time count from them.
        clock.setWallNow(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()));
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        appLifecycle().follow(&lifecycle);
        installCallOverlayHost();

        // Alice's window first: the floating card goes to the process's
        // first router.
        aliceRouter = openWindow(aliceWindow, *aliceSide);
        bobRouter = openWindow(bobWindow, *bobSide);
        installIncomingCallRoutes(*bobRouter);
        // The root router of the process is Bob's: his incoming calls are
        // presented there.
        setRouterHooks(bobRouter);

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
        handler = std::make_shared<IncomingCallHandler>(std::move(deps));
        // Bob's incoming page takes its actions from the handler the app
        // registers.
        ServiceLocator::instance().registerSingleton<IncomingCallHandler>(handler);

        aliceLog = &connect(*alice);
        bobLog = &connect(*bob);
        runTask(handler->start(), 20s);

        // Alice's direct chat with Bob, its call buttons on a page of hers.
        chat = alice->newDirectChat();
        DirectConversation::Fields fields;
        fields.id = conversationId;
        fields.peer = bob->asPeer(QStringLiteral("Bob"));
        fields.relationship = QStringLiteral("FRIEND");
        chat->open(DirectConversation(fields), conversationId, std::nullopt);
        ASSERT_TRUE(waitUntil([&] { return !chat->loading() && chat->myUserId(); }, 15s));
        auto* chatPage = new QWidget();
        chatPage->setObjectName(QStringLiteral("chatPage"));
        pushes.push_back(aliceRouter->pushPage(chatPage));
        DirectChatPeerHost host;
        host.page = chatPage;
        actions = new DirectChatPeerActions(chat, nullptr, host, aliceSide->permissions, chatPage);
        QCoreApplication::processEvents();
    }

    void TearDown() override
    {
        for (const auto& session : sessionsSeen) {
            if (!session->disposed())
                session->dispose();
        }
        sessionsSeen.clear();
        setActiveCallSession(nullptr);
        aliceWindow.reset();
        bobWindow.reset();
        settle();
        if (const auto left = activeCallSession())
            left->dispose();
        settle();
        ServiceLocator::instance().unregister<IncomingCallHandler>();
        if (handler)
            runTask(handler->reset());
        handler.reset();
        settle();
        chat.reset();
        setRouterHooks(nullptr);
        setCallOverlayHost(nullptr);
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
        appLifecycle().stopFollowing(&lifecycle);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        setAppClock(nullptr);
        VoiceCallTest::TearDown();
    }

    // A window with a router whose call pages run on the user's own
    // dependencies, as the "/call" route does in that user's process.
    AppRouter* openWindow(std::unique_ptr<QWidget>& holder, CallSide& side)
    {
        holder = std::make_unique<QWidget>();
        holder->resize(800, 600);
        auto* layout = new QVBoxLayout(holder.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* router = new AppRouter(holder.get());
        router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
        layout->addWidget(router);
        router->go(QStringLiteral("/chats"));
        CallSide* user = &side;
        router->setPageBuilder(QStringLiteral("call"), [this, user](const RouteMatch& match) -> QWidget* {
            auto* page = new CallScreen(match.extra.value<CallStartArgs>(), user->deps());
            if (page->session())
                sessionsSeen.push_back(page->session());
            return page;
        });
        holder->show();
        return router;
    }

    // Alice taps a call button of her chat. Her page is pushed on her router
    // (the process's root router while she taps), and her session then
    // leaves the process's slot, as her own process keeps it apart from
    // Bob's.
    CallScreen* aliceCalls(bool video)
    {
        if (!calledIds.isEmpty()) {
            // A new session takes every call's end until it has an id: the
            // end of Alice's earlier call comes first.
            const QString earlier = calledIds.back();
            EXPECT_TRUE(waitFor([&] {
                for (const QJsonObject& ended : aliceLog->of("call:ended")) {
                    if (ended.value("callId").toString() == earlier)
                        return true;
                }
                return false;
            })) << "the end of the earlier call";
        }
        incomingAt.reset();
        incomingWatch = std::make_unique<QObject>();
        sinceTap.start();
        bob->socket->listen(&SocketService::callIncomingStream, incomingWatch.get(), [this](const QJsonObject&) {
            if (!incomingAt)
                incomingAt = sinceTap.elapsed();
        });
        const std::shared_ptr<ActiveCallSession> holder = activeCallSession();
        setActiveCallSession(nullptr);
        setRouterHooks(aliceRouter);
        const int depth = aliceRouter->depth();
        start(video ? actions->startVideoCall() : actions->startVoiceCall());
        CallScreen* page = nullptr;
        EXPECT_TRUE(waitFor([&] {
            return aliceRouter->depth() > depth && (page = qobject_cast<CallScreen*>(aliceRouter->topPage()));
        }));
        setRouterHooks(bobRouter);
        aliceSession = activeCallSession();
        setActiveCallSession(holder);
        if (!page)
            return nullptr;
        EXPECT_EQ(page->session(), aliceSession);
        EXPECT_TRUE(waitFor([&] { return page->call()->callId().has_value(); }));
        if (page->call()->callId())
            calledIds.append(*page->call()->callId());
        return page;
    }

    // Bob's incoming page, once pushed; how long after the event it came.
    IncomingCallScreen* bobsIncomingPage()
    {
        IncomingCallScreen* page = nullptr;
        EXPECT_TRUE(waitFor([&] { return (page = qobject_cast<IncomingCallScreen*>(bobRouter->topPage())); }));
        if (page && incomingAt) {
            EXPECT_LT(sinceTap.elapsed() - *incomingAt, 1000) << "the page within 1 s of the event";
        }
        return page;
    }

    CallScreen* bobsCallPage()
    {
        CallScreen* page = nullptr;
        EXPECT_TRUE(waitFor([&] { return (page = qobject_cast<CallScreen*>(bobRouter->topPage())); }));
        return page;
    }

    // Both pages run the call; each side's report waits 1 s on the clock.
    bool bothRunning(CallScreen* a, CallScreen* b)
    {
        const bool running =
            waitUntil([&] { return a->call()->status() == S::ongoing && b->call()->status() == S::ongoing; }, 30s);
        advance(1s);
        return running;
    }

    PeerConnectionController& media(CallSide& side) { return side.media->controller(); }

    // Both directions' decoded media rises within 3 s.
    bool flowingBothWays(bool video)
    {
        const quint64 aFrames = media(*aliceSide).decodedFrames();
        const quint64 bFrames = media(*bobSide).decodedFrames();
        const quint64 aAudio = media(*aliceSide).audioBuffers();
        const quint64 bAudio = media(*bobSide).audioBuffers();
        return waitUntil(
            [&] {
                const bool frames = !video || (media(*aliceSide).decodedFrames() > aFrames + 5 &&
                                               media(*bobSide).decodedFrames() > bFrames + 5);
                return frames && media(*aliceSide).audioBuffers() > aAudio + 5 &&
                       media(*bobSide).audioBuffers() > bAudio + 5;
            },
            3s);
    }

    static QString statusOf(CallScreen* page)
    {
        return page->voiceLayout() ? page->voiceLayout()->statusLabel()->text()
                                   : page->videoLayout()->statusLabel()->text();
    }
    static bool showsRunningTime(CallScreen* page) { return statusOf(page).startsWith(QStringLiteral("00:")); }
    static void drop() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    int requests(const QString& method, const QString& path)
    {
        int count = 0;
        for (const QJsonValue& request : admin.requestsTo(scope, path))
            count += request.toObject().value("method").toString() == method ? 1 : 0;
        return count;
    }
    int callPagesOn(AppRouter* router) const { return int(router->findChildren<CallScreen*>().size()); }

    RecordingToasts toasts;
    ScriptedLifecycleSource lifecycle;
    RecordingNativeSide callKit{kCallKitChannel};
    LogCapture log;
    std::unique_ptr<QWidget> aliceWindow;
    std::unique_ptr<QWidget> bobWindow;
    AppRouter* aliceRouter = nullptr;
    AppRouter* bobRouter = nullptr;
    std::shared_ptr<IncomingCallHandler> handler;
    CallEventLog* aliceLog = nullptr;
    CallEventLog* bobLog = nullptr;
    std::shared_ptr<ChatDetailViewModel> chat;
    QPointer<DirectChatPeerActions> actions;
    std::shared_ptr<ActiveCallSession> aliceSession;
    std::vector<std::shared_ptr<ActiveCallSession>> sessionsSeen;
    std::vector<QCoro::Task<QVariant>> pushes;
    std::unique_ptr<QObject> incomingWatch;
    QElapsedTimer sinceTap;
    std::optional<qint64> incomingAt;
    QStringList calledIds;
};

TEST_F(CallEndToEndTest, AVideoCallIsAcceptedOnBobsIncomingPageRunsWithItsControlsAndEndsOnBothPages)
{
    QPointer<CallScreen> alicePage = aliceCalls(true);
    ASSERT_TRUE(alicePage);
    const QString callId = *alicePage->call()->callId();
    QPointer<IncomingCallScreen> incoming = bobsIncomingPage();
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->layout(), IncomingCallScreen::Layout::DirectVideo);
    EXPECT_EQ(incoming->titleText(), "Alice");
    EXPECT_EQ(incoming->subtitleText(), "Video call invitation…");
    EXPECT_EQ(incoming->args().call.id, callId);
    EXPECT_EQ(statusOf(alicePage), "Calling…");

    // Accept: the incoming page goes, Bob's call page joins the call.
    incoming->acceptButton()->circle()->click();
    QPointer<CallScreen> bobPage = bobsCallPage();
    ASSERT_TRUE(bobPage);
    drop();
    EXPECT_TRUE(incoming.isNull()) << "the incoming page was popped";
    EXPECT_EQ(bobRouter->depth(), 2);
    EXPECT_EQ(bobPage->args().answeredCallId, std::optional<QString>(callId));
    EXPECT_TRUE(bobPage->isVideo());
    ASSERT_TRUE(bothRunning(alicePage, bobPage)) << toString(alicePage->call()->status()).toStdString() << " "
                                                 << toString(bobPage->call()->status()).toStdString();
    EXPECT_EQ(joins(callId), 1);
    EXPECT_FALSE(handler->presenter().isShowing());
    for (CallScreen* page : {alicePage.data(), bobPage.data()})
        EXPECT_TRUE(showsRunningTime(page)) << statusOf(page).toStdString();
    EXPECT_TRUE(flowingBothWays(true)) << "frames and audio both ways";
    EXPECT_EQ(bobPage->videoLayout()->mainLook(), VideoMainLook::video);

    // Mute on Alice's page: Bob hears her fall silent, then come back.
    VideoCallControls* controls = alicePage->videoLayout()->controls();
    controls->muteButton()->click();
    EXPECT_TRUE(waitUntil([&] { return media(*bobSide).audioLevelDb() < -60.0; }, 5s))
        << media(*bobSide).audioLevelDb();
    EXPECT_TRUE(alicePage->call()->muted());
    controls->muteButton()->click();
    EXPECT_TRUE(waitUntil([&] { return media(*bobSide).audioLevelDb() > -30.0; }, 5s))
        << media(*bobSide).audioLevelDb();

    // Camera off on Alice's page: Bob's main area shows her avatar, the
    // gradient while she has no picture.
    const VideoMainLook avatar =
        bobPage->args().peer->avatarUrl.isEmpty() ? VideoMainLook::gradient : VideoMainLook::peerAvatar;
    controls->videoButton()->click();
    EXPECT_TRUE(waitFor([&] { return bobPage->videoLayout()->mainLook() == avatar; }));
    EXPECT_FALSE(bobPage->call()->remoteVideoEnabled());
    controls->videoButton()->click();
    EXPECT_TRUE(waitFor([&] { return bobPage->videoLayout()->mainLook() == VideoMainLook::video; }));
    EXPECT_TRUE(flowingBothWays(true));

    // Alice minimises to the floating card and restores her page; in her
    // own process her session holds the slot meanwhile.
    const std::shared_ptr<ActiveCallSession> bobSession = activeCallSession();
    ASSERT_EQ(bobSession, bobPage->session());
    setActiveCallSession(aliceSession);
    alicePage->videoLayout()->minimizeButton()->click();
    OneToOneFloatingWindow* card = nullptr;
    ASSERT_TRUE(waitFor([&] { return (card = aliceWindow->findChild<OneToOneFloatingWindow*>()); }));
    drop();
    EXPECT_TRUE(alicePage.isNull());
    EXPECT_TRUE(aliceSession->minimized());
    EXPECT_EQ(card->titleLabel()->text(), "Bob");
    card->openButton()->click();
    ASSERT_TRUE(waitFor([&] { return (alicePage = qobject_cast<CallScreen*>(aliceRouter->topPage())); }));
    drop();
    EXPECT_EQ(alicePage->session(), aliceSession);
    EXPECT_FALSE(aliceSession->minimized());
    EXPECT_EQ(aliceWindow->findChild<OneToOneFloatingWindow*>(), nullptr);
    setActiveCallSession(bobSession);
    EXPECT_EQ(alicePage->call()->status(), S::ongoing);
    EXPECT_TRUE(flowingBothWays(true)) << "the call went on";

    // Alice hangs up: her page goes at once, Bob's shows the duration and
    // goes 2.6 s later.
    // The server counts the talk in real time, which the manual clock
    // outruns here: its record says the call connected 5 s ago.
    advance(2s);
    const QString since = QDateTime::currentDateTimeUtc().addMSecs(-5300).toString(Qt::ISODateWithMs);
    admin.call("POST", QStringLiteral("/__admin/calls/") + callId, QJsonObject{{"connectedAt", since}});
    QTest::mouseClick(alicePage->closeButton(), Qt::LeftButton);
    drop();
    EXPECT_TRUE(alicePage.isNull());
    ASSERT_TRUE(waitFor([&] { return bobPage->call()->status() == S::ended; }));
    EXPECT_TRUE(statusOf(bobPage).startsWith("Video call · 00:0")) << statusOf(bobPage).toStdString();
    EXPECT_TRUE(bobPage->closeScheduled());
    advance(2500ms);
    drop();
    EXPECT_FALSE(bobPage.isNull()) << "still shown before 2.6 s";
    advance(200ms);
    drop();
    EXPECT_TRUE(bobPage.isNull());
    EXPECT_EQ(callPagesOn(bobRouter), 0);
    settle();
    EXPECT_EQ(leaves(callId).size(), 1) << "one leave, Alice's";
    EXPECT_TRUE(toasts.shown.isEmpty()) << toasts.shown.join(" | ").toStdString();
}

TEST_F(CallEndToEndTest, AVoiceCallFromTheChatsVoiceButtonRecoversFromADroppedNetwork)
{
    QPointer<CallScreen> alicePage = aliceCalls(false);
    ASSERT_TRUE(alicePage);
    QPointer<IncomingCallScreen> incoming = bobsIncomingPage();
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->layout(), IncomingCallScreen::Layout::DirectVoice);
    EXPECT_EQ(incoming->titleText(), "Voice call");
    EXPECT_EQ(incoming->subtitleText(), "Calling…");
    EXPECT_EQ(userDisplayName(incoming->args().caller), "Alice");
    QStringList texts;
    for (auto* label : incoming->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Alice")) << texts.join(" | ").toStdString();

    incoming->acceptButton()->circle()->click();
    QPointer<CallScreen> bobPage = bobsCallPage();
    ASSERT_TRUE(bobPage);
    ASSERT_TRUE(bothRunning(alicePage, bobPage));
    ASSERT_TRUE(flowingBothWays(false));
    const int offers = bobLog->count("call:offer");
    int answers = 0;
    QObject answering;
    alice->socket->listen(&SocketService::callAnswerStream, &answering, [&](const QJsonObject&) { ++answers; });

    // Alice's network goes: her page says so, her top bar too; her restart
    // offer reaches Bob, whose answer comes back.
    media(*aliceSide).setNetworkGate(false);
    ASSERT_TRUE(waitUntil([&] { return statusOf(alicePage) == "Reconnecting…"; }, 20s))
        << statusOf(alicePage).toStdString();
    ASSERT_TRUE(alicePage->topBar()->qualityLabel()->look().has_value());
    EXPECT_EQ(alicePage->topBar()->qualityLabel()->look()->text, "Reconnecting...");
    advance(5s);
    ASSERT_TRUE(waitFor([&] { return bobLog->count("call:offer") == offers + 1; })) << "the restart offer";
    ASSERT_TRUE(waitFor([&] { return answers == 1; })) << "Bob's answer";
    media(*aliceSide).setNetworkGate(true);
    ASSERT_TRUE(waitUntil([&] { return showsRunningTime(alicePage) && showsRunningTime(bobPage); }, 20s))
        << statusOf(alicePage).toStdString() << " " << statusOf(bobPage).toStdString();
    EXPECT_EQ(alicePage->topBar()->qualityLabel()->look()->text, "Excellent");
    EXPECT_TRUE(flowingBothWays(false)) << "the audio flows again";

    const QString callId = *alicePage->call()->callId();
    QTest::mouseClick(bobPage->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::ended; }));
    advance(2700ms);
    drop();
    EXPECT_TRUE(alicePage.isNull());
    EXPECT_EQ(leaves(callId).size(), 1);
}

TEST_F(CallEndToEndTest, BobsDeclineShowsUserDeclinedAndTwoQuickAcceptsOpenOneCallPage)
{
    QPointer<CallScreen> alicePage = aliceCalls(false);
    ASSERT_TRUE(alicePage);
    const QString declinedId = *alicePage->call()->callId();
    QPointer<IncomingCallScreen> incoming = bobsIncomingPage();
    ASSERT_TRUE(incoming);
    incoming->declineButton()->circle()->click();
    incoming->declineButton()->circle()->click();
    incoming->acceptButton()->circle()->click();
    EXPECT_TRUE(incoming->viewModel().isBusy()) << "the buttons stay inert";
    EXPECT_FALSE(incoming->acceptButton()->circle()->isEnabled());
    EXPECT_FALSE(incoming->declineButton()->circle()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::ended; }));
    EXPECT_EQ(statusOf(alicePage), "User declined");
    EXPECT_TRUE(alicePage->closeScheduled());
    drop();
    EXPECT_TRUE(incoming.isNull()) << "the incoming page went";
    EXPECT_EQ(callPagesOn(bobRouter), 0) << "no call page for Bob";
    ASSERT_TRUE(waitFor([&] { return requests("POST", "/api/calls/" + declinedId + "/reject") == 1; }));
    EXPECT_EQ(joins(declinedId), 0);
    advance(2700ms);
    drop();
    EXPECT_TRUE(alicePage.isNull());

    // The next call: Accept twice quickly opens one call page, one join.
    alicePage = aliceCalls(true);
    ASSERT_TRUE(alicePage);
    const QString callId = *alicePage->call()->callId();
    incoming = bobsIncomingPage();
    ASSERT_TRUE(incoming);
    incoming->acceptButton()->circle()->click();
    if (incoming)
        incoming->acceptButton()->circle()->click();
    QPointer<CallScreen> bobPage = bobsCallPage();
    ASSERT_TRUE(bobPage);
    ASSERT_TRUE(bothRunning(alicePage, bobPage));
    drop();
    EXPECT_EQ(callPagesOn(bobRouter), 1);
    EXPECT_EQ(joins(callId), 1);
    EXPECT_EQ(requests("POST", "/api/calls/" + callId + "/reject"), 0);
    QTest::mouseClick(alicePage->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return bobPage->call()->status() == S::ended; }));
    advance(2700ms);
    drop();
    EXPECT_TRUE(bobPage.isNull());
}

TEST_F(CallEndToEndTest, ACallToBobOnAnotherCallEndsBusyWithoutHisIncomingPage)
{
    const QString carolId = world.addUsers({"Carol"}).value(0);
    const QString carolChat =
        world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{carolId, bobId}}}).id;
    ChatClient& carol = addClient(carolId);
    CallEventLog& carolLog = connect(carol);
    CallSide carolSide(carol, callsOf(carol), clock);
    carolSide.media =
        std::make_shared<CallMediaService>(std::make_shared<GstWebRtcBackend>(testSources()), carolSide.audio);

    // Carol calls Bob, who accepts from his incoming page.
    auto c = std::make_shared<VoiceCall>(carolSide.deps(), carolChat, QStringLiteral("Bob"), "AUDIO");
    start(c->startCall());
    QPointer<IncomingCallScreen> incoming = bobsIncomingPage();
    ASSERT_TRUE(incoming);
    const QString running = *c->callId();
    incoming->acceptButton()->circle()->click();
    QPointer<CallScreen> bobPage = bobsCallPage();
    ASSERT_TRUE(bobPage);
    ASSERT_TRUE(waitUntil([&] { return bobPage->call()->status() == S::ongoing && c->status() == S::ongoing; }, 30s));
    advance(1s);
    ASSERT_TRUE(isAnyCallActiveNow());
    EXPECT_TRUE(inCallNotifier().value());

    // Alice calls Bob; the server tells Bob of it and ends it busy.
    const int incomingBefore = bobLog->count("call:incoming");
    QPointer<CallScreen> alicePage = aliceCalls(false);
    ASSERT_TRUE(alicePage);
    const QString busyId = *alicePage->call()->callId();
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::ended; }));
    EXPECT_EQ(alicePage->call()->errorKey(), "callBusy");
    EXPECT_EQ(statusOf(alicePage), "User is busy");
    ASSERT_TRUE(waitFor([&] { return bobLog->count("call:incoming") == incomingBefore + 1; }))
        << "the server delivers the call to Bob";
    // The busy rule, or the server's end when it came first: never shown.
    ASSERT_TRUE(waitFor([&] { return handler->endedCallIds().contains(busyId); }));
    EXPECT_EQ(log.startingWith("[IncomingTrace] show callId=" + busyId).size(), 0);
    EXPECT_FALSE(handler->presenter().isShowing());
    drop();
    EXPECT_EQ(bobRouter->topPage(), bobPage.data()) << "no incoming page over Bob's call";
    EXPECT_EQ(bobRouter->findChildren<IncomingCallScreen*>().size(), 0);
    EXPECT_EQ(bobPage->call()->status(), S::ongoing);
    EXPECT_EQ(c->status(), S::ongoing);
    EXPECT_EQ(carolLog.count("call:ended"), 0);
    advance(2700ms);
    drop();
    EXPECT_TRUE(alicePage.isNull());

    QTest::mouseClick(bobPage->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return c->status() == S::ended; }));
    c->dispose();
    ASSERT_TRUE(waitFor([&] { return !carolSide.media->isReady(); }));
    settle();
}

TEST_F(CallEndToEndTest, AnUnansweredCallShowsNoAnswerAt45SecondsAndBobsPageGoesAt46)
{
    QPointer<CallScreen> alicePage = aliceCalls(false);
    ASSERT_TRUE(alicePage);
    const QString callId = *alicePage->call()->callId();
    // The server would ring out by itself first on the real clock.
    setRingTimeout(callId, 120000);
    QPointer<IncomingCallScreen> incoming = bobsIncomingPage();
    ASSERT_TRUE(incoming);
    // Both waits start now: Alice's once her media is set up and she rings.
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::ringing; }));

    advance(44s);
    EXPECT_EQ(alicePage->call()->status(), S::ringing);
    EXPECT_FALSE(incoming.isNull());
    advance(1s);
    EXPECT_EQ(alicePage->call()->status(), S::ended);
    EXPECT_EQ(alicePage->call()->errorKey(), "callNoAnswer");
    EXPECT_EQ(toasts.shown, QStringList{"No answer"});
    drop();
    EXPECT_FALSE(incoming.isNull()) << "Bob's page stays until 46 s";
    EXPECT_TRUE(handler->presenter().isPresenting(callId));
    advance(1s);
    drop();
    EXPECT_TRUE(incoming.isNull()) << "Bob's page goes at 46 s";
    EXPECT_FALSE(handler->presenter().isShowing());
    EXPECT_EQ(callKit.count("endCall:" + callId), 1) << "the call UI ended";
    EXPECT_FALSE(alicePage.isNull()) << "before Alice's page closes";
    EXPECT_TRUE(leaves(callId).isEmpty()) << "and leaves";
    advance(1700ms);
    drop();
    EXPECT_TRUE(alicePage.isNull());
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));
    EXPECT_EQ(requests("POST", "/api/calls/" + callId + "/reject"), 0);
}

}  // namespace
}  // namespace quillo::testing
