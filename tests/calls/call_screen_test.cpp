// The one-to-one call page between two real clients on the reference server,
// over the sealed transport: the page starts or joins the call, shows its
// status and end reason, toasts once, closes on the manual clock,
// and its back gesture asks or minimises; a restore takes back the session;
// the floating card of a minimised call; screenshots of both.
// The media is the scripted stack.

#include "lib/calls/views/call_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_dialog.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/calls/views/floating_call_window.h"
#include "lib/calls/views/video_call_layout.h"
#include "lib/calls/views/voice_call_layout.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/run_task.h"
#include "tests/support/screen_support.h"

#include <QDir>
#include <QJsonArray>
#include <QPropertyAnimation>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = VoiceCallStatus;
using namespace std::chrono_literals;

// Takes the place of the real toast display and accepts every toast. Removing does nothing, so the
// list keeps the whole history of messages; a test with several cases clears it between them.
class RecordedToasts : public ToastPresenter {
public:
    bool canPresent(const QObject*) const override { return true; }
    void present(const ToastContent& content, const QObject*) override { shown.append(content.message); }
    void remove() override {}
    QStringList shown;
};

// The confirmations asked, answered as the test says.
class AnsweringDialogs : public DialogHooks {
public:
    // Answers at once, without showing a dialog, so the page continues as if the user had pressed
    // a button. With the default answer, false, the user declines.
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked.append(request);
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
    QList<ConfirmDialogRequest> asked;
    bool answer = false;
};

// Leaves every field but the id and the name at its default.
UserSummary summaryOf(const QString& id, const QString& name)
{
    UserSummary::Fields fields;
    fields.id = id;
    fields.displayName = name;
    return UserSummary(fields);
}

class CallScreenTest : public VoiceCallTest {
protected:
    void SetUp() override
    {
        VoiceCallTest::SetUp();
        // The pointer shares ownership of nothing: it merely points at the fixture's clock, which
        // must not be deleted through it. TearDown therefore clears the app clock before the
        // fixture goes.
        setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        // The server's times are real ones: the card counts from them.
        clock.setWallNow(
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()));
        // The tests compare English texts, so the language is fixed here and not taken from the
        // machine.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
        // The size matters: the expected places of the floating card are worked out from a width
        // of 800.
        for (auto* holder : {&aliceWindow, &bobWindow}) {
            *holder = std::make_unique<QWidget>();
            (*holder)->resize(800, 600);
            auto* layout = new QVBoxLayout(holder->get());
            layout->setContentsMargins(0, 0, 0, 0);
            auto* router = new AppRouter(holder->get());
            router->setRedirect([](const QUrl&) { return std::optional<QString>(); });
            layout->addWidget(router);
            router->go(QStringLiteral("/chats"));
            (*holder)->show();
        }
        aliceRouter = aliceWindow->findChild<AppRouter*>();
        bobRouter = bobWindow->findChild<AppRouter*>();
        // Bob's router gets no call routes here; the tests in which his minimised call has to
        // reopen a page install them themselves.
        installCallsRoutes(*aliceRouter);
    }
    // The order counts. The hooks go first so that nothing asks through them any more, then the
    // windows with their pages, then a session left in the slot. The presenter and the clock are
    // released after that, since a closing call may still use them; the base, with its clients and
    // server, goes last.
    void TearDown() override
    {
        setDialogHooks(nullptr);
        setCallOverlayHost(nullptr);
        aliceWindow.reset();
        bobWindow.reset();
        settle();
        // A test may end with its call still running; disposing of it keeps the session out of the
        // next test.
        if (const auto left = activeCallSession())
            left->dispose();
        settle();
        inCallNotifier().setValue(false);
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        setAppClock(nullptr);
        VoiceCallTest::TearDown();
    }
    // A page on the router as the call buttons open it.
    CallScreen* open(AppRouter* router, CallSide& side, CallStartArgs args)
    {
        auto* page = new CallScreen(std::move(args), side.deps());
        pushes.push_back(router->pushPage(page));
        return page;
    }
    // Without an answeredCallId or a runningSession the page starts a new call; tests add the
    // latter to take a call back.
    CallStartArgs toBob(const QString& type = QStringLiteral("AUDIO"))
    {
        CallStartArgs args;
        args.peer = summaryOf(bobId, QStringLiteral("Bob"));
        args.conversationId = conversationId;
        args.callType = type;
        return args;
    }
    // The call id makes the page join that call. No call type is given.
    CallStartArgs answerAlice(const QString& callId)
    {
        CallStartArgs args;
        args.peer = summaryOf(aliceId, QStringLiteral("Alice"));
        args.conversationId = conversationId;
        args.answeredCallId = callId;
        return args;
    }
    // A page has either a voice or a video layout; the voice layout is null for a video call.
    static QString statusOf(CallScreen* page)
    {
        return page->voiceLayout() ? page->voiceLayout()->statusLabel()->text()
                                   : page->videoLayout()->statusLabel()->text();
    }
    // The badge beside the voice layout's status line, empty without one.
    static QString badgeOf(CallScreen* page)
    {
        // Badges that are not visible on the page are passed over, as the layout may keep more
        // than one.
        for (auto* badge : page->voiceLayout()->findChildren<CallStatusBadge*>()) {
            if (badge->isVisibleTo(page))
                return badge->badge().text;
        }
        return {};
    }
    // The visible dialog over the window, if any.
    static AppDialogOverlay* dialogOver(QWidget* window)
    {
        // Overlays that exist but are hidden do not count as a dialog.
        for (auto* overlay : window->findChildren<AppDialogOverlay*>()) {
            if (overlay->isVisible())
                return overlay;
        }
        return nullptr;
    }
    // Moves the server's start of the talk into the past. For 65 s it becomes 65.3 s ago: the
    // extra 300 ms keep the whole seconds at 65 when the two sides round differently, so the
    // summary reads 01:05.
    void backdateTalk(const QString& callId, std::chrono::milliseconds talk)
    {
        const QString since =
            QDateTime::currentDateTimeUtc().addMSecs(-qint64(talk.count()) - 300).toString(Qt::ISODateWithMs);
        admin.call("POST", QStringLiteral("/__admin/calls/") + callId, QJsonObject{{"connectedAt", since}});
    }
    // Carries out the pending deleteLater calls, which ordinary event processing may leave
    // waiting. A QPointer to a closed page reads null only after this.
    static void drop() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    RecordedToasts toasts;
    AnsweringDialogs dialogs;
    std::unique_ptr<QWidget> aliceWindow;
    std::unique_ptr<QWidget> bobWindow;
    AppRouter* aliceRouter = nullptr;
    AppRouter* bobRouter = nullptr;
    std::vector<QCoro::Task<QVariant>> pushes;
};

