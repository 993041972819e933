// The active call slots between two real clients on the reference server,
// over the scripted WebRTC stack and the manual clock: a new session
// replacing the old one, the in-call flag, the self-disposal of a minimised
// session, restore, ending every call, the meeting slot, and the
// already-on-a-call notice with its one-notice rule, its tap and its hiding.

#include "lib/calls/active_call_session.h"

#include "lib/app/toast_controller.h"
#include "lib/base/app_state.h"
#include "lib/base/clock.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/voice_call.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/meetings_registration.h"
#include "lib/meetings/voice_meeting.h"
#include "tests/calls/voice_call_fixture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

using S = VoiceCallStatus;
using namespace std::chrono_literals;

// The views' side of the slot: what was inserted, removed and pushed.
class RecordingOverlay : public CallOverlayHost {
public:
    void insertFloatingWindow(ActiveCallSession&, QObject*) override { ++inserted; }
    void removeFloatingWindow(ActiveCallSession&) override { ++removed; }
    // The raw pointers are kept for identity checks; nothing here owns a session, so they are
    // compared but not followed.
    void pushCallScreen(ActiveCallSession& session, QObject*) override { pushed.append(&session); }
    int inserted = 0;
    int removed = 0;
    QList<ActiveCallSession*> pushed;
};

// The toasts as the shell would show them, with their taps.
class TappableToasts : public ToastPresenter {
public:
    // Accepting every screen, a null one included, lets guardAlreadyOnCall() run without a page in
    // most of these tests.
    bool canPresent(const QObject*) const override { return true; }
    void present(const ToastContent& content, const QObject*) override
    {
        shown.append(content.message);
        // A toast without a semantics label adds an empty string, so labels and shown keep
        // matching indexes.
        labels.append(content.semanticsLabel.value_or(QString()));
        // Only the latest toast's tap is kept. remove() leaves it and the history in place, so
        // visible alone tells whether a toast is still up.
        tap = content.onTap;
        visible = true;
    }
    void remove() override { visible = false; }
    QStringList shown;
    QStringList labels;
    std::function<void()> tap;
    bool visible = false;
};

// Stands for a group call page that closes as soon as it is opened. The co_return is what makes
// the function a coroutine that yields a finished task.
QCoro::Task<void> groupPageClosed()
{
    co_return;
}

// A group call session over a call without a server or a room: enough for
// the slot, which only reads the call's status and leaves it.
std::shared_ptr<ActiveGroupCallSession> offlineGroupSession(const QString& conversationId)
{
    GroupCallArgs args;
    args.conversationId = conversationId;
    args.title = QStringLiteral("Team");
    GroupConversation::Fields fields;
    fields.id = conversationId;
    return ActiveGroupCallSession::create(QStringLiteral("AUDIO"), conversationId, GroupConversation(fields),
                                          GroupCall::create(GroupCallDependencies(), args));
}

// Fixed peer data, made without asking the server.
UserSummary bobSummary()
{
    UserSummary::Fields fields;
    fields.id = QStringLiteral("u-bob");
    fields.displayName = QStringLiteral("Bob");
    return UserSummary(fields);
}

// Runs each test against the process-wide call slots, toast controller, hooks and in-call flag.
// SetUp points these at members of the fixture, so TearDown has to detach each of them before the
// members are destroyed.
class ActiveCallSlotTest : public VoiceCallTest {
protected:
    void SetUp() override
    {
        VoiceCallTest::SetUp();
        // The aliasing constructor with an empty owner gives a shared_ptr that points at the
        // fixture's clock without owning it. It never deletes the member, but it would also dangle
        // after the test, which is why TearDown sets the app clock back to null.
        setAppClock(std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &clock));
        setCallOverlayHost(&overlay);
        ToastController::instance().resetForTesting();
        ToastController::instance().setPresenter(&toasts);
        // The notice's text is compared word for word in English below.
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        registerGroupCallSlot();
        registerMeetingCallSlot();
        // Records each change of the flag in order. The value at the time of registration is not
        // recorded: the first entry expected below is the true of the first session.
        flagListener = inCallNotifier().addListener([this](const bool& on) { flags.append(on); });
    }
    void TearDown() override
    {
        // The listener goes first because the disposals below change the flag, and its lambda
        // holds a pointer to this fixture.
        inCallNotifier().removeListener(flagListener);
        // The local shared_ptr keeps the session alive while dispose() takes it out of the slot.
        if (const auto session = activeCallSession())
            session->dispose();
        setActiveGroupCallSession(nullptr);
        // Work left over from the disposals runs here, while the presenter, the overlay and the
        // clock are still in place.
        settle();
        ToastController::instance().setPresenter(nullptr);
        ToastController::instance().resetForTesting();
        setCallOverlayHost(nullptr);
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
        setAppClock(nullptr);
        VoiceCallTest::TearDown();
    }

    // Alice's call, joined by Bob over REST, then connected on the server.
    std::shared_ptr<VoiceCall> ongoing()
    {
        auto call = session(*aliceSide);
        start(call->startCall());
        // The waits use EXPECT because the fatal ASSERT macros need a function that returns void.
        // A failed wait therefore does not stop this helper.
        EXPECT_TRUE(waitFor([&] { return call->status() == S::ringing; }));
        // The call id is read after the wait for ringing, since it is an optional that must be
        // filled before it is dereferenced.
        runTask(bobCalls->joinCall(*call->callId()));
        EXPECT_TRUE(waitFor([&] { return call->status() == S::connecting; }));
        runTask(bobCalls->markConnected(*call->callId()));
        EXPECT_TRUE(waitFor([&] { return call->status() == S::ongoing; }));
        return call;
    }
    // Creating the session also puts it in the slot. The call is taken by value, so a test that
    // passes its own variable keeps a reference to check the call after the session is disposed.
    std::shared_ptr<ActiveCallSession> slotOf(std::shared_ptr<VoiceCall> call)
    {
        return ActiveCallSession::create(QStringLiteral("AUDIO"), bobSummary(), std::move(call));
    }

    RecordingOverlay overlay;
    TappableToasts toasts;
    // A bare object is enough as the navigator, since the recording overlay ignores it.
    QObject navigator;
    QList<bool> flags;
    int flagListener = 0;
};

