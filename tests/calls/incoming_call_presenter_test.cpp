// The incoming-call presentation on a test router and the manual clock: the
// route and its retries, the 46 s time-out, the end of a presented call, the
// take-down on accept and the native call UI's answer, over fake native
// sides of the call UI and the ring tone.

#include "lib/app/app_lifecycle.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/incoming_call_presenter.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/models/chat_session_records.h"
#include "tests/calls/incoming_call_test_support.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include "embedding/method_codec.h"

#include <QJsonObject>

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::RecordingNativeSide;
using testing::runTask;
using testing::TestRouter;
using testing::waitUntil;

// The id feeds the other fields: "c1" gives the conversation "conv-c1", which the accept test
// looks for in the call page's arguments. No user is embedded, so the caller can only come from
// the initiator id "alice". Passing "SFU" as the mode makes it a group call.
CallRecord ringingCall(const QString& id, const QString& mode = QStringLiteral("P2P"))
{
    CallRecord call;
    call.id = id;
    call.conversationId = QStringLiteral("conv-") + id;
    call.initiatorId = QStringLiteral("alice");
    call.type = QStringLiteral("AUDIO");
    call.mode = mode;
    call.status = QStringLiteral("RINGING");
    return call;
}

// Stands in for the accept handler: it notes the id and answers with the result it is given. The
// call is taken by value so that it lives in the coroutine's own frame. The list is only pointed
// to, so it must outlive the task.
QCoro::Task<bool> recordAccept(QStringList* into, CallRecord call, bool result)
{
    into->append(call.id);
    co_return result;
}

// The fixture wires a real handler, and the presenter it owns, to a test router, a manual clock
// and a scripted lifecycle. Tests act through show(), handler events or native method calls, move
// time with advance(), and then read the router's stack, the recorded native invocations and the
// log.
class IncomingCallPresenterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Puts one root page on the stack, so that an incoming page is the second one and can be
        // popped; the router refuses to pop its last page.
        router.go(QStringLiteral("/chats"), QVariant());
        setRouterHooks(&router);
        IncomingCallDependencies deps;
        deps.callUi = callUi;
        deps.callService = std::make_shared<CallService>();
        deps.ringtone = ringtone;
        // This shared_ptr shares ownership with an empty one, so it points at the fixture's clock
        // without owning it. A plain shared_ptr would try to delete a member.
        deps.clock = std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock);
        deps.lifecycle = &lifecycle;
        handler = std::make_unique<IncomingCallHandler>(std::move(deps));
    }
    void TearDown() override
    {
        // The pushed pages' tasks end with their pages.
        router.go(QStringLiteral("/chats"), QVariant());
        // Dropping the pages completes the pushes that wait on them, but their tasks still need
        // the event loop to finish. The handler may go only after that, since such a task can
        // still be using it.
        ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
        handler.reset();
        setRouterHooks(nullptr);
    }
    IncomingCallPresenter& presenter() { return handler->presenter(); }
    // Lets the native invocations answer; a pushed page's task runs on
    // while the page stays.
    void settle()
    {
        // The condition never holds, so the wait lasts its full 30 ms of real time and its result
        // means nothing. The manual clock does not move meanwhile.
        waitUntil([] { return false; }, 30ms);
    }
    // Moving the manual clock only makes timers due; the settle afterwards gives the tasks they
    // wake a chance to run before the test checks anything.
    void advance(std::chrono::milliseconds by)
    {
        clock.advance(by);
        settle();
    }
    // Hands over the handler's own ended ids, so a call that was marked as ended is refused here
    // too.
    void show(const CallRecord& call) { presenter().show(call, handler->endedCallIds()); }
    // Builds the call the native UI would send. Tests give it straight to the bridge's
    // onMethodCall, while the recording side sees only what goes the other way.
    static embedding::MethodCall nativeEvent(const char* method, const QString& callId)
    {
        embedding::MethodCall call;
        call.method = QString::fromLatin1(method);
        call.arguments = QVariantMap{{QStringLiteral("callId"), callId}};
        return call;
    }

    ManualClock clock;
    TestRouter router;
    ScriptedLifecycleSource lifecycle;
    // The two native sides are declared before the bridges, so they already answer on their
    // channels when the bridges are built and are destroyed after them.
    RecordingNativeSide callKit{kCallKitChannel};
    RecordingNativeSide ringtoneSide{kRingtoneChannel};
    std::shared_ptr<CallUiBridge> callUi = std::make_shared<CallUiBridge>();
    std::shared_ptr<CallRingtone> ringtone = std::make_shared<CallRingtone>();
    // Declared after the clock, router and lifecycle that it uses through plain pointers, so it is
    // destroyed before them.
    std::unique_ptr<IncomingCallHandler> handler;
    LogCapture log;
};