TEST_F(CallScreenTest, TheCallerSeesCallingThenTheJoinThenTheEndAndItsReason)
{
    connect(*alice);
    connect(*bob);
    // A talk of 0 means that Bob does not join before the end; a positive one takes the call
    // through connecting and ongoing first. The list toasts holds all messages expected over the
    // life of the page.
    struct Case {
        const char* name;
        // How the call ends after Bob's page joined it.
        std::function<void(const QString& callId, CallScreen* bobPage)> end;
        std::chrono::milliseconds talk;
        const char* reason;
        QStringList toasts;
        const char* type;
    };
    // Shared by the voice and the video case, which differ just in the text of the end.
    const auto bobLeaves = [&](const QString& callId, CallScreen*) { runTask(bobCalls->leave(callId)); };
    // A declined call shows its reason on the page but a general start failure in the toast, while
    // the unanswered call does the reverse: "Call Ended" on the page, "No answer" in the toast. A
    // call that ran and was ended by the peer brings no toast.
    const Case cases[] = {
        {"Bob declines",
         [&](const QString& callId, CallScreen*) { runTask(bobCalls->rejectCall(callId)); },
         0ms,
         "User declined",
         {"Failed to start call"},
         "AUDIO"},
        {"1 min 5 s of talk ended by Bob", bobLeaves, 65s, "Voice call · 01:05", {}, "AUDIO"},
        {"1 min 5 s of video ended by Bob", bobLeaves, 65s, "Video call · 01:05", {}, "VIDEO"},
        // Only the client's own 45 s timer ends it: the server's ring lasts.
        {"nobody answers",
         [&](const QString& callId, CallScreen*) {
             // Ten minutes of ringing on the server leave the end after 45 s to the client's own
             // timer.
             setRingTimeout(callId, 10 * 60 * 1000);
             advance(45s);
         },
         0ms,
         "Call Ended",
         {"No answer"},
         "AUDIO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder outlives the page of the previous case, so its messages must be cleared to
        // keep the count per page.
        toasts.shown.clear();
        QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob(QString::fromLatin1(c.type)));
        // Opening the page puts its session into the process-wide slot at once, before the server
        // has answered.
        EXPECT_EQ(page->session(), activeCallSession());
        ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ringing; }));
        EXPECT_EQ(statusOf(page), "Calling…");
        const QString callId = *page->call()->callId();
        if (c.talk > 0ms) {
            // Bob acts through the REST facade and has no page here. The join brings Alice to
            // connecting, and the mark that the call is connected brings her to ongoing.
            runTask(bobCalls->joinCall(callId));
            ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::connecting; }));
            EXPECT_EQ(statusOf(page), "Connecting…");
            runTask(bobCalls->markConnected(callId));
            ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
            // Two clocks are moved: this one for the client's own timer, and the server's start
            // time just below for the length it reports at the end.
            advance(c.talk);
            // The server counts the talk on its own clock: it began that long ago.
            backdateTalk(callId, c.talk);
        }
        // There is no page of Bob's to hand over, and none of the cases reads the argument.
        c.end(callId, nullptr);
        ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ended; }))
            << toString(page->call()->status()).toStdString();
        settle();
        EXPECT_EQ(statusOf(page), QString::fromUtf8(c.reason));
        EXPECT_EQ(toasts.shown, c.toasts);
        // Fatal, because the steps on the clock below make sense only if the closing timer has
        // been started.
        ASSERT_TRUE(page->closeScheduled());
        // The close comes 2.6 s after the end, not before.
        advance(2500ms);
        // 2500 ms after the end the page must still be on top; with the next 200 ms the clock
        // stands at 2700 ms, past the 2.6 s.
        EXPECT_EQ(aliceRouter->topPage(), page.data());
        advance(200ms);
        EXPECT_NE(aliceRouter->topPage(), page.data());
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(page.isNull());
        EXPECT_EQ(toasts.shown, c.toasts) << "one toast per page";
    }
}

