/*
 * Checks that view models go quiet once disposed and that OlderMessagesPager moves correctly
 * between its states. Loads are held open with a Completer, so a test can dispose, reset, cancel
 * or destroy the object while a load is suspended and then let the load finish. The pager fixture
 * notes the state at each changed signal and counts loader calls, which shows both what listeners
 * saw and whether a page was asked for at all.
 */
#include "lib/app/view_model/older_messages_pager.h"
#include "lib/app/view_model/view_model_base.h"
#include "lib/base/completer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo {
namespace {

class CounterViewModel : public ViewModelBase {
public:
    // Takes the completer by value, so the suspended coroutine keeps its own handle. The count is
    // written regardless of disposal; notifyIfActive() alone decides whether listeners hear of it.
    QCoro::Task<void> load(Completer<int> answer)
    {
        const int value = co_await answer.future();
        count = value;
        notifyIfActive();
    }
    int count = 0;
};

TEST(ViewModelBaseTest, NotifiesUntilDisposed)
{
    CounterViewModel model;
    int notified = 0;
    QObject::connect(&model, &ViewModelBase::changed, [&] { ++notified; });
    model.notifyIfActive();
    EXPECT_EQ(notified, 1);
    model.dispose();
    model.dispose();  // twice is harmless
    EXPECT_TRUE(model.isDisposed());
    model.notifyIfActive();
    EXPECT_EQ(notified, 1);
    // A listener connected after disposal hears nothing either.
    QObject::connect(&model, &ViewModelBase::changed, [&] { ++notified; });
    // Two listeners now share the counter, so a single stray signal would raise it from 1 to 3.
    model.notifyIfActive();
    EXPECT_EQ(notified, 1);
}

TEST(ViewModelBaseTest, WorkFinishingAfterDisposalReachesNoListener)
{
    CounterViewModel model;
    int notified = 0;
    QObject::connect(&model, &ViewModelBase::changed, [&] { ++notified; });
    Completer<int> answer;
    auto running = model.load(answer);
    model.dispose();
    answer.complete(7);
    EXPECT_EQ(model.count, 7);  // the work still ran to its end
    EXPECT_EQ(notified, 0);
}

class PagerTest : public ::testing::Test {
protected:
    // Records the state once per changed signal, so a notice sent without a state change would
    // show up as a repeated entry.
    PagerTest()
    {
        QObject::connect(&pager, &ViewModelBase::changed, [this] { states.push_back(pager.state()); });
    }

    // A loader whose page the test delivers.
    OlderMessagesPager::Loader loaderOf(Completer<int> page)
    {
        // Counts when the loader is invoked, not when it is built, so an unchanged count means the
        // pager refused before asking for a page.
        return [this, page] {
            ++calls;
            return page.future();
        };
    }

