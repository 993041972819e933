// The process's group call slot: a new session ends the one before it, a
// minimised call that ends takes itself out, the page comes back with the
// session, and the teardown runs once. The calls run without a server or a
// room here; the slot only reads their status and leaves them.

#include "lib/group_calls/active_group_call_session.h"

#include "lib/calls/active_call_session.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/group_calls/group_call.h"
#include "tests/support/run_task.h"

#include <QCoreApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace quillo::testing {
namespace {

// Drives sessions through the process-wide group call slot and checks the traces they leave: this
// overlay host notes which sessions it is told to insert or remove, while the fixture below
// collects the in-call flag's values and the arguments of opened pages. A test makes a session
// with start(), acts on it, and runs settle() before reading anything that arrives through the
// event loop. The slot, the flag and the hooks outlive a test, so the fixture sets them up and
// clears them around each one.
struct RecordingOverlay final : GroupCallOverlayHost {
    QList<const ActiveGroupCallSession*> inserted;
    QList<const ActiveGroupCallSession*> removed;
    void insertFloatingWindow(ActiveGroupCallSession& session, QObject*) override { inserted << &session; }
    void removeFloatingWindow(ActiveGroupCallSession& session) override { removed << &session; }
};

// Finishes without suspending, so whoever awaits the page opener's result goes on at once, as if
// the page had closed right after it opened.
QCoro::Task<void> pageClosed()
{
    co_return;
}

class ActiveGroupCallSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Needed before every test, because TearDown replaces all call slot hooks with default
        // ones.
        registerGroupCallSlot();
        setGroupCallOverlayHost(&overlay);
        // Reset before the listener is added, so this change itself is not recorded in flags.
        inCallNotifier().setValue(false);
        flagListener = inCallNotifier().addListener([this](const bool& on) { flags << on; });
        setGroupCallPageOpener([this](GroupCallStartArgs args) {
            pages << args;
            return pageClosed();
        });
    }
    void TearDown() override
    {
        // The session goes first, and its queued work runs while the overlay, the opener and the
        // listener are still in place. These point into the fixture, so they have to be taken out
        // before it is destroyed.
        if (const auto session = activeGroupCallSession())
            session->dispose();
        settle();
        setGroupCallPageOpener({});
        inCallNotifier().removeListener(flagListener);
        setGroupCallOverlayHost(nullptr);
        callSlotHooks() = CallSlotHooks();
        inCallNotifier().setValue(false);
    }

    static void settle()
    {
        // Handling one event may post another, hence several passes. None of them waits, so work
        // that needs real time to pass is not covered.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }

    // The session is in the slot as soon as this returns. The group's id is the conversation id
    // and Bob is the only initial participant; the restore test reads both back from the page's
    // arguments.
    static std::shared_ptr<ActiveGroupCallSession> start(const QString& conversationId,
                                                         const QString& type = QStringLiteral("AUDIO"))
    {
        GroupCallArgs args;
        args.conversationId = conversationId;
        args.title = QStringLiteral("Team ") + conversationId;
        args.callType = type;
        UserSummary::Fields fields;
        fields.id = QStringLiteral("u-bob");
        fields.displayName = QStringLiteral("Bob");
        args.initialParticipants = {UserSummary(fields)};
        GroupConversation::Fields group;
        group.id = conversationId;
        group.name = QStringLiteral("Team");
        return ActiveGroupCallSession::create(type, conversationId, GroupConversation(group),
                                              GroupCall::create(GroupCallDependencies(), args));
    }

    RecordingOverlay overlay;
    QObject navigator;
    // Every value in order, so that a short drop to false shows even if the flag ends up true.
    QList<bool> flags;
    QList<GroupCallStartArgs> pages;
    int flagListener = 0;
};