TEST_F(CallScreenTest, TheBackGestureAsksHangsUpOrMinimises)
{
    connect(*alice);
    connect(*bob);
    // Ringing as the caller asks; Cancel keeps the call.
    QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob());
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ringing; }));
    const QString callId = *page->call()->callId();
    // Stands for the Cancel button of the question.
    dialogs.answer = false;
    aliceRouter->handleBackGesture();
    settle();
    // Checked as fatal, since the lines below read the first request.
    ASSERT_EQ(dialogs.asked.size(), 1);
    EXPECT_EQ(dialogs.asked[0].title, "Cancel call");
    EXPECT_EQ(dialogs.asked[0].message, "Cancel this call?");
    EXPECT_EQ(dialogs.asked[0].confirmLabel, "Cancel call");
    EXPECT_TRUE(dialogs.asked[0].destructive);
    EXPECT_EQ(aliceRouter->topPage(), page.data());
    EXPECT_EQ(page->call()->status(), S::ringing);

    // Ongoing: the back gesture minimises, the call goes on.
    runTask(bobCalls->joinCall(callId));
    runTask(bobCalls->markConnected(callId));
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
    // Both are held here because the page is deleted when the call is minimised; session and call
    // must live on without it.
    const std::shared_ptr<ActiveCallSession> session = page->session();
    const std::shared_ptr<VoiceCall> call = page->call();
    aliceRouter->handleBackGesture();
    ASSERT_TRUE(waitFor([&] { return session->minimized(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    // The page is gone, yet the session is neither disposed of nor left on the server: closing a
    // page by minimising must not hang up.
    EXPECT_TRUE(session->minimized());
    EXPECT_FALSE(session->disposed());
    EXPECT_EQ(call->status(), S::ongoing);
    EXPECT_TRUE(leaves(callId).isEmpty());
    // Still the one question from the ringing state: an ongoing call is minimised without asking.
    EXPECT_EQ(dialogs.asked.size(), 1);

    // Back on the same session: no second call, no new request.
    watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
    CallStartArgs again = toBob();
    // A running session in the arguments makes the page take that call over instead of starting
    // one. It then shows the very same call object, does not own it, and the session no longer
    // counts as minimised.
    again.runningSession = session;
    QPointer<CallScreen> restored = open(aliceRouter, *aliceSide, again);
    EXPECT_EQ(restored->call(), call);
    EXPECT_FALSE(restored->ownsCall());
    EXPECT_FALSE(session->minimized());
    settle();
    // Neither a new call nor a join may be sent when a page returns to its session.
    EXPECT_EQ(watchedRequests(), 0);

    // Minimised again from the restored page.
    restored->minimize();
    ASSERT_TRUE(waitFor([&] { return session->minimized(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(restored.isNull());
    ASSERT_TRUE(session->minimized());
    // A second minimise of the same session does nothing.
    session->minimize(aliceRouter);
    EXPECT_TRUE(session->minimized());
    EXPECT_EQ(call->status(), S::ongoing);
    EXPECT_TRUE(leaves(callId).isEmpty());

    // The peer ends the minimised call: the session goes, and its card.
    ASSERT_NE(aliceWindow->findChild<OneToOneFloatingWindow*>(), nullptr);
    runTask(bobCalls->leave(callId));
    // With no page open, the session itself has to notice the end and clean up: it leaves the
    // slot, and the in-call flag goes back to false.
    ASSERT_TRUE(waitFor([&] { return session->disposed(); }));
    EXPECT_EQ(activeCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    drop();
    EXPECT_EQ(aliceWindow->findChild<OneToOneFloatingWindow*>(), nullptr);
}

TEST_F(CallScreenTest, AMinimiseThatDidNothingLeavesTheBackGestureAsking)
{
    connect(*alice);
    connect(*bob);
    QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob());
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ringing; }));
    const std::shared_ptr<ActiveCallSession> session = page->session();
    // Out of the slot the session does not minimise.
    setActiveCallSession(nullptr);
    page->minimize();
    // Minimising first allows the page to be popped. As nothing was minimised, the permission has
    // to be taken back; if it stayed, the next back gesture would close the page without a
    // question.
    EXPECT_TRUE(page->allowPop());
    ASSERT_TRUE(waitFor([&] { return !page->allowPop(); }));
    EXPECT_FALSE(session->minimized());
    EXPECT_EQ(aliceRouter->topPage(), page.data());

    dialogs.answer = false;
    aliceRouter->handleBackGesture();
    settle();
    EXPECT_EQ(dialogs.asked.size(), 1) << "the back gesture asks instead of popping";
    EXPECT_EQ(aliceRouter->topPage(), page.data());
    // The session is put back so that the call ends in its usual state, and hangUp then ends it
    // without a question.
    setActiveCallSession(session);
    page->hangUp();
    settle();
}

TEST_F(CallScreenTest, TheFloatingWindowShowsTheCallReopensThePageAndEndsTheCall)
{
    connect(*alice);
    connect(*bob);
    QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob());
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ringing; }));
    const QString callId = *page->call()->callId();
    const std::shared_ptr<ActiveCallSession> session = page->session();
    // Looked up afresh on each use: the card is removed when the page reopens and another one
    // appears at the next minimise, so a kept pointer would dangle.
    const auto window = [&] { return aliceWindow->findChild<OneToOneFloatingWindow*>(); };

    // Minimised while ringing.
    page->minimize();
    ASSERT_TRUE(waitFor([&] { return window() != nullptr; }));
    EXPECT_EQ(window()->titleLabel()->text(), "Bob");
    EXPECT_EQ(window()->avatarLabel()->text(), "B");
    EXPECT_EQ(window()->statusLabel()->text(), "Ringing…");
    // The first place is the top-right corner of the 800 × 600 window.
    EXPECT_EQ(window()->position(), QPoint(800 - 176 - 12, 12));
    EXPECT_TRUE(window()->isVisible());

    // Ongoing: the time runs on the clock, every second.
    runTask(bobCalls->joinCall(callId));
    runTask(bobCalls->markConnected(callId));
    ASSERT_TRUE(waitFor([&] { return session->call()->status() == S::ongoing; }));
    advance(5s);
    const QString time = window()->statusLabel()->text();
    // The start of the talk is the server's time, while the clock was set from the real time in
    // SetUp and then moved by hand, so the result may be a second off either way.
    EXPECT_TRUE(time == "00:04" || time == "00:05" || time == "00:06") << time.toStdString();
    // A smaller window keeps the card inside.
    aliceWindow->resize(400, 400);
    QCoreApplication::processEvents();
    // The distance from the right edge stays the same: 400 − 176 − 12 = 212, where the old 612
    // would lie outside the window.
    EXPECT_EQ(window()->position(), QPoint(400 - 176 - 12, 12));

    // The open icon brings the page back on the same session.
    watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
    window()->openButton()->click();
    CallScreen* restored = nullptr;
    // The assignment inside the condition is intended: the cast gives null until a call page is on
    // top, and the found page is kept for the next steps.
    ASSERT_TRUE(waitFor([&] { return (restored = qobject_cast<CallScreen*>(aliceRouter->topPage())); }));
    EXPECT_EQ(restored->session(), session);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The page and the card must not be shown together, so reopening removes the card.
    EXPECT_EQ(window(), nullptr);
    EXPECT_EQ(watchedRequests(), 0);

    // Minimised again; the window's end call ends it with the leave.
    restored->minimize();
    ASSERT_TRUE(waitFor([&] { return window() != nullptr; }));
    window()->endButton()->click();
    ASSERT_TRUE(waitFor([&] { return session->disposed(); }));
    settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window(), nullptr);
    // The card ends the call without a page; one leave and no more has to reach the server, and
    // the slot must be empty afterwards.
    EXPECT_EQ(leaves(callId).size(), 1);
    EXPECT_EQ(activeCallSession(), nullptr);
}