TEST_F(ActiveCallSlotTest, ANewSessionReplacesTheOldWithoutItsHangUpAndTheOldCallStillLeaves)
{
    connect(*alice);
    connect(*bob);
    auto first = ongoing();
    // Copied now because the leave is looked up by this id after the call has been disposed.
    const QString callId = *first->callId();
    auto firstSession = slotOf(first);
    EXPECT_EQ(firstSession->conversationId(), conversationId);
    EXPECT_EQ(activeCallSession(), firstSession);
    EXPECT_EQ(flags, QList<bool>({true}));
    int heard = 0;
    QObject::connect(firstSession.get(), &ActiveCallSession::changed, [&] { ++heard; });

    auto secondSession = slotOf(session(*aliceSide));
    EXPECT_TRUE(firstSession->disposed());
    EXPECT_TRUE(first->disposed());
    // Disposal alone leaves the status as it was, whereas a hang-up would have moved it to ended.
    // The server still gets its leave, which the wait below checks.
    EXPECT_EQ(first->status(), S::ongoing) << "no hang-up ran";
    EXPECT_EQ(activeCallSession(), secondSession);
    EXPECT_GE(heard, 1) << "the old session heard the slot change";
    EXPECT_TRUE(inCallNotifier().value());
    ASSERT_TRUE(waitFor([&] { return leaves(callId).size() == 1; })) << "the disposal's leave";

    secondSession->dispose();
    EXPECT_EQ(activeCallSession(), nullptr);
    // Replacing a session is not silent for the flag: true for the first, false as it goes, true
    // for the second, then false from the dispose above.
    EXPECT_EQ(flags, QList<bool>({true, false, true, false}));
    settle();
    // Checked again after settling, so a late second leave for the first call would be caught.
    EXPECT_EQ(leaves(callId).size(), 1);
}

