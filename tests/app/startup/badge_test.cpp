// The app icon badge: single-flight refresh with one extra round, explicit
// counts that win over loads in flight, the debounce on a hand-driven
// clock, ordered writes and the session sync.
#include "lib/app/badge/app_icon_badge.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <deque>
#include <stdexcept>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::LogCapture;
using testing::runTask;

// Loads and writes that the test completes by hand; every call is recorded.
class BadgeTest : public ::testing::Test {
protected:
    // The badge is built from four collaborators of the fixture: write, load and session callbacks
    // plus the hand-driven clock, so a test sees every call and decides when it ends.
    BadgeTest()
        : badge([this](int count) { return write(count); }, [this] { return load(); }, [this] { return session(); },
                AppIconBadge::kDebounceDelay, &timers)
    {
    }

    QCoro::Task<void> write(int count)
    {
        // Recorded before the gate and the failure check, so writesStarted shows attempts while
        // writes holds just the numbers that went through.
        writesStarted.push_back(count);
        if (holdWrites) {
            Completer<void> gate;
            // The copy in the queue and the local gate share one state: completing the copy in
            // releaseWrite() resumes this coroutine.
            heldWrites.push_back(gate);
            co_await gate.future();
        }
        if (failWrites)
            throw std::runtime_error("badge refused");
        writes.push_back(count);
    }

    QCoro::Task<int> load()
    {
        ++loads;
        Completer<int> result;
        pendingLoads.push_back(result);
        co_return co_await result.future();
    }

    QCoro::Task<bool> session() { co_return signedIn; }

    // Completes the oldest load still waiting.
    void finishLoad(int total)
    {
        // A failed ASSERT leaves this helper but not the calling test.
        ASSERT_FALSE(pendingLoads.empty());
        Completer<int> next = pendingLoads.front();
        // Taken out of the queue before it is completed, because completing may resume the refresh
        // at once and let it push its next load.
        pendingLoads.pop_front();
        next.complete(total);
    }
    void failLoad()
    {
        ASSERT_FALSE(pendingLoads.empty());
        Completer<int> next = pendingLoads.front();
        pendingLoads.pop_front();
        next.completeError(std::make_exception_ptr(std::runtime_error("server down")));
    }
    void releaseWrite()
    {
        ASSERT_FALSE(heldWrites.empty());
        Completer<void> next = heldWrites.front();
        heldWrites.pop_front();
        next.complete();
    }

    // Declared before the badge, which receives its address: members are built in this order and
    // destroyed in reverse, so the clock outlives the badge.
    ManualClock timers;
    AppIconBadge badge;
    std::vector<int> writes;
    std::vector<int> writesStarted;
    std::deque<Completer<int>> pendingLoads;
    std::deque<Completer<void>> heldWrites;
    int loads = 0;
    bool signedIn = true;
    bool holdWrites = false;
    bool failWrites = false;
    LogCapture logs;
};

TEST_F(BadgeTest, TenRefreshesDuringARunCostExactlyOneMoreRound)
{
    // The task runs up to its first real wait when called, so the load is already counted on the
    // next line without draining events.
    auto first = badge.refresh();
    ASSERT_EQ(loads, 1);
    std::vector<QCoro::Task<void>> joined;
    for (int i = 0; i < 10; ++i)
        joined.push_back(badge.refresh());
    EXPECT_EQ(loads, 1) << "a running refresh absorbs the requests";
    // Round one writes 3, and the ten joined requests together trigger round two, which writes 4.
    // Ten rounds would have left loads at 11.
    finishLoad(3);
    drainEvents();
    EXPECT_EQ(loads, 2) << "the requests made meanwhile cost one more round";
    finishLoad(4);
    runTask(std::move(first));
    for (auto& task : joined)
        runTask(std::move(task));
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(writes, (std::vector<int>{3, 4}));
    EXPECT_FALSE(badge.isRefreshing());

    // Once it has ended, the next refresh is a new one.
    auto next = badge.refresh();
    EXPECT_EQ(loads, 3);
    finishLoad(0);
    runTask(std::move(next));
    EXPECT_EQ(writes, (std::vector<int>{3, 4, 0}));
}

TEST_F(BadgeTest, ExplicitCountDuringALoadWinsAndTheLoadedTotalIsDropped)
{
    auto refreshing = badge.refresh();
    // The explicit count arrives while the load is open, so 5 is written at once and the 12 that
    // comes back later is never written.
    runTask(badge.setCount(5));
    finishLoad(12);
    runTask(std::move(refreshing));
    EXPECT_EQ(writes, (std::vector<int>{5}));
}

TEST_F(BadgeTest, NegativeCountsWriteZero)
{
    struct Case {
        int asked;
        int written;
    };
    // Negative input is clamped to 0, while 120 passes unchanged, so no upper limit applies at
    // that size. The writes are emptied on each pass to compare one number at a time.
    for (const Case& c : {Case{-3, 0}, Case{-1, 0}, Case{0, 0}, Case{7, 7}, Case{120, 120}}) {
        writes.clear();
        runTask(badge.setCount(c.asked));
        EXPECT_EQ(writes, (std::vector<int>{c.written})) << c.asked;
    }
}