TEST_F(CallScreenTest, BobJoinsThroughHisOwnPageAndBothSeeTheCallRun)
{
    connect(*alice);
    connect(*bob);
    // The open icon on Bob's card brings his page back on his own router, which needs the call
    // routes for that.
    installCallsRoutes(*bobRouter);
    QPointer<CallScreen> alicePage = open(aliceRouter, *aliceSide, toBob());
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::ringing; }));
    EXPECT_EQ(statusOf(alicePage), "Calling…");
    // Read before the slot is emptied and Bob's page opened, because that page needs it to join.
    const QString callId = *alicePage->call()->callId();
    // One slot per process: Alice's session steps out of it, as it would in
    // a process of her own, so that Bob's page does not replace it.
    setActiveCallSession(nullptr);
    // Bob's page is opened with the call id: it joins, it does not start one.
    watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
    QPointer<CallScreen> bobPage = open(bobRouter, *bobSide, answerAlice(callId));
    ASSERT_TRUE(waitFor([&] { return bobPage->call()->status() == S::connecting; }));
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::connecting; }));
    EXPECT_EQ(statusOf(alicePage), "Connecting…");
    EXPECT_EQ(statusOf(bobPage), "Connecting…");
    EXPECT_EQ(joins(callId), 1);
    // The watch on /api/calls also counts the join beneath that path. One is therefore right, and
    // a call started by Bob's page would make it two.
    EXPECT_EQ(watchedRequests(), 1) << "only Bob's join";

    // Bob minimises before the call runs: his card says "Connecting…"; its
    // open icon brings his page back on the same session.
    const std::shared_ptr<ActiveCallSession> bobSession = bobPage->session();
    bobPage->minimize();
    // The card goes to the process's main window (the first router's, here
    // Alice's): one window per process in the app.
    const auto bobCard = [&] { return aliceWindow->findChild<OneToOneFloatingWindow*>(); };
    ASSERT_TRUE(waitFor([&] { return bobCard() != nullptr; })) << toString(bobSession->call()->status()).toStdString();
    EXPECT_EQ(bobCard()->statusLabel()->text(), "Connecting…");
    EXPECT_EQ(bobCard()->titleLabel()->text(), "Alice");
    bobCard()->openButton()->click();
    // The pointer is set to the new page, and every later use of bobPage means that one.
    ASSERT_TRUE(waitFor([&] { return (bobPage = qobject_cast<CallScreen*>(bobRouter->topPage())); }));
    EXPECT_EQ(bobPage->session(), bobSession);
    drop();

    // The media connects and the server marks the call connected: it runs.
    ASSERT_TRUE(waitFor([&] { return aliceSide->peer() && bobSide->peer(); }));
    aliceSide->peer()->raiseIceState(IceConnectionState::Connected);
    bobSide->peer()->raiseIceState(IceConnectionState::Connected);
    runTask(bobCalls->markConnected(callId));
    ASSERT_TRUE(waitFor([&] {
        return alicePage->call()->status() == S::ongoing && bobPage->call()->status() == S::ongoing;
    })) << toString(alicePage->call()->status()).toStdString()
        << " " << toString(bobPage->call()->status()).toStdString();
    // The call raises this signal once when it connects; a page that handles it has to reset it.
    EXPECT_FALSE(alicePage->call()->connectedSignalPending()) << "the page took the connected click";
    advance(3s);
    // Both pages count the talk and rate the connection by themselves, so both are checked.
    for (CallScreen* page : {alicePage.data(), bobPage.data()}) {
        EXPECT_TRUE(statusOf(page).startsWith("00:0")) << statusOf(page).toStdString();
        EXPECT_EQ(badgeOf(page), "Excellent connection");
    }

    // Alice's own end closes her page at once and sends one leave.
    QTest::mouseClick(alicePage->closeButton(), Qt::LeftButton);
    // Checked without moving the clock: whoever hangs up sees the page go at once, while the other
    // side first reads the reason for a while.
    EXPECT_NE(aliceRouter->topPage(), alicePage.data());
    drop();
    EXPECT_TRUE(alicePage.isNull());
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; }));
    ASSERT_TRUE(waitFor([&] { return bobPage->call()->status() == S::ended; }));
    // Bob's page shows the end, then goes with his session.
    EXPECT_TRUE(bobPage->closeScheduled());
    // More than the 2.6 s for which an ended call stays on the screen.
    advance(2700ms);
    drop();
    EXPECT_TRUE(bobPage.isNull());
    settle();
    EXPECT_EQ(leaves(callId).size(), 1) << "one leave, none from a page's teardown";
    EXPECT_EQ(activeCallSession(), nullptr);
}

