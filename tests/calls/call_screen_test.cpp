// The one-to-one call page between two real clients on the reference server,
// over the sealed transport: the page starts or joins the call, shows its
// status and end reason, toasts once, closes on the manual clock,
// and its back gesture asks or minimises; a restore takes back the session.
// The media is the scripted stack.

#include "lib/calls/views/call_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/views/calls_routes.h"
#include "lib/calls/views/floating_call_window.h"
#include "lib/calls/views/voice_call_layout.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/run_task.h"

#include <QAbstractButton>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = VoiceCallStatus;
using namespace std::chrono_literals;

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
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked.append(request);
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
    QList<ConfirmDialogRequest> asked;
    bool answer = false;
};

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
        setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        setDialogHooks(&dialogs);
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
        installCallsRoutes(*aliceRouter);
    }
    void TearDown() override
    {
        setDialogHooks(nullptr);
        setCallOverlayHost(nullptr);
        aliceWindow.reset();
        bobWindow.reset();
        settle();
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
    CallStartArgs toBob(const QString& type = QStringLiteral("AUDIO"))
    {
        CallStartArgs args;
        args.peer = summaryOf(bobId, QStringLiteral("Bob"));
        args.conversationId = conversationId;
        args.callType = type;
        return args;
    }
    CallStartArgs answerAlice(const QString& callId)
    {
        CallStartArgs args;
        args.peer = summaryOf(aliceId, QStringLiteral("Alice"));
        args.conversationId = conversationId;
        args.answeredCallId = callId;
        return args;
    }
    static QString statusOf(CallScreen* page) { return page->voiceLayout()->statusLabel()->text(); }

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
    struct Case {
        const char* name;
        // How the call ends after Bob's page joined it.
        std::function<void(const QString& callId, CallScreen* bobPage)> end;
        std::chrono::milliseconds talk;
        const char* reason;
        QStringList toasts;
    };
    const Case cases[] = {
        {"Bob declines",
         [&](const QString& callId, CallScreen*) { runTask(bobCalls->rejectCall(callId)); },
         0ms,
         "User declined",
         {"Failed to start call"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.shown.clear();
        QPointer<CallScreen> page = open(aliceRouter, *aliceSide, toBob());
        EXPECT_EQ(page->session(), activeCallSession());
        ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ringing; }));
        EXPECT_EQ(statusOf(page), "Calling…");
        const QString callId = *page->call()->callId();
        if (c.talk > 0ms) {
            runTask(bobCalls->joinCall(callId));
            ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::connecting; }));
            EXPECT_EQ(statusOf(page), "Connecting…");
            runTask(bobCalls->markConnected(callId));
            ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ongoing; }));
            advance(c.talk);
        }
        c.end(callId, nullptr);
        ASSERT_TRUE(waitFor([&] { return page->call()->status() == S::ended; }));
        settle();
        EXPECT_EQ(statusOf(page), QString::fromUtf8(c.reason));
        EXPECT_EQ(toasts.shown, c.toasts);
        ASSERT_TRUE(page->closeScheduled());
        // The close comes 2.6 s after the end, not before.
        advance(2500ms);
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
    dialogs.answer = false;
    aliceRouter->handleBackGesture();
    settle();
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
    const std::shared_ptr<ActiveCallSession> session = page->session();
    const std::shared_ptr<VoiceCall> call = page->call();
    aliceRouter->handleBackGesture();
    ASSERT_TRUE(waitFor([&] { return session->minimized(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull());
    EXPECT_TRUE(session->minimized());
    EXPECT_FALSE(session->disposed());
    EXPECT_EQ(call->status(), S::ongoing);
    EXPECT_TRUE(leaves(callId).isEmpty());
    EXPECT_EQ(dialogs.asked.size(), 1);

    // Back on the same session: no second call, no new request.
    watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
    CallStartArgs again = toBob();
    again.runningSession = session;
    QPointer<CallScreen> restored = open(aliceRouter, *aliceSide, again);
    EXPECT_EQ(restored->call(), call);
    EXPECT_FALSE(restored->ownsCall());
    EXPECT_FALSE(session->minimized());
    settle();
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

    // The peer ends the minimised call: the session goes.
    runTask(bobCalls->leave(callId));
    ASSERT_TRUE(waitFor([&] { return session->disposed(); }));
    EXPECT_EQ(activeCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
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
    EXPECT_TRUE(page->allowPop());
    ASSERT_TRUE(waitFor([&] { return !page->allowPop(); }));
    EXPECT_FALSE(session->minimized());
    EXPECT_EQ(aliceRouter->topPage(), page.data());

    dialogs.answer = false;
    aliceRouter->handleBackGesture();
    settle();
    EXPECT_EQ(dialogs.asked.size(), 1) << "the back gesture asks instead of popping";
    EXPECT_EQ(aliceRouter->topPage(), page.data());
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
    EXPECT_TRUE(window()->statusLabel()->text().startsWith("00:0")) << window()->statusLabel()->text().toStdString();
    // A smaller window keeps the card inside.
    aliceWindow->resize(400, 400);
    QCoreApplication::processEvents();
    EXPECT_EQ(window()->position(), QPoint(400 - 176 - 12, 12));

    // The open icon brings the page back on the same session.
    watchRequests(QStringLiteral("POST"), QStringLiteral("/api/calls"));
    window()->openButton()->click();
    CallScreen* restored = nullptr;
    ASSERT_TRUE(waitFor([&] { return (restored = qobject_cast<CallScreen*>(aliceRouter->topPage())); }));
    EXPECT_EQ(restored->session(), session);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    EXPECT_EQ(leaves(callId).size(), 1);
    EXPECT_EQ(activeCallSession(), nullptr);
}

TEST(CallScreenTexts, EndTextsAndControlToasts)
{
    const AppLocalizations en = AppLocalizations::english();
    const AppLocalizations zh = AppLocalizations::chinese();
    struct Case {
        const char* key;
        std::optional<QString> english;
        std::optional<QString> chinese;
    };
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
    EXPECT_TRUE(CallScreen::isPermissionKey(QStringLiteral("cameraPermissionPermanentlyDenied")));
    EXPECT_FALSE(CallScreen::isPermissionKey(QStringLiteral("callBusy")));
    EXPECT_FALSE(CallScreen::isPermissionKey(std::nullopt));
    EXPECT_EQ(floatingCallInitial("  bob"), "B");
    EXPECT_EQ(floatingCallInitial("   "), "?");
    EXPECT_EQ(floatingCallInitial(""), "?");
}

}  // namespace
}  // namespace quillo::testing