TEST_F(ActiveCallSlotTest, AMinimisedSessionWhoseCallEndsDisposesItselfAfterTheListenersOfThatChange)
{
    connect(*alice);
    connect(*bob);
    struct Case {
        const char* name;
        bool minimise;
        bool disposesItself;
    };
    const Case cases[] = {{"minimised", true, true}, {"full screen", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto call = ongoing();
        auto active = slotOf(call);
        if (c.minimise) {
            active->minimize(&navigator);
            EXPECT_TRUE(active->minimized());
            EXPECT_TRUE(active->hasFloatingWindow());
        }
        QList<bool> disposedWhenHeard;
        // Connected after the session was created, and Qt runs slots in connection order. A
        // session that disposed itself directly inside its own handler would already read as
        // disposed here.
        const QMetaObject::Connection hearing = QObject::connect(call.get(), &VoiceCall::changed, [&] {
            if (call->status() == S::ended)
                disposedWhenHeard.append(active->disposed());
        });
        // The overlay's counter runs on across both cases, so each case compares against its own
        // starting value.
        const int removedBefore = overlay.removed;
        runTask(bobCalls->leave(*call->callId()));
        ASSERT_TRUE(waitFor([&] { return call->status() == S::ended; }));
        ASSERT_FALSE(disposedWhenHeard.isEmpty());
        EXPECT_FALSE(disposedWhenHeard.first());
        // The self-disposal is put off until after the change has been delivered; settling gives
        // it time to run.
        settle();
        EXPECT_EQ(active->disposed(), c.disposesItself);
        EXPECT_EQ(activeCallSession() == nullptr, c.disposesItself);
        EXPECT_EQ(inCallNotifier().value(), !c.disposesItself);
        EXPECT_EQ(overlay.removed - removedBefore, c.minimise ? 1 : 0);
        // The lambda refers to variables of this loop pass, so it is cut off before they go and
        // before the dispose below.
        QObject::disconnect(hearing);
        // Empties the slot for the next case. For the minimised case this is a second dispose,
        // which the session has to accept.
        active->dispose();
    }
}

TEST_F(ActiveCallSlotTest, RestoreNeedsALiveSessionInTheSlotWithANavigator)
{
    struct Case {
        const char* name;
        bool minimise;
        bool leaveSlot;
        bool dispose;
        bool pushes;
    };
    const Case cases[] = {
        {"minimised in the slot", true, false, false, true},
        {"never minimised: no navigator", false, false, false, false},
        {"no longer in the slot", true, true, false, false},
        {"disposed", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        overlay.pushed.clear();
        auto active = slotOf(session(*aliceSide));
        // Minimising comes before leaving the slot or disposing, so that the last two cases do
        // have a navigator and fail to restore for their own reason.
        if (c.minimise)
            active->minimize(&navigator);
        // Empties the slot without disposing the session, which is what separates this case from
        // the last one.
        if (c.leaveSlot)
            setActiveCallSession(nullptr);
        if (c.dispose)
            active->dispose();
        active->restoreFromMinimized();
        EXPECT_EQ(overlay.pushed.size(), c.pushes ? 1 : 0);
        if (c.pushes) {
            EXPECT_EQ(overlay.pushed.first(), active.get());
            EXPECT_FALSE(active->minimized());
            EXPECT_FALSE(active->hasFloatingWindow());
        }
        active->dispose();
    }
}

TEST_F(ActiveCallSlotTest, TheRemoteRendererIsHeldAndBoundOnlyForAVideoCall)
{
    struct Case {
        const char* type;
        bool bound;
    };
    for (const Case& c : {Case{"VIDEO", true}, Case{"AUDIO", false}}) {
        SCOPED_TRACE(c.type);
        auto active = ActiveCallSession::create(QString::fromLatin1(c.type), bobSummary(),
                                                session(*aliceSide, QString::fromLatin1(c.type)));
        // An audio call gets a renderer as well; what differs between the types is whether video
        // is bound to it.
        ASSERT_TRUE(waitFor([&] { return active->remoteRenderer() != nullptr; }));
        EXPECT_EQ(active->remoteVideoBound(), c.bound);
        active->dispose();
        EXPECT_EQ(active->remoteRenderer(), nullptr);
        EXPECT_FALSE(active->remoteVideoBound());
    }
}

TEST_F(ActiveCallSlotTest, EndingAllCallsEndsTheOneToOneAndTheGroupCallTogether)
{
    connect(*alice);
    connect(*bob);
    auto call = ongoing();
    const QString callId = *call->callId();
    auto active = slotOf(call);
    auto group = offlineGroupSession(QStringLiteral("g-1"));
    EXPECT_TRUE(isAnyCallActiveNow());

    runTask(endAllCallSessions());
    EXPECT_TRUE(active->disposed());
    // Unlike a replaced session, whose call stays ongoing, this one is hung up before it is
    // disposed.
    EXPECT_EQ(call->status(), S::ended) << "hung up the normal way";
    EXPECT_TRUE(group->disposed());
    EXPECT_EQ(group->call()->status(), GroupCallStatus::ended) << "left the normal way";
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_FALSE(isAnyCallActiveNow());
    EXPECT_FALSE(inCallNotifier().value());
    settle();
    // The hang-up and the disposal together still send a single leave.
    EXPECT_EQ(leaves(callId).size(), 1);
}

TEST_F(ActiveCallSlotTest, AMeetingCountsOnlyUntilItIsClosed)
{
    const auto meeting = std::make_shared<VoiceMeeting>(
        GroupConversation(), nullptr, VoiceMeeting::MeetingChanged(), VoiceMeeting::MeetingClosed(),
        std::make_shared<MeetingRepository>(alice->api), MeetingJoinResponse());
    meeting->activate();
    EXPECT_TRUE(isAnyCallActiveNow());
    EXPECT_TRUE(guardAlreadyOnCall());
    runTask(meeting->close());
    EXPECT_FALSE(isAnyCallActiveNow());
    EXPECT_FALSE(inCallNotifier().value());
    EXPECT_FALSE(isAlreadyOnCallNoticeShowing()) << "the closed meeting took its notice";
    // The notice shown while the meeting was open left an entry, which would hide whether the next
    // guard shows one.
    toasts.shown.clear();
    EXPECT_FALSE(guardAlreadyOnCall());
    EXPECT_TRUE(toasts.shown.isEmpty());
}

TEST_F(ActiveCallSlotTest, TwoPressesKeepOneNoticeAndExtendItByTwoSeconds)
{
    EXPECT_FALSE(guardAlreadyOnCall()) << "no call";
    EXPECT_TRUE(toasts.shown.isEmpty());

    auto active = slotOf(session(*aliceSide));
    EXPECT_TRUE(guardAlreadyOnCall());
    ASSERT_EQ(toasts.shown.size(), 1);
    EXPECT_EQ(toasts.shown.first(), QStringLiteral("You're already on a call\nEnd it before starting a new one"));
    EXPECT_EQ(toasts.labels.first(), QStringLiteral("You're already on a call. End it before starting a new one"));
    clock.advance(1500ms);
    EXPECT_TRUE(guardAlreadyOnCall());
    EXPECT_EQ(toasts.shown.size(), 1) << "one notice";
    // The second press came at 1.5 s and moved the end from 2 s to 3.5 s. This step reaches 3.4 s,
    // and the next one 3.6 s.
    clock.advance(1900ms);
    EXPECT_TRUE(toasts.visible) << "3.4 s after the first press";
    clock.advance(200ms);
    EXPECT_FALSE(toasts.visible) << "2 s after the second press";
    EXPECT_FALSE(isAlreadyOnCallNoticeShowing());

    // Once its toast is gone, the next press shows a new notice.
    EXPECT_TRUE(guardAlreadyOnCall());
    EXPECT_EQ(toasts.shown.size(), 2);
    active->dispose();
}

TEST_F(ActiveCallSlotTest, TheNoticeHidesWhenItsCallEndsOrTheSlotChanges)
{
    struct Case {
        const char* name;
        bool anotherSession;
    };
    const Case cases[] = {{"the call ends", false}, {"another session", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto active = slotOf(session(*aliceSide));
        EXPECT_TRUE(guardAlreadyOnCall());
        ASSERT_TRUE(toasts.visible);
        // The returned pointer is dropped on purpose of the check: the slot itself keeps the new
        // session alive until it is disposed below.
        if (c.anotherSession)
            slotOf(session(*aliceSide));
        else
            runTask(active->end(true));
        EXPECT_FALSE(toasts.visible);
        EXPECT_FALSE(isAlreadyOnCallNoticeShowing());
        if (const auto current = activeCallSession())
            current->dispose();
    }

    // The caller's screen going takes the notice too.
    auto active = slotOf(session(*aliceSide));
    // Held by pointer so that the test can destroy the screen while the notice is up.
    auto screen = std::make_unique<QObject>();
    EXPECT_TRUE(guardAlreadyOnCall(screen.get()));
    ASSERT_TRUE(toasts.visible);
    screen.reset();
    EXPECT_FALSE(toasts.visible);
    active->dispose();
}

TEST_F(ActiveCallSlotTest, TheNoticesTapRestoresTheMinimisedCall)
{
    auto active = slotOf(session(*aliceSide));
    active->minimize(&navigator);
    EXPECT_TRUE(guardAlreadyOnCall());
    // Calling an empty std::function would throw, so the test stops here if the toast came without
    // a tap.
    ASSERT_TRUE(toasts.tap);
    toasts.tap();
    EXPECT_FALSE(isAlreadyOnCallNoticeShowing());
    EXPECT_FALSE(toasts.visible);
    ASSERT_EQ(overlay.pushed.size(), 1);
    EXPECT_EQ(overlay.pushed.first(), active.get());
    EXPECT_FALSE(active->minimized());

    // The group call comes back the same way.
    active->dispose();
    int restored = 0;
    // The opener refers to a local counter, so it is cleared at the end of the test, before that
    // counter goes out of scope.
    setGroupCallPageOpener([&restored](GroupCallStartArgs) {
        ++restored;
        return groupPageClosed();
    });
    auto group = offlineGroupSession(QStringLiteral("g-1"));
    EXPECT_TRUE(inCallNotifier().value());
    EXPECT_TRUE(guardAlreadyOnCall());
    // This is the tap of the second toast, which replaced the one-to-one call's.
    toasts.tap();
    settle();
    EXPECT_EQ(restored, 1);
    setGroupCallPageOpener({});
    // Emptying the slot is enough to turn the flag off.
    setActiveGroupCallSession(nullptr);
    EXPECT_FALSE(inCallNotifier().value());
}

}  // namespace
}  // namespace quillo::testing