TEST_F(CallScreenTest, ABusyPeerShowsItsReasonAndTheStartToast)
{
    // Carol is a third user who occupies Bob. Her direct conversation with him is separate from
    // Alice's, so it is he who is busy, not the chat.
    const QString carolId = world.addUsers({"Carol"}).value(0);
    const QString carolChat =
        world.addConversation(QJsonObject{{"type", "DIRECT"}, {"members", QJsonArray{carolId, bobId}}}).id;
    ChatClient& carol = addClient(carolId);
    connect(*alice);
    connect(*bob);
    connect(carol);
    // Must be finished before Alice's page opens, so that the server already has a call for Bob
    // when hers arrives.
    runTask(callsOf(carol)->createCall(carolChat, "AUDIO"));
    QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob());
    // The call ends without having rung, so the test waits for the end directly.
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ended; }));
    settle();
    // The page names the exact reason, the toast says in general that the start failed.
    EXPECT_EQ(statusOf(page), "User is busy");
    EXPECT_EQ(toasts.shown, QStringList{"Failed to start call"});
    advance(2700ms);
    // A call that never started closes its page after the same delay as one that ran.
    EXPECT_NE(aliceRouter->topPage(), page.data());
}

TEST_F(CallScreenTest, ARefusedDeviceAsksOnceAndClosesThePage)
{
    connect(*alice);
    // The field dialogButton is the object name of the button to press, and settingsOpened says
    // how often the system settings must have been opened by then.
    struct Case {
        const char* name;
        const char* type;
        Permission refused;
        const char* dialogButton;
        int settingsOpened;
    };
    const Case cases[] = {
        {"the microphone, then Open settings", "AUDIO", Permission::Microphone, "microphoneDialogSettings", 1},
        {"the camera of a video call, then Cancel", "VIDEO", Permission::Camera, "cameraDialogCancel", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new backend, so the count of opened settings starts at 0. Both
        // permissions are granted first and one is then refused, both as its present state and as
        // the answer to a request, so the dialog can concern that device alone.
        auto platform = std::make_shared<ScriptedPermissionBackend>();
        platform->setStatus(Permission::Microphone, PermissionStatus::Granted);
        platform->setStatus(Permission::Camera, PermissionStatus::Granted);
        platform->setStatus(c.refused, PermissionStatus::Denied);
        platform->setRequestAnswer(c.refused, PermissionStatus::Denied);
        // Both are replaced before the page is opened, since the page takes the side's
        // dependencies when it is made.
        aliceSide->platform = platform;
        aliceSide->permissions = std::make_shared<PermissionService>(platform);
        toasts.shown.clear();
        watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
        QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob(QString::fromLatin1(c.type)));
        ASSERT_TRUE(waitFor([&] { return dialogOver(aliceWindow.get()) != nullptr; }));
        // A refused device ends in failed, not in ended: there was no call to end.
        EXPECT_EQ(page->call()->status(), S::failed);
        // More changes of the failed call ask nothing more.
        emit page->call()->changed();
        advance(100ms);
        // Counts hidden overlays as well, so a second dialog could not escape notice by being out
        // of sight.
        EXPECT_EQ(aliceWindow->findChildren<AppDialogOverlay*>().size(), 1);
        auto* button = dialogOver(aliceWindow.get())->findChild<QAbstractButton*>(QString::fromLatin1(c.dialogButton));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // Either button closes the page; the difference lies in whether the settings open.
        ASSERT_TRUE(waitFor([&] { return aliceRouter->topPage() != page.data(); }));
        EXPECT_EQ(platform->settingsOpened(), c.settingsOpened);
        EXPECT_TRUE(toasts.shown.isEmpty()) << "no toast, no delay";
        // The permission comes before the request, so the server must hear nothing of a call that
        // cannot have its device.
        EXPECT_EQ(watchedRequests(), 0) << "no call request";
        drop();
        EXPECT_TRUE(page.isNull());
        settle();
    }
}