TEST_F(ActiveGroupCallSessionTest, ASecondCallEndsTheFirstWithItsLeaveAndTheFlagStaysOn)
{
    auto first = start(QStringLiteral("g-1"));
    EXPECT_EQ(activeGroupCallSession(), first);
    EXPECT_TRUE(inCallNotifier().value());
    int firstNotified = 0;
    QObject::connect(first.get(), &ViewModelBase::changed, &navigator, [&] { ++firstNotified; });

    auto second = start(QStringLiteral("g-2"));
    settle();
    EXPECT_EQ(activeGroupCallSession(), second);
    // The replaced session must clear the slot only while it is still the one in it; otherwise its
    // teardown would throw out g-2.
    EXPECT_TRUE(first->disposed());
    EXPECT_EQ(first->call()->status(), GroupCallStatus::ended) << "the first call was left";
    EXPECT_TRUE(first->call()->disposed());
    EXPECT_FALSE(second->disposed()) << "the old teardown leaves the new session alone";
    EXPECT_FALSE(second->call()->leaving());
    EXPECT_GE(firstNotified, 1) << "the replaced session heard of it";
    EXPECT_FALSE(flags.contains(false)) << "the in-call flag never dropped";
    EXPECT_TRUE(inCallNotifier().value());
    EXPECT_EQ(activeCallForConversation(QStringLiteral("g-1")), nullptr);
    EXPECT_EQ(activeCallForConversation(QStringLiteral("g-2")), second);
}

TEST_F(ActiveGroupCallSessionTest, TheSlotsRevisionRisesWithEverySessionPutInOrTakenOut)
{
    int raised = 0;
    const int listener = groupCallSlotRevision().addListener([&](const quint64&) { ++raised; });
    auto first = start(QStringLiteral("g-1"));
    EXPECT_EQ(raised, 1);
    // The in-call flag stays on across a replacement; the revision does not.
    auto second = start(QStringLiteral("g-2"));
    settle();
    // A replacement is one step, from 1 to 2: the first session's teardown finds another session
    // in the slot and does not raise the revision again.
    EXPECT_EQ(raised, 2);
    second->minimize(&navigator);
    EXPECT_EQ(raised, 2) << "a change inside the session is the session's own notice";
    second->dispose();
    EXPECT_EQ(raised, 3);
    setActiveGroupCallSession(nullptr);
    EXPECT_EQ(raised, 3) << "an empty slot emptied again is no change";
    // The notifier outlives the test and the listener writes to a local variable, so it has to go
    // before the function returns.
    groupCallSlotRevision().removeListener(listener);
}

TEST_F(ActiveGroupCallSessionTest, ACallThatEndsWhileMinimisedTakesItselfOut)
{
    for (const GroupCallStatus final : {GroupCallStatus::ended, GroupCallStatus::failed}) {
        // Assigned in place, so the pointer given to the host in SetUp stays valid and the counts
        // start from zero for each status.
        overlay = RecordingOverlay();
        auto session = start(QStringLiteral("g-1"));
        session->minimize(&navigator);
        EXPECT_TRUE(session->minimized());
        ASSERT_EQ(overlay.inserted.size(), 1);
        EXPECT_TRUE(session->hasFloatingWindow());

        session->call()->setStatus(final);
        EXPECT_FALSE(session->disposed()) << "never inside the call's own notification";
        settle();
        // The test's own shared pointer keeps the session readable after the slot has let go of
        // it.
        EXPECT_TRUE(session->disposed());
        EXPECT_EQ(overlay.removed.size(), 1);
        EXPECT_FALSE(session->hasFloatingWindow());
        EXPECT_EQ(activeGroupCallSession(), nullptr);
        EXPECT_FALSE(inCallNotifier().value());
        EXPECT_TRUE(session->call()->disposed());
    }
}

TEST_F(ActiveGroupCallSessionTest, ACallThatEndsWhileShownKeepsItsSessionUntilThePageEndsIt)
{
    auto session = start(QStringLiteral("g-1"));
    session->call()->setStatus(GroupCallStatus::ended);
    settle();
    EXPECT_FALSE(session->disposed());
    // The slot still holds the session although its call is over, so the lookups differ: the one
    // by conversation finds nothing, while the group hook reports an ended call.
    EXPECT_EQ(activeGroupCallSession(), session);
    EXPECT_EQ(activeCallForConversation(QStringLiteral("g-1")), nullptr) << "an ended call is no running call";
    EXPECT_TRUE(callSlotHooks().group.hasEnded());

    runTask(session->end());
    EXPECT_TRUE(session->disposed());
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
}