    OlderMessagesPager pager;
    std::vector<OlderMessagesPager::State> states;
    int calls = 0;
};

TEST_F(PagerTest, SecondCallWhileLoadingDoesNothingAndAnEmptyPageEndsTheList)
{
    using State = OlderMessagesPager::State;
    Completer<int> first;
    auto running = pager.loadOlder(loaderOf(first));
    EXPECT_EQ(pager.state(), State::Loading);
    // This completer is never completed, which is fine because the refused call does not invoke
    // the loader.
    auto ignored = pager.loadOlder(loaderOf(Completer<int>()));
    EXPECT_EQ(calls, 1);
    first.complete(20);
    EXPECT_EQ(pager.state(), State::Idle);
    EXPECT_EQ(pager.loadedCount(), 20);

    Completer<int> empty;
    auto last = pager.loadOlder(loaderOf(empty));
    empty.complete(0);
    EXPECT_EQ(pager.state(), State::NoMore);
    auto after = pager.loadOlder(loaderOf(Completer<int>()));
    EXPECT_EQ(calls, 2);
    // Two loads give two notices each; the refused calls, one during loading and one after the
    // end, add none.
    EXPECT_EQ(states, std::vector<State>({State::Loading, State::Idle, State::Loading, State::NoMore}));
}

TEST_F(PagerTest, FailureKeepsTheApiErrorAndTheNextCallRetries)
{
    using State = OlderMessagesPager::State;
    Completer<int> failing;
    auto running = pager.loadOlder(loaderOf(failing));
    failing.completeError(std::make_exception_ptr(ApiError::withCode(QStringLiteral("NETWORK_ERROR"))));
    // Unlike NoMore, Error does not block the next call, which is what makes a retry possible.
    EXPECT_EQ(pager.state(), State::Error);
    ASSERT_TRUE(pager.lastError().has_value());
    EXPECT_EQ(pager.lastError()->code(), QStringLiteral("NETWORK_ERROR"));

    Completer<int> retry;
    auto again = pager.loadOlder(loaderOf(retry));
    EXPECT_EQ(pager.state(), State::Loading);
    EXPECT_FALSE(pager.lastError().has_value());  // cleared when a load starts
    retry.complete(5);
    EXPECT_EQ(pager.state(), State::Idle);
    EXPECT_EQ(pager.loadedCount(), 5);
}

TEST_F(PagerTest, NoOlderPageLoadsWhileAJumpLoads)
{
    pager.setJumpLoading(true);
    auto running = pager.loadOlder(loaderOf(Completer<int>()));
    EXPECT_EQ(calls, 0);
    // The refusal leaves the state at Idle: a running jump is tracked apart from the state of the
    // older-page load.
    EXPECT_EQ(pager.state(), OlderMessagesPager::State::Idle);

    pager.cancelJump();
    Completer<int> page;
    auto after = pager.loadOlder(loaderOf(page));
    EXPECT_EQ(calls, 1);
    page.complete(0);  // a page left pending would keep its load suspended for ever
}

TEST_F(PagerTest, CancelJumpActsOnlyOnARunningJump)
{
    int notices = 0;
    QObject::connect(&pager, &ViewModelBase::changed, [&] { ++notices; });

    pager.cancelJump();  // nothing loads: no new generation, no notice
    EXPECT_EQ(pager.jumpGeneration(), 0);
    EXPECT_EQ(notices, 0);

    pager.setJumpLoading(true);
    EXPECT_EQ(notices, 1);
    pager.cancelJump();
    EXPECT_FALSE(pager.jumpLoading());
    // One cancelled jump raises the generation from 0 to 1, and repeating the cancel leaves it
    // there, so callers may cancel without first checking for a running jump.
    EXPECT_EQ(pager.jumpGeneration(), 1);
    EXPECT_EQ(pager.jumpPhase(), 0);
    EXPECT_EQ(notices, 2);

    pager.cancelJump();
    EXPECT_EQ(pager.jumpGeneration(), 1);
    EXPECT_EQ(notices, 2);
}

TEST_F(PagerTest, LoadRunningAcrossAResetIsIgnored)
{
    Completer<int> stale;
    auto running = pager.loadOlder(loaderOf(stale));
    // Does not wait for the suspended load. Its 30 messages arrive afterwards and must not be
    // added to the emptied pager, so the count stays 0.
    pager.reset();
    stale.complete(30);
    EXPECT_EQ(pager.state(), OlderMessagesPager::State::Idle);
    EXPECT_EQ(pager.loadedCount(), 0);
}

TEST_F(PagerTest, PagerDestroyedDuringALoadIsLeftAlone)
{
    auto owned = std::make_unique<OlderMessagesPager>();
    Completer<int> page;
    // The loader captures only the completer, so nothing it needs goes away with the pager.
    auto running = owned->loadOlder([page] { return page.future(); });
    owned.reset();
    page.complete(3);  // must not touch the freed pager
    // No pager is left to inspect; the test passes if the resumed load runs through.
    SUCCEED();
}

}  // namespace
}  // namespace quillo