TEST_F(CallScreenTest, BackOnAJoinedCallStillAskingForTheMicrophoneHangsUpWithoutAsking)
{
    connect(*alice);
    connect(*bob);
    QPointer<CallScreen> alicePage = open(aliceRouter, *aliceSide, toBob());
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::ringing; }));
    const QString callId = *alicePage->call()->callId();
    // Bob's permission answer is held: his page stays in requestingPermission.
    bobSide->platform->setStatus(Permission::Microphone, PermissionStatus::Denied);
    bobSide->platform->setRequestAnswer(Permission::Microphone, PermissionStatus::Granted);
    bobSide->platform->requestGate = std::make_shared<Completer<void>>();
    // Both sides share the slot in this process; without this step Bob's page would replace
    // Alice's session.
    setActiveCallSession(nullptr);
    QPointer<CallScreen> bobPage = open(bobRouter, *bobSide, answerAlice(callId));
    ASSERT_TRUE(waitFor([&] { return bobPage->call()->status() == S::requestingPermission; }));
    // An answered call that is still waiting for the microphone is given up at once, unlike the
    // caller's ringing call, which asks first.
    bobRouter->handleBackGesture();
    advance(100ms);
    EXPECT_TRUE(dialogs.asked.isEmpty());
    drop();
    EXPECT_TRUE(bobPage.isNull());
    // The held request is released once the page is gone, so its coroutine can end; the late grant
    // must then find nothing to break.
    bobSide->platform->requestGate->complete();
    settle();
}

TEST_F(CallScreenTest, AControlsFailureIsToastedOnceAndTheCallGoesOn)
{
    connect(*alice);
    connect(*bob);
    QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob());
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ringing; }));
    const QString callId = *page->call()->callId();
    runTask(bobCalls->joinCall(callId));
    runTask(bobCalls->markConnected(callId));
    ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
    // Found by object name, as a user would press it, so the path from the button to the toast is
    // covered.
    QAbstractButton* mute = page->voiceControls()->findChild<QAbstractButton*>(QStringLiteral("voiceMuteButton"));
    ASSERT_NE(mute, nullptr);

    *aliceSide->backend->refuseMute = true;
    QTest::mouseClick(mute, Qt::LeftButton);
    settle();
    // The state follows the device, not the click: a refused mute leaves the microphone on.
    EXPECT_FALSE(page->call()->muted());
    EXPECT_EQ(toasts.shown, QStringList{"Couldn't turn off your mic"});
    *aliceSide->backend->refuseMute = false;
    QTest::mouseClick(mute, Qt::LeftButton);
    settle();
    // The unmuting below needs a call that is really muted, hence the fatal check.
    ASSERT_TRUE(page->call()->muted());
    *aliceSide->backend->refuseUnmute = true;
    QTest::mouseClick(mute, Qt::LeftButton);
    settle();
    // The reverse case: the call stays muted when the device refuses to open again.
    EXPECT_TRUE(page->call()->muted());
    // One new message per failure; the successful mute in between added none.
    EXPECT_EQ(toasts.shown, (QStringList{"Couldn't turn off your mic", "Couldn't turn on your mic"}));
    EXPECT_EQ(page->call()->status(), S::ongoing);
    // The page clears the error once it has shown it, so later changes of the call do not toast it
    // again.
    EXPECT_FALSE(page->call()->transientErrorKey());
    *aliceSide->backend->refuseUnmute = false;
    page->hangUp();
    settle();
}

