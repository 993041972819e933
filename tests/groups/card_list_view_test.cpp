// The parts the group pages' card lists share: the wheel's pull at the top
// (notches gathered across events, reset by a turn down or a turn away from
// the top), the spinners' steps on the manual clock (only while some line
// asks, stopping when none does), and the card slices' rounded corners.
#include "lib/base/clock.h"
#include "lib/groups/views/card_list_view.h"

#include <QListView>
#include <QStringListModel>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

using namespace quillo;
using namespace std::chrono_literals;

namespace {

// Checks three separate helpers without a server or a shown window. The wheel helper keeps its
// total in a variable of the caller, so each case is a run of steps over one total. The spinners
// ask a predicate about rows and take their timers from the app clock, which the fixture replaces
// with a manual one before making them. The slice path is probed with points near its corners and
// edges.
QWheelEvent wheel(int deltaY)
{
    // The turn goes into the angle delta, where 120 is one notch of a common wheel; the pixel
    // delta stays null.
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                       Qt::NoScrollPhase, false);
}

struct WheelStep {
    int deltaY;
    bool atTop;
    bool pulls;
};

struct WheelCase {
    const char* name;
    std::vector<WheelStep> steps;
};

TEST(CardListWheelPull, PullsOnceAFullNotchUpHasGatheredAtTheTop)
{
    // In the turn down case 60 gathers, -30 sets the total back to 0, and the next two 60s reach
    // 120 and pull. After a pull the count starts from 0 as well, so a single 60 is not enough.
    const std::vector<WheelCase> cases = {
        {"one notch", {{120, true, true}}},
        {"halves gather", {{60, true, false}, {60, true, true}}},
        {"counts again after a pull", {{120, true, true}, {60, true, false}, {60, true, true}}},
        {"a turn down starts again", {{60, true, false}, {-30, true, false}, {60, true, false}, {60, true, true}}},
        {"away from the top starts again", {{60, true, false}, {60, false, false}, {60, true, false}}},
        {"never below the top", {{240, false, false}}},
        {"a sideways turn starts again", {{60, true, false}, {0, true, false}, {60, true, false}}},
    };
    for (const WheelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Shared by the steps of one case and changed by the function itself; a new case starts at
        // 0.
        int gathered = 0;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const QWheelEvent event = wheel(c.steps[i].deltaY);
            EXPECT_EQ(wheelPulledAtTop(gathered, &event, c.steps[i].atTop), c.steps[i].pulls) << "step " << i;
        }
    }
}

class CardListSpinnersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first, so that time moves for the spinners only when a test calls advance.
        setAppClock(clock);
        view = new QListView();
        // A child of the view, so deleting the view deletes it too.
        model = new QStringListModel(view);
        view->setModel(model);
        // Reads the model afresh on each call, so a changed string list counts from the next
        // update or step.
        spinners = std::make_unique<ListLineSpinners>(
            view, [this](int row) { return model->index(row).data().toString() == QLatin1String("spin"); });
    }
    void TearDown() override
    {
        // The spinners go before the view they were given, and the manual clock is taken away
        // last, so their pending timer can still be cancelled on it.
        spinners.reset();
        delete view;
        setAppClock(nullptr);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QListView* view = nullptr;
    QStringListModel* model = nullptr;
    std::unique_ptr<ListLineSpinners> spinners;
};

TEST_F(CardListSpinnersTest, StepsOnlyWhileALineAsksAndStopsWhenNoneDoes)
{
    model->setStringList({QStringLiteral("row"), QStringLiteral("row")});
    spinners->update();
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->advance(100ms);
    EXPECT_DOUBLE_EQ(spinners->phase(), 0.0);

    model->setStringList({QStringLiteral("row"), QStringLiteral("spin")});
    spinners->update();
    // A step is due after 33 ms: 32 ms change nothing, and one more makes the first step of 0.04.
    clock->advance(32ms);
    EXPECT_DOUBLE_EQ(spinners->phase(), 0.0);
    clock->advance(1ms);
    EXPECT_NEAR(spinners->phase(), 0.04, 1e-9);
    // A second call while turning adds no second timer.
    spinners->update();
    EXPECT_EQ(clock->pendingCount(), 1);
    clock->advance(33ms);
    EXPECT_NEAR(spinners->phase(), 0.08, 1e-9);

    model->setStringList({QStringLiteral("row")});
    // No update() follows the change. The step already due still runs, from 0.08 to 0.12, then
    // finds no line asking and sets no further timer.
    clock->advance(33ms);
    const double stopped = spinners->phase();
    EXPECT_NEAR(stopped, 0.12, 1e-9);
    EXPECT_EQ(clock->pendingCount(), 0);
    clock->advance(330ms);
    EXPECT_DOUBLE_EQ(spinners->phase(), stopped);
}

TEST_F(CardListSpinnersTest, ThePhaseWrapsAroundAfterAFullTurn)
{
    model->setStringList({QStringLiteral("spin")});
    spinners->update();
    // 25 steps of 0.04 bring the phase back to 0, so the 26th leaves it at 0.04.
    for (int i = 0; i < 26; ++i)
        clock->advance(33ms);
    EXPECT_NEAR(spinners->phase(), 0.04, 1e-9);
}

TEST_F(CardListSpinnersTest, GoingWithTheListCancelsTheNextStep)
{
    model->setStringList({QStringLiteral("spin")});
    spinners->update();
    ASSERT_EQ(clock->pendingCount(), 1);
    spinners.reset();
    EXPECT_EQ(clock->pendingCount(), 0);
    // A timer left behind would fire here, into spinners that are gone.
    clock->advance(100ms);
}

TEST(CardListSlice, RoundsOnlyTheCardsOuterCorners)
{
    struct Case {
        const char* name;
        bool first;
        bool last;
        bool topCorner;
        bool bottomCorner;
    };
    const QRectF row(0, 0, 200, 60);
    const Case cases[] = {
        {"alone", true, true, false, false},
        {"first", true, false, false, true},
        {"last", false, true, true, false},
        {"between", false, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With a radius of 14 the arc's centre is at (14, 14). The point (1, 1) is about 18.4 away
        // from it, so it falls outside a rounded corner and inside a square one.
        const QPainterPath path = cardSlicePath(row, c.first, c.last, 14);
        EXPECT_EQ(path.contains(QPointF(1, 1)), c.topCorner);
        EXPECT_EQ(path.contains(QPointF(199, 1)), c.topCorner);
        EXPECT_EQ(path.contains(QPointF(1, 59)), c.bottomCorner);
        EXPECT_EQ(path.contains(QPointF(199, 59)), c.bottomCorner);
        // The middle and the edges' midpoints are always inside.
        EXPECT_TRUE(path.contains(QPointF(100, 30)));
        EXPECT_TRUE(path.contains(QPointF(1, 30)));
        EXPECT_TRUE(path.contains(QPointF(100, 1)));
        // Rounding takes the corners away but leaves the outer bounds, so the slice still spans
        // its whole row.
        EXPECT_EQ(path.boundingRect(), row);
    }
}

}  // namespace