TEST_F(IncomingCallPresenterTest, ACallShownOnTheSplashGoesToTheChatsFirstThenItsRouteWithItsExtra)
{
    // Replaces the "/chats" page from SetUp by the splash. The expected stack then shows that the
    // presenter itself went to the chats before it pushed the incoming page.
    router.go(QStringLiteral("/"), QVariant());
    CallRecord call = ringingCall("c1", "SFU");
    show(call);
    settle();
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/incoming-call"}));
    const auto args = router.top().extra.value<IncomingCallArgs>();
    EXPECT_EQ(args.call.id, "c1");
    EXPECT_EQ(args.caller->id, "alice") << "no embedded user: the initiator id";
    EXPECT_TRUE(args.isSfu);
    EXPECT_EQ(args.navigator, &router);
    EXPECT_TRUE(presenter().isShowing());
    EXPECT_TRUE(presenter().routePushed());
    EXPECT_TRUE(presenter().isIncomingRouteOnTop());
    // This line is logged on entry, before the push, which is why it says routePushed=false
    // although the route is up by now.
    EXPECT_TRUE(log.contains("[IncomingTrace] show callId=c1 routePushed=false"));
    EXPECT_TRUE(log.contains("[IncomingTrace] route pushed callId=c1"));
    // The group flag follows from the "SFU" mode given above.
    EXPECT_TRUE(log.contains("[IncomingTrace] report CallKit begin callId=c1 isGroup=true"));
    EXPECT_EQ(callKit.count("reportIncomingCall:c1"), 1);
    EXPECT_TRUE(ringtone->isPlaying());
    show(call);
    EXPECT_EQ(router.locations().size(), 2) << "the presented call is not shown twice";
}

TEST_F(IncomingCallPresenterTest, WithoutANavigatorTheRetriesPushOnceOneExistsAndGiveUpAfterFortyTicks)
{
    setRouterHooks(nullptr);
    show(ringingCall("c1"));
    // Five retry intervals pass with no router set, well below the limit of forty, so the retry is
    // still going when the router appears.
    advance(5 * IncomingCallPresenter::kRouteRetry);
    EXPECT_FALSE(presenter().routePushed());
    setRouterHooks(&router);
    advance(IncomingCallPresenter::kRouteRetry);
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/incoming-call"})) << "the first retry with one pushes";
    EXPECT_FALSE(presenter().isRouteRetrying());
    presenter().dismiss();
    settle();
    EXPECT_EQ(router.locations(), QStringList{"/chats"});

    setRouterHooks(nullptr);
    show(ringingCall("c2"));
    // Exactly the whole retry budget: forty intervals with no router. The router set afterwards
    // comes too late, though the call itself goes on ringing.
    advance(IncomingCallPresenter::kRouteRetryTicks * IncomingCallPresenter::kRouteRetry);
    EXPECT_FALSE(presenter().isRouteRetrying()) << "forty ticks, then no more";
    setRouterHooks(&router);
    advance(10 * IncomingCallPresenter::kRouteRetry);
    EXPECT_EQ(router.locations(), QStringList{"/chats"}) << "nothing is pushed after the last tick";
    EXPECT_TRUE(presenter().isShowing()) << "it still rings";
    // The time-out runs from the moment the call was shown, and the retries have used up part of
    // it, so a full period from here is certain to pass its end.
    advance(IncomingCallPresenter::kAutoDismiss);
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_EQ(callKit.count("endCall:c2"), 1);
    EXPECT_EQ(router.locations(), QStringList{"/chats"}) << "a route never pushed pops nothing";
}

