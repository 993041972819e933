/*
 * Follows toasts from showing to dismissal, with a manual clock in place of real time and a
 * presenter that records what it is told. showToast() goes through the single ToastController,
 * which checks the text and the presenter, shows the message and starts a timer that runs when the
 * test advances the clock. A generation number, raised by a new toast and by the automatic hide,
 * tells whether a handle still refers to the toast on screen. The controller outlives each test,
 * so the fixture resets it on both sides.
 */
#include "lib/app/toast_controller.h"
#include "lib/base/clock.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace quillo {
namespace {

using namespace std::chrono_literals;

// Records what reaches the screen; the widget tests use the real overlay.
class RecordingPresenter : public ToastPresenter {
public:
    // Tests set this to false to act as a screen with no place for a toast.
    bool available = true;
    QStringList shown;
    int removals = 0;
    bool canPresent(const QObject*) const override { return available; }
    void present(const ToastContent& content, const QObject*) override { shown.append(content.message); }
    void remove() override { ++removals; }
};

class ToastControllerTest : public ::testing::Test {
protected:
    // The clock is installed before any toast is shown, so that its timer runs on manual time. The
    // reset brings the generation back to 0, on which the exact numbers in the tests rely.
    void SetUp() override
    {
        timers = std::make_shared<ManualClock>();
        setAppClock(timers);
        controller().resetForTesting();
        controller().setPresenter(&presenter);
    }
    // The presenter is a member of the fixture and is about to be destroyed, so the controller
    // must let go of the pointer here.
    void TearDown() override
    {
        controller().resetForTesting();
        controller().setPresenter(nullptr);
        setAppClock(nullptr);
    }
    static ToastController& controller() { return ToastController::instance(); }