TEST_F(ActiveGroupCallSessionTest, EndWithSkipLeaveAndRepeatedTeardownsRunOnce)
{
    auto session = start(QStringLiteral("g-1"));
    // With the call ongoing, a leave would show as a change to ended; the status check after
    // end(true) relies on that.
    session->call()->setStatus(GroupCallStatus::ongoing);
    session->minimize(&navigator);
    int notified = 0;
    QObject::connect(session.get(), &ViewModelBase::changed, &navigator, [&] { ++notified; });

    runTask(session->end(true));
    EXPECT_TRUE(session->disposed());
    EXPECT_FALSE(session->call()->leaving()) << "nothing told the server";
    EXPECT_EQ(session->call()->status(), GroupCallStatus::ongoing);
    EXPECT_EQ(overlay.removed.size(), 1);
    EXPECT_EQ(activeGroupCallSession(), nullptr);

    // Taken after the first teardown, so the comparisons below show only what the repeated ones
    // add.
    const int afterFirst = notified;
    const QList<bool> flagsAfterFirst = flags;
    session->dispose();
    runTask(session->end());
    settle();
    EXPECT_EQ(notified, afterFirst);
    EXPECT_EQ(flags, flagsAfterFirst);
    EXPECT_EQ(overlay.removed.size(), 1);
    EXPECT_FALSE(session->call()->leaving());

    // A disposed session neither minimises nor comes back.
    session->minimize(&navigator);
    session->restoreFromMinimized();
    settle();
    // The one insertion is from the minimise before the end; a second would make it 2.
    EXPECT_EQ(overlay.inserted.size(), 1);
    EXPECT_TRUE(pages.isEmpty());
}

TEST_F(ActiveGroupCallSessionTest, EndingAllCallSessionsLeavesTheGroupCall)
{
    auto session = start(QStringLiteral("g-1"));
    // Starting from ongoing, the ended status below can only come from the leave.
    session->call()->setStatus(GroupCallStatus::ongoing);
    EXPECT_TRUE(isAnyCallActiveNow());
    runTask(endAllCallSessions());
    EXPECT_TRUE(session->disposed());
    EXPECT_EQ(session->call()->status(), GroupCallStatus::ended) << "left the normal way";
    EXPECT_EQ(activeGroupCallSession(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
}

TEST_F(ActiveGroupCallSessionTest, RestoreOpensThePageWithTheSessionAndNoCallId)
{
    auto session = start(QStringLiteral("g-1"), QStringLiteral("VIDEO"));
    session->minimize(&navigator);
    session->restoreFromMinimized();
    settle();
    EXPECT_FALSE(session->minimized());
    EXPECT_FALSE(session->hasFloatingWindow());
    EXPECT_EQ(overlay.removed.size(), 1);
    ASSERT_EQ(pages.size(), 1);
    const GroupCallStartArgs& args = pages.first();
    EXPECT_EQ(args.session, session);
    // The session already carries its call, so the page gets no id.
    EXPECT_FALSE(args.callId);
    EXPECT_EQ(args.conversationId, "g-1");
    EXPECT_EQ(args.callType, "VIDEO");
    EXPECT_EQ(args.group->id, "g-1");
    ASSERT_EQ(args.participants.size(), 1);
    EXPECT_EQ(args.participants.first()->id, "u-bob");
    EXPECT_FALSE(args.permissionsGranted);
    EXPECT_FALSE(args.acceptOngoing);

    // The already-on-a-call notice brings it back the same way.
    session->minimize(&navigator);
    const CallSlotEntry& entry = callSlotHooks().group;
    // The hook's current() gives the slot's session and returnTo() restores it, which opens the
    // page a second time.
    entry.returnTo(entry.current());
    settle();
    EXPECT_EQ(pages.size(), 2);

    // The page shows the call again for an existing session.
    session->minimize(&navigator);
    session->clearMinimized();
    EXPECT_FALSE(session->minimized());
}

}  // namespace
}  // namespace quillo::testing