TEST_F(BadgeTest, ClearBeatsALoadingRefreshAndCancelsThePendingDebounce)
{
    // Two things are open when clear() is called: a load in flight and a debounce timer. Both must
    // end without a write, leaving the single 0 from clear().
    auto refreshing = badge.refresh();
    badge.refreshDebounced();
    ASSERT_TRUE(badge.hasPendingDebounce());
    runTask(badge.clear());
    EXPECT_FALSE(badge.hasPendingDebounce());
    finishLoad(9);
    runTask(std::move(refreshing));
    // A full second is well past the debounce delay, so a timer that was merely late would have
    // fired and raised loads to 2.
    timers.advance(std::chrono::seconds(1));
    drainEvents();
    EXPECT_EQ(loads, 1) << "the debounced refresh never ran";
    EXPECT_EQ(writes, (std::vector<int>{0}));
}

TEST_F(BadgeTest, ClearDuringARunDropsTheExtraRoundAskedForBefore)
{
    auto refreshing = badge.refresh();
    // This request joins the running refresh and asks for a second round. The clear that follows
    // cancels that round as well as the result of the first, so loads stays at 1.
    auto joined = badge.refresh();
    runTask(badge.clear());
    finishLoad(9);
    runTask(std::move(refreshing));
    runTask(std::move(joined));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(writes, (std::vector<int>{0}));
}

TEST_F(BadgeTest, DebouncedRefreshRunsOnceAfterAQuietDelay)
{
    badge.refreshDebounced();
    // Each call restarts the delay. By the third call 400 ms have passed since the first without a
    // load; then 249 ms are still too short and the 250th starts exactly one.
    timers.advance(std::chrono::milliseconds(200));
    badge.refreshDebounced();
    timers.advance(std::chrono::milliseconds(200));
    badge.refreshDebounced();
    timers.advance(std::chrono::milliseconds(249));
    EXPECT_EQ(loads, 0);
    timers.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(loads, 1);
    EXPECT_FALSE(badge.hasPendingDebounce());
    finishLoad(2);
    drainEvents();
    // The timer started this refresh, so the test has no task to run to its end. It waits for the
    // detached tasks to finish before looking at the writes.
    EXPECT_TRUE(testing::waitUntil([&] { return runningDetachedTasks() == 0; }));
    EXPECT_EQ(writes, (std::vector<int>{2}));
}

TEST_F(BadgeTest, WritesRunOneAfterAnotherInTheOrderAsked)
{
    holdWrites = true;
    auto first = badge.setCount(1);
    auto second = badge.setCount(2);
    auto third = badge.setCount(3);
    drainEvents();
    EXPECT_EQ(writesStarted, (std::vector<int>{1})) << "a write waits for the one before it";
    releaseWrite();
    drainEvents();
    EXPECT_EQ(writesStarted, (std::vector<int>{1, 2}));
    // No events are drained between these two releases, so finishing the second write must start
    // the third one directly; otherwise the next release would find no held write.
    releaseWrite();
    releaseWrite();
    runTask(std::move(first));
    runTask(std::move(second));
    runTask(std::move(third));
    EXPECT_EQ(writes, (std::vector<int>{1, 2, 3}));
}

TEST_F(BadgeTest, FailuresAreLoggedAndLeaveThePreviousNumber)
{
    runTask(badge.setCount(4));
    auto refreshing = badge.refresh();
    // A failed load writes nothing, so the 4 set before it remains the last number.
    failLoad();
    runTask(std::move(refreshing));
    EXPECT_EQ(writes, (std::vector<int>{4}));
    EXPECT_EQ(logs.startingWith(QStringLiteral("[AppIconBadge] Unread refresh failed: server down")).size(), 1);

    // The failed 6 appears in the log but not in writes, and the 7 after it still goes out, so one
    // failure does not block later writes.
    failWrites = true;
    runTask(badge.setCount(6));
    const QStringList failed = logs.startingWith(QStringLiteral("[AppIconBadge] Write failed (6): badge refused\n"));
    EXPECT_EQ(failed.size(), 1);
    failWrites = false;
    runTask(badge.setCount(7));
    EXPECT_EQ(writes, (std::vector<int>{4, 7})) << "the chain goes on after a failed write";
}

TEST_F(BadgeTest, SessionSyncRefreshesWhenSignedInAndClearsOtherwise)
{
    signedIn = false;
    // Signed out, the sync writes 0 without asking for a load; signed in, it runs a normal
    // refresh.
    runTask(badge.syncSession());
    EXPECT_EQ(loads, 0);
    EXPECT_EQ(writes, (std::vector<int>{0}));

    signedIn = true;
    auto syncing = badge.syncSession();
    drainEvents();
    EXPECT_EQ(loads, 1);
    finishLoad(8);
    runTask(std::move(syncing));
    EXPECT_EQ(writes, (std::vector<int>{0, 8}));
}

int sessionTestWrites = 0;

QCoro::Task<void> countWrite(int)
{
    ++sessionTestWrites;
    co_return;
}

QCoro::Task<int> loadOne()
{
    co_return 1;
}

QCoro::Task<bool> lockedStore()
{
    throw std::runtime_error("store locked");
    // Never reached, but a co_return makes this function a coroutine, so the exception is kept in
    // the task and surfaces when it is awaited, not when the function is called.
    co_return false;
}

TEST(BadgeSessionTest, AFailingSessionTestIsLoggedAndSwallowed)
{
    LogCapture logs;
    AppIconBadge badge(&countWrite, &loadOne, &lockedStore);
    // With the session unknown, the sync neither clears nor refreshes: no write happens, and the
    // error ends in the log.
    runTask(badge.syncSession());
    EXPECT_EQ(sessionTestWrites, 0);
    EXPECT_EQ(logs.startingWith(QStringLiteral("[AppIconBadge] Session sync failed: store locked\n")).size(), 1);
}

}  // namespace
}  // namespace quillo