    std::shared_ptr<ManualClock> timers;
    RecordingPresenter presenter;
};

TEST_F(ToastControllerTest, LastsTwoSeconds)
{
    int dismissed = 0;
    ToastOptions options;
    options.onDismissed = [&]() { ++dismissed; };
    const auto handle = showToast(QStringLiteral(" Saved "), options);
    ASSERT_TRUE(handle);
    EXPECT_EQ(handle->generation, 1);
    EXPECT_EQ(handle->lifetime, 2000ms);
    EXPECT_EQ(presenter.shown, QStringList{QStringLiteral(" Saved ")});  // shown as given
    // The end is exact: still visible at 1999 ms and gone at 2000 ms.
    timers->advance(1999ms);
    EXPECT_TRUE(controller().isVisible());
    timers->advance(1ms);
    EXPECT_FALSE(controller().isVisible());
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(presenter.removals, 1);
    // The automatic hide raised the generation too.
    EXPECT_EQ(controller().generation(), 2);
}

TEST_F(ToastControllerTest, NewerReplacesOlderAndLateTimerNeverHidesIt)
{
    int firstDismissed = 0;
    int secondDismissed = 0;
    ToastOptions first;
    first.onDismissed = [&]() { ++firstDismissed; };
    const auto a = showToast(QStringLiteral("first"), first);
    timers->advance(1500ms);
    ToastOptions second;
    second.onDismissed = [&]() { ++secondDismissed; };
    const auto b = showToast(QStringLiteral("second"), second);
    ASSERT_TRUE(a && b);
    // Being replaced counts as a dismissal, so the first callback runs at 1500 ms, before its own
    // time is up.
    EXPECT_EQ(firstDismissed, 1);
    EXPECT_EQ(b->generation, a->generation + 1);
    // The first toast's timer would have fired at 2 s: the second stays.
    timers->advance(600ms);
    EXPECT_TRUE(controller().isVisible());
    // The generation is that of the replaced toast, so the call does nothing to the one on screen.
    hideIfCurrent(a->generation);
    EXPECT_TRUE(controller().isVisible());
    // A full 2 s from its own start.
    timers->advance(1399ms);
    // The second toast began at 1500 ms and is due at 3500 ms. The clock now reads 1500 + 600 +
    // 1399 = 3499 ms.
    EXPECT_TRUE(controller().isVisible());
    timers->advance(1ms);
    EXPECT_FALSE(controller().isVisible());
    EXPECT_EQ(firstDismissed, 1);
    EXPECT_EQ(secondDismissed, 1);
}

TEST_F(ToastControllerTest, ExtendRestartsOnlyTheCurrentToast)
{
    const auto old = showToast(QStringLiteral("old"));
    const auto current = showToast(QStringLiteral("current"));
    ASSERT_TRUE(old && current);
    const int generation = controller().generation();
    // A handle to a replaced toast is refused, and the refusal leaves the generation as it was.
    EXPECT_FALSE(extendToast(*old));
    EXPECT_EQ(controller().generation(), generation);
    timers->advance(1500ms);
    // Extending at 1500 ms starts a new full two seconds, so the toast is still there at 3400 ms
    // and ends at 3500 ms. Without it the end would come at 2000 ms.
    EXPECT_TRUE(extendToast(*current));
    timers->advance(1900ms);
    EXPECT_TRUE(controller().isVisible());
    timers->advance(100ms);
    EXPECT_FALSE(controller().isVisible());
    // An expired toast cannot be brought back through its old handle.
    EXPECT_FALSE(extendToast(*current));
}

TEST_F(ToastControllerTest, HideIfCurrentTakesTheToastDown)
{
    int dismissed = 0;
    ToastOptions options;
    options.onDismissed = [&]() { ++dismissed; };
    const auto handle = showToast(QStringLiteral("on a call"), options);
    ASSERT_TRUE(handle);
    hideIfCurrent(handle->generation);
    EXPECT_FALSE(controller().isVisible());
    EXPECT_EQ(dismissed, 1);
    // The toast is already down, so neither this second call nor the passing of its original two
    // seconds may run the callback again.
    hideIfCurrent(handle->generation);
    EXPECT_EQ(dismissed, 1);
    timers->advance(5s);
    EXPECT_EQ(dismissed, 1);
}

TEST_F(ToastControllerTest, NothingShownForBlankTextOrWithoutOverlay)
{
    EXPECT_FALSE(showToast(QStringLiteral("  \n ")));
    presenter.available = false;
    EXPECT_FALSE(showToast(QStringLiteral("text")));
    EXPECT_TRUE(presenter.shown.isEmpty());
    // Refused toasts use up no generation number.
    EXPECT_EQ(controller().generation(), 0);
}

TEST_F(ToastControllerTest, DismissalCallbackMayShowTheNextToast)
{
    ToastOptions options;
    // The callback runs while the first toast is being dismissed and shows another from inside.
    // The dismissal must not take the new one down with it. The follow-up has no callback, so the
    // chain ends after its own two seconds.
    options.onDismissed = []() { showToast(QStringLiteral("follow-up")); };
    showToast(QStringLiteral("first"), options);
    timers->advance(2s);
    EXPECT_TRUE(controller().isVisible());
    EXPECT_EQ(presenter.shown.last(), "follow-up");
    timers->advance(2s);
    EXPECT_FALSE(controller().isVisible());
}

TEST(ManualTimerSourceTest, FiresInDueOrderAndHonoursCancellation)
{
    ManualClock timers;
    QStringList fired;
    // The handles are kept because a timer is cancelled through its handle, as the reset() below
    // does.
    auto late = timers.start(300ms, [&]() { fired << QStringLiteral("late"); });
    auto early = timers.start(100ms, [&]() { fired << QStringLiteral("early"); });
    auto cancelled = timers.start(200ms, [&]() { fired << QStringLiteral("cancelled"); });
    // Due at the same moment as "late" but started after it, so it has to fire second.
    auto sameAsLate = timers.start(300ms, [&]() { fired << QStringLiteral("second at 300"); });
    cancelled.reset();
    // Four were started and one was cancelled, which leaves it out of the count at once and not
    // when its time comes.
    EXPECT_EQ(timers.pendingCount(), 3);
    timers.advance(299ms);
    EXPECT_EQ(fired, QStringList{QStringLiteral("early")});
    timers.advance(1ms);
    EXPECT_EQ(fired, (QStringList{QStringLiteral("early"), QStringLiteral("late"), QStringLiteral("second at 300")}));
    EXPECT_EQ(timers.pendingCount(), 0);
}

}  // namespace
}  // namespace quillo