TEST_F(IncomingCallPresenterTest, AnUnansweredCallGoesAfterFortySixSecondsWithItsCallUi)
{
    show(ringingCall("c1"));
    // Checks both sides of the limit: at 45,999 ms the call is still presented, and the last
    // millisecond takes it down.
    advance(IncomingCallPresenter::kAutoDismiss - 1ms);
    EXPECT_TRUE(presenter().isShowing());
    advance(1ms);
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_FALSE(presenter().activeCallId());
    EXPECT_EQ(router.locations(), QStringList{"/chats"});
    EXPECT_EQ(callKit.count("endCall:c1"), 1);
    EXPECT_FALSE(ringtone->isPlaying());
    EXPECT_TRUE(log.contains("[IncomingTrace] dismiss callId=c1 routePushed=true endCallKit=true"));
}

TEST_F(IncomingCallPresenterTest, TheEndOfThePresentedCallDismissesItAndAnotherCallsEndIsOnlyRemembered)
{
    show(ringingCall("c1"));
    // The call id comes under "callId" here and under "id" in the second event below; the handler
    // takes both forms. The id c9 is not the presented one, so it only joins the ended ids.
    handler->onSocketEnded(QJsonObject{{"callId", "c9"}, {"status", "ENDED"}});
    EXPECT_TRUE(presenter().isShowing());
    EXPECT_TRUE(handler->endedCallIds().contains("c9"));
    EXPECT_TRUE(log.contains("[IncomingTrace] socket ended callId=c9 status=ENDED active=c1"));
    handler->onSocketEnded(QJsonObject{{"id", "c1"}});
    settle();
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_EQ(router.locations(), QStringList{"/chats"});
    EXPECT_EQ(callKit.count("endCall:c1"), 1);
    // The end above put c1 among the ended ids, which show() passes on, so a late ringing record
    // cannot bring the call back.
    show(ringingCall("c1"));
    EXPECT_FALSE(presenter().isShowing()) << "an ended call is not shown again";
}

TEST_F(IncomingCallPresenterTest, DismissingACallWhoseRouteWasNeverPushedPopsNothing)
{
    setRouterHooks(nullptr);
    show(ringingCall("c1"));
    // The router is moved by hand while the presenter has none. That leaves two pages, so a pop
    // would succeed: a dismissal that popped blindly would take the chat away.
    router.go(QStringLiteral("/chats"), QVariant());
    (void)router.push(QStringLiteral("/chat/1"), QVariant());
    setRouterHooks(&router);
    presenter().dismiss();
    settle();
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/chat/1"}));
}

TEST_F(IncomingCallPresenterTest, AnAcceptPopsTwoStackedIncomingPages)
{
    show(ringingCall("c1"));
    // The second call is shown while the first is still presented, which puts another incoming
    // page on top of the first one. There is no settle before the check, so each push must happen
    // within show().
    show(ringingCall("c2"));
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/incoming-call", "/incoming-call"}));
    // One accept for c2 must clear both pages, including the one pushed for c1; otherwise the
    // older page would reappear under the accepted call.
    EXPECT_TRUE(presenter().popIncomingOnAccept("c2"));
    settle();
    EXPECT_EQ(router.locations(), QStringList{"/chats"});
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_TRUE(presenter().suppressedCallIds().contains("c2"));
    show(ringingCall("c2"));
    EXPECT_FALSE(presenter().isShowing()) << "an accepted call is not shown again";
    EXPECT_FALSE(presenter().popIncomingOnAccept("c3")) << "not the presented call";
}