TEST_F(CallScreenTest, TheWindowShowsAMissingMicrophoneAndSnapsWhenLetGo)
{
    connect(*alice);
    connect(*bob);
    installCallsRoutes(*bobRouter);
    // Installs the place where the floating card is shown; TearDown takes it away again.
    installCallOverlayHost();
    // Alice has no microphone: her stream has no audio.
    aliceSide->backend->microphone = false;
    QPointer<CallScreen> alicePage = open(aliceRouter, *aliceSide, toBob());
    ASSERT_TRUE(waitFor([&] { return alicePage->call()->status() == S::ringing; }));
    const QString callId = *alicePage->call()->callId();
    const std::shared_ptr<ActiveCallSession> aliceSession = alicePage->session();
    const auto aliceCard = [&] { return aliceWindow->findChild<OneToOneFloatingWindow*>(); };
    alicePage->minimize();
    ASSERT_TRUE(waitFor([&] { return aliceCard() != nullptr; }));
    // The call is still ringing, but the missing sound is what the user has to know first, so it
    // takes the place of "Ringing…".
    EXPECT_EQ(aliceCard()->statusLabel()->text(), "Couldn't connect audio") << "before the ringing";
    EXPECT_EQ(aliceCard()->titleLabel()->text(), "Bob");
    EXPECT_EQ(aliceCard()->muteButton()->toolTip(), "Mute");
    EXPECT_EQ(aliceCard()->speakerButton()->toolTip(), "Speaker on");
    EXPECT_EQ(aliceCard()->endButton()->toolTip(), "End call");

    // Dragged by the card and let go left of the middle: the left margin, at
    // the height it was let go.
    OneToOneFloatingWindow* card = aliceCard();
    // The starting place is read and not assumed, so the expected places below are all relative to
    // it.
    const QPoint start = card->position();
    const QPoint grip(100, 60);
    // In the card's own coordinates this is (−300, 160): the pointer has moved 400 to the left and
    // 100 down.
    const QPoint to = grip + QPoint(-400, 100);
    QTest::mousePress(card, Qt::LeftButton, {}, grip);
    // A press that wanders a pixel or two is not a drag yet.
    const QPoint nudge = grip + QPoint(2, 1);
    // Built by hand so that the event says the left button is held down during the move; it is
    // then delivered directly to the card.
    QMouseEvent small(QEvent::MouseMove, QPointF(nudge), card->mapToGlobal(QPointF(nudge)), Qt::NoButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(card, &small);
    EXPECT_FALSE(card->dragging());
    // Below the drag threshold the card stays where it is, so a slightly shaky click on it does
    // not shift it.
    EXPECT_EQ(card->pos(), start);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), card->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(card, &move);
    EXPECT_TRUE(card->dragging());
    // The card follows the pointer one to one: from (612, 12) it goes to (212, 112).
    EXPECT_EQ(card->pos(), start + QPoint(-400, 100)) << "no animation while dragging";
    QTest::mouseRelease(card, Qt::LeftButton, {}, to);
    EXPECT_FALSE(card->dragging());
    // 212 lies in the left half of the 800 wide window, so the card snaps to the left margin, 12,
    // and keeps its height, 112. position() gives the goal at once, while pos() slides there
    // during the animation and is therefore waited for below.
    EXPECT_EQ(card->position(), QPoint(12, start.y() + 100));
    EXPECT_EQ(card->moveAnimation()->duration(), 250);
    ASSERT_TRUE(waitFor([&] { return card->pos() == QPoint(12, start.y() + 100); }));

    // Ends the call of the minimised session, which has no page to hang up with.
    aliceSession->dispose();
    settle();
}

