#include "lib/chat/scroll_edge_tracker.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillo {
namespace {

class ScrollEdgeTrackerTest : public ::testing::Test {
protected:
    ScrollEdgeTrackerTest()
    {
        QObject::connect(&tracker, &ViewModelBase::changed, [this] { ++notices; });
    }

    ScrollEdgeTracker tracker;
    int notices = 0;
};

// At a 600 px viewport the button shows beyond 420 px from the newest end
// and, once shown, stays down to 210.
TEST_F(ScrollEdgeTrackerTest, ShowsBeyondTheThresholdAndKeepsToHalfOfIt)
{
    struct Step {
        double offset;
        double maxExtent;
        bool shown;
    };
    const std::vector<Step> steps = {
        {420, 5000, false},                                                            // at the threshold: still hidden
        {421, 0, false},                                                               // nothing to scroll: never shown
        {421, 5000, true},  {300, 5000, true}, {211, 5000, true}, {210, 5000, false},  // half the threshold hides it
        {300, 5000, false},  // hidden again, it needs the full threshold
        {2000, 5000, true},
    };
    for (const Step& step : steps) {
        tracker.update(step.offset, 600, step.maxExtent);
        EXPECT_EQ(tracker.showButton(), step.shown) << "offset " << step.offset;
    }
}

TEST_F(ScrollEdgeTrackerTest, SmallViewportsUseThreeHundredPixels)
{
    tracker.update(299, 200, 1000);
    EXPECT_FALSE(tracker.showButton());
    tracker.update(301, 200, 1000);
    EXPECT_TRUE(tracker.showButton());
}

TEST_F(ScrollEdgeTrackerTest, CountClearsWithinFortyPixelsOfTheNewest)
{
    tracker.update(900, 600, 5000);
    tracker.countNewMessage();
    tracker.countNewMessage();
    EXPECT_EQ(tracker.newMessageCount(), 2);

    tracker.update(41, 600, 5000);  // hidden, but not yet at the bottom
    EXPECT_FALSE(tracker.showButton());
    EXPECT_EQ(tracker.newMessageCount(), 2);
    tracker.update(40, 600, 5000);
    EXPECT_EQ(tracker.newMessageCount(), 0);

    tracker.countNewMessage();
    tracker.clearNewCount();
    EXPECT_EQ(tracker.newMessageCount(), 0);
}

TEST_F(ScrollEdgeTrackerTest, HistoryModeKeepsTheButtonAndTheCount)
{
    tracker.setHistoryMode(true);
    EXPECT_TRUE(tracker.showButton());
    tracker.countNewMessage();
    tracker.update(0, 600, 5000);  // the newest loaded message is not the latest
    EXPECT_TRUE(tracker.showButton());
    EXPECT_EQ(tracker.newMessageCount(), 1);

    tracker.setHistoryMode(false);
    EXPECT_TRUE(tracker.showButton());  // until the next scroll report
    tracker.update(0, 600, 5000);
    EXPECT_FALSE(tracker.showButton());
    EXPECT_EQ(tracker.newMessageCount(), 0);
}

TEST_F(ScrollEdgeTrackerTest, NotifiesOnlyOnAChange)
{
    tracker.update(10, 600, 5000);  // hidden, at the bottom, count 0: nothing new
    tracker.clearNewCount();
    tracker.setHistoryMode(false);
    tracker.setLoadingLatest(false);
    EXPECT_EQ(notices, 0);

    tracker.update(500, 600, 5000);
    tracker.update(600, 600, 5000);  // still shown
    EXPECT_EQ(notices, 1);
    tracker.setLoadingLatest(true);
    tracker.setLoadingLatest(true);
    EXPECT_TRUE(tracker.loadingLatest());
    EXPECT_EQ(notices, 2);
    tracker.setHistoryMode(true);
    tracker.setHistoryMode(true);
    EXPECT_EQ(notices, 3);
}

}  // namespace
}  // namespace quillo