TEST_F(IncomingCallPresenterTest, APagePushedOverTheIncomingPageStaysWhenTheCallEndsOrIsAccepted)
{
    // Each case is one way to take the call down. Both must leave the same stack, so the loop runs
    // the same checks for the two.
    struct Case {
        const char* name;
        std::function<void(IncomingCallPresenter&)> takeDown;
    };
    const Case cases[] = {
        {"the call ends", [](IncomingCallPresenter& presenter) { presenter.dismiss(); }},
        {"the call is accepted", [](IncomingCallPresenter& presenter) { presenter.popIncomingOnAccept("c1"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both rounds use c1. Taking it out of the suppressed ids keeps an earlier round from
        // stopping show() in the next one.
        handler->presenter().unsuppress("c1");
        show(ringingCall("c1"));
        (void)router.push(QStringLiteral("/chat/7"), QVariant());
        // The incoming page is still on the stack, but the chat covers it. A plain pop would
        // therefore remove the chat; only removing the page by its identity gives the stack
        // expected below.
        EXPECT_FALSE(presenter().isIncomingRouteOnTop());
        c.takeDown(presenter());
        settle();
        EXPECT_EQ(router.locations(), (QStringList{"/chats", "/chat/7"})) << "the chat stays, the incoming page goes";
        // Takes the chat off again, so the next round starts from "/chats" alone.
        router.pop(QVariant());
    }
}

TEST_F(IncomingCallPresenterTest, ANativeAnswerBeforeTheCallIsShownIsCarriedOutWhenItIsShown)
{
    QStringList accepted;
    bool result = true;
    // Only the accept handler is given. The two empty ones matter later: with no handler for a
    // native end, the presenter falls back to dismissing the call. The result is captured by
    // reference, so changing it below changes what the next accept answers.
    presenter().setHandlers(
        [&accepted, &result](CallRecord call, UserSummary, bool, RouterHooks*) {
            return recordAccept(&accepted, std::move(call), result);
        },
        {}, {});
    // No call is presented yet, so the answer cannot be carried out and its id is kept as pending.
    callUi->onMethodCall(nativeEvent("onAnswer", "c1"));
    settle();
    EXPECT_EQ(presenter().pendingNativeAnswerId(), "c1");
    EXPECT_TRUE(log.contains("[IncomingCallHandler] deferred native answer callId=c1 active=null"));
    // The id matches the pending answer, so the accept runs in place of the presentation: no
    // incoming page is left and nothing is reported to the call UI, where the user has already
    // answered.
    show(ringingCall("c1"));
    settle();
    EXPECT_EQ(accepted, QStringList{"c1"});
    EXPECT_FALSE(presenter().pendingNativeAnswerId());
    EXPECT_EQ(router.locations(), QStringList{"/chats"}) << "the answer goes on; no incoming page";
    EXPECT_EQ(callKit.count("reportIncomingCall:c1"), 0);

    result = false;
    presenter().dismiss();
    show(ringingCall("c2"));
    // This time the call is already presented, so the accept runs at once. The handler now answers
    // false, and the id stays pending because the answer was not carried out.
    callUi->onMethodCall(nativeEvent("onAnswer", "c2"));
    settle();
    EXPECT_EQ(accepted, (QStringList{"c1", "c2"}));
    EXPECT_EQ(presenter().pendingNativeAnswerId(), "c2") << "a refused accept stays pending";
    callUi->onMethodCall(nativeEvent("onEnd", "c2"));
    settle();
    EXPECT_FALSE(presenter().pendingNativeAnswerId());
    EXPECT_FALSE(presenter().isShowing()) << "without a native-end handler the call is dismissed";
    EXPECT_EQ(callKit.count("endCall:c2"), 0) << "the native side ended it itself";
}

TEST_F(IncomingCallPresenterTest, GoingToTheBackgroundStopsTheRingAndRingsThereAfterThreeHundredMilliseconds)
{
    show(ringingCall("c1"));
    settle();
    ASSERT_TRUE(ringtone->isPlaying());
    // The state is changed first and the change handled after it, so the presenter finds the app
    // already paused.
    lifecycle.setState(AppLifecycleState::Paused);
    startDetached(presenter().handleLifecycleChange(), "test", "lifecycle");
    settle();
    EXPECT_FALSE(ringtone->isPlaying());
    // Reaches the moment of the delayed background ring. Silence alone would not tell a deliberate
    // rest from a failed start, so the check on the log rules out the failure.
    advance(IncomingCallPresenter::kBackgroundRingDelay);
    EXPECT_FALSE(ringtone->isPlaying()) << "the background ring is the notification's, none here";
    EXPECT_TRUE(log.startingWith("[IncomingCallHandler] Incoming ring failed").isEmpty());
    lifecycle.setState(AppLifecycleState::Resumed);
    presenter().presentIfResumed();
    settle();
    EXPECT_TRUE(ringtone->isPlaying()) << "back in front, the page on top rings again";
}

TEST_F(IncomingCallPresenterTest, TheSuppressedIdsKeepFiftyOneAndTheOldestGoes)
{
    // Adds s0 to s51, which is 52 ids. Only 51 stay, so the last insertion pushes out s0 and s1
    // becomes the oldest.
    for (int i = 0; i < 52; ++i)
        presenter().suppress(QStringLiteral("s%1").arg(i));
    EXPECT_EQ(presenter().suppressedCallIds().size(), 51);
    EXPECT_FALSE(presenter().suppressedCallIds().contains("s0"));
    EXPECT_TRUE(presenter().suppressedCallIds().contains("s1"));
    EXPECT_TRUE(presenter().suppressedCallIds().contains("s51"));
}

TEST_F(IncomingCallPresenterTest, AnAcceptedCallReplacesItsIncomingPageByTheCallPageThatJoinsIt)
{
    CallRecord call = ringingCall("c1");
    // Leaves the record without a type, so that the "AUDIO" checked below must come from the
    // default and not from ringingCall.
    call.type.reset();
    show(call);
    settle();
    ASSERT_EQ(router.locations(), (QStringList{"/chats", "/incoming-call"}));
    // Takes a copy of the caller, because the incoming page and its extra are destroyed when the
    // call page replaces it.
    const UserSummary caller = router.top().extra.value<IncomingCallArgs>().caller;
    // The task finishes while "/call" is still on the stack, so answer() does not wait for the
    // call page to close.
    EXPECT_TRUE(runTask(handler->answer(call, caller, false)));
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/call"}));
    const auto args = router.top().extra.value<CallStartArgs>();
    EXPECT_EQ(args.peer->id, caller->id);
    EXPECT_EQ(args.conversationId, QStringLiteral("conv-c1"));
    EXPECT_EQ(args.callType, QStringLiteral("AUDIO")) << "a call without a type is a voice call";
    EXPECT_EQ(args.answeredCallId, std::optional<QString>(QStringLiteral("c1")));
    EXPECT_FALSE(presenter().isShowing());
    EXPECT_FALSE(handler->launcher().launchingCallId());

    // An ended call opens nothing.
    handler->markEnded(QStringLiteral("c2"));
    // The answer still reports true for an ended call, so only the unchanged stack shows that no
    // page was opened.
    EXPECT_TRUE(runTask(handler->answer(ringingCall("c2"), caller, false)));
    EXPECT_EQ(router.locations(), (QStringList{"/chats", "/call"}));
    router.go(QStringLiteral("/chats"), QVariant());
}

TEST_F(IncomingCallPresenterTest, WithoutANavigatorTheLauncherChecksFortyOneTimesThenFails)
{
    // Lets advance() drive the launcher's waits too. The pointer does not own the clock, so it is
    // taken back at the end of the test, before the fixture and its clock go.
    setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
    setRouterHooks(nullptr);
    CallRecord call = ringingCall("c1");
    // The outcome and the message are shared with the detached task, which may end after this
    // scope if a check returns early.
    auto outcome = std::make_shared<bool>(false);
    auto message = std::make_shared<QString>();
    // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
    // the coroutine's frame, while captures would die with the temporary lambda as soon as this
    // statement ends.
    startDetached(
        [](IncomingCallHandler* target, CallRecord accepted, std::shared_ptr<bool> done,
           std::shared_ptr<QString> error) -> QCoro::Task<void> {
            try {
                co_await target->answer(accepted, UserSummary(), false);
            } catch (const std::exception& failure) {
                *error = QString::fromUtf8(failure.what());
            }
            *done = true;
        }(handler.get(), call, outcome, message),
        QStringLiteral("test"), QStringLiteral("launch"));
    // The id is already set here without any settle, so the task ran up to its first wait inside
    // startDetached. This mark is what turns the second accept away.
    EXPECT_EQ(handler->launcher().launchingCallId(), std::optional<QString>(QStringLiteral("c1")));
    // A second accept while the first waits does nothing.
    EXPECT_TRUE(runTask(handler->answer(call, UserSummary(), false)));
    // The first check comes before any wait, so 41 checks have 40 waits between them. After 39
    // waits one is left, and the advance below supplies it.
    for (int wait = 0; wait < 39; ++wait)
        advance(CallScreenLauncher::kNavigatorCheckInterval);
    EXPECT_FALSE(*outcome) << "still waiting after 39 waits";
    advance(CallScreenLauncher::kNavigatorCheckInterval);
    ASSERT_TRUE(waitUntil([&] { return *outcome; }));
    EXPECT_EQ(*message, QStringLiteral("Navigator not ready to show call screen"));
    EXPECT_FALSE(handler->launcher().launchingCallId());
    setAppClock(nullptr);
    setRouterHooks(&router);
}

}  // namespace
}  // namespace quillo