// The page in its four states, voice and video, and the floating card, in
// both themes and languages (kept under test-screenshots).
TEST_F(CallScreenTest, Screenshots)
{
    connect(*alice);
    connect(*bob);
    const QString folder = screenshotFolder();
    // Two themes, two languages and two call types make eight calls, each taken from ringing to
    // its end.
    for (const Brightness brightness : {Brightness::Light, Brightness::Dark}) {
        for (const char* language : {"en", "zh"}) {
            applyAppTheme(brightness);
            appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
            const QString suffix = QStringLiteral("%1_%2").arg(brightness == Brightness::Dark ? QStringLiteral("dark")
                                                                                              : QStringLiteral("light"),
                                                               QString::fromLatin1(language));
            for (const char* type : {"AUDIO", "VIDEO"}) {
                SCOPED_TRACE(suffix.toStdString() + " " + type);
                const QString kind = QString::fromLatin1(type).toLower();
                // The events are processed first so that the picture shows the finished layout. A
                // name reads, for example, call_page_audio_ringing_dark_en.png.
                const auto save = [&](const QString& state) {
                    QCoreApplication::processEvents();
                    // The page never widens the window (a second's refresh used to add a badge).
                    EXPECT_EQ(aliceWindow->width(), 800) << state.toStdString();
                    ASSERT_TRUE(aliceWindow->grab().save(
                        QDir(folder).filePath(QStringLiteral("call_page_%1_%2_%3.png").arg(kind, state, suffix))));
                };
                QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob(QString::fromLatin1(type)));
                ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ringing; }));
                save(QStringLiteral("ringing"));
                const QString callId = *page->call()->callId();
                runTask(bobCalls->joinCall(callId));
                runTask(bobCalls->markConnected(callId));
                ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
                // The peer is made while the call connects and may come a little later than the
                // status, so it is awaited before it is used.
                ASSERT_TRUE(waitFor([&] { return aliceSide->peer() != nullptr; }));
                aliceSide->peer()->raiseIceState(IceConnectionState::Connected);
                // Gives the ongoing picture a talk time of more than a minute.
                advance(65s);
                save(QStringLiteral("ongoing"));
                // A lost connection does not end the call; it shows as reconnecting until the peer
                // reports Connected again.
                aliceSide->peer()->raiseIceState(IceConnectionState::Disconnected);
                ASSERT_TRUE(waitFor([&] { return page->call()->reconnecting(); }));
                save(QStringLiteral("reconnecting"));
                aliceSide->peer()->raiseIceState(IceConnectionState::Connected);
                // The card is photographed for the voice call alone, which gives one picture per
                // theme and language.
                if (QString::fromLatin1(type) == QLatin1String("AUDIO")) {
                    const std::shared_ptr<ActiveCallSession> session = page->session();
                    page->minimize();
                    OneToOneFloatingWindow* card = nullptr;
                    ASSERT_TRUE(waitFor([&] { return (card = aliceWindow->findChild<OneToOneFloatingWindow*>()); }));
                    QCoreApplication::processEvents();
                    ASSERT_TRUE(aliceWindow->grab().save(
                        QDir(folder).filePath(QStringLiteral("floating_call_window_%1.png").arg(suffix))));
                    card->openButton()->click();
                    // The first page was deleted when the call was minimised, so page is set to
                    // the restored one, which the steps after this block use.
                    ASSERT_TRUE(waitFor([&] { return (page = qobject_cast<CallScreen*>(aliceRouter->topPage())); }));
                    drop();
                }
                // Brings the length on the server into line with the 65 s passed on the clock, so
                // the ended picture shows that talk time.
                backdateTalk(callId, 65s);
                runTask(bobCalls->leave(callId));
                ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ended; }));
                save(QStringLiteral("ended"));
                // Lets the page close and be deleted before the next call opens its own on the
                // same router.
                advance(2700ms);
                drop();
                settle();
            }
        }
    }
    // Theme and language belong to the whole process and would otherwise reach the tests that
    // follow.
    applyAppTheme(Brightness::Light);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
}

TEST(CallScreenTexts, EndTextsAndControlToasts)
{
    const AppLocalizations en = AppLocalizations::english();
    const AppLocalizations zh = AppLocalizations::chinese();
    // An unset text means that the key has no end text of its own and endText returns nothing.
    struct Case {
        const char* key;
        std::optional<QString> english;
        std::optional<QString> chinese;
    };
    // The first refusal and the permanent one share a text. The last three keys give none in
    // either language, so for them the caller has to find its words elsewhere.
    const Case cases[] = {
        {"microphonePermissionRequired", "Microphone access is required for voice calls", "语音通话需要麦克风权限"},
        {"microphonePermanentlyDenied", "Microphone access is required for voice calls", "语音通话需要麦克风权限"},
        {"callTypeConflict", "An active call already uses a different call type. End it before starting a video call.",
         "当前通话类型不同，请先结束当前通话后再发起视频通话。"},
        {"callNoAnswer", "No answer", "无人接听"},
        {"callConnectionFailed", "Connection failed", "连接失败"},
        {"callBusy", std::nullopt, std::nullopt},
        {"callRejected", std::nullopt, std::nullopt},
        {"callStartFailed", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CallScreen::endText(QString::fromLatin1(c.key), en), c.english);
        EXPECT_EQ(CallScreen::endText(QString::fromLatin1(c.key), zh), c.chinese);
    }
    EXPECT_EQ(CallScreen::transientErrorText("unmuteFailed", en), "Couldn't turn on your mic");
    EXPECT_EQ(CallScreen::transientErrorText("muteFailed", en), "Couldn't turn off your mic");
    EXPECT_EQ(CallScreen::transientErrorText("cameraToggleFailed", zh), "无法切换相机状态");
    EXPECT_EQ(CallScreen::transientErrorText("cameraPermissionRequired", en),
              "Camera and microphone access is required");
    // The check covers the camera keys as well as other permission keys, and a call that ended
    // without a key is no permission case.
    EXPECT_TRUE(CallScreen::isPermissionKey(QStringLiteral("cameraPermissionPermanentlyDenied")));
    EXPECT_FALSE(CallScreen::isPermissionKey(QStringLiteral("callBusy")));
    EXPECT_FALSE(CallScreen::isPermissionKey(std::nullopt));
    // Leading spaces are skipped and the letter is put in upper case; a name that is blank or
    // empty has no first letter and gives a question mark.
    EXPECT_EQ(floatingCallInitial("  bob"), "B");
    EXPECT_EQ(floatingCallInitial("   "), "?");
    EXPECT_EQ(floatingCallInitial(""), "?");
}

}  // namespace
}  // namespace quillo::testing
