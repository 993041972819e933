/*
 * Turns scroll reports, history mode and arrivals into the state of the jump-to-latest button.
 * Leaving history mode does not hide the button by itself: the next update() decides that from the
 * offset.
 */
#include "lib/chat/scroll_edge_tracker.h"

#include <algorithm>

namespace quillo {

ScrollEdgeTracker::ScrollEdgeTracker(QObject* parent) : ViewModelBase(parent) {}

void ScrollEdgeTracker::update(double offset, double viewportHeight, double maxExtent)
{
    // Shown beyond the threshold, and kept up to half of it so that a small
    // scroll back does not make the button flicker.
    const double threshold = std::max(0.7 * viewportHeight, 300.0);
    bool show = true;
    // With a viewport 1000 high the threshold is 700: a hidden button appears above 700, a shown
    // one goes at 350 or less.
    if (!historyMode_)
        show = showButton_ ? offset > threshold / 2 : maxExtent > 0 && offset > threshold;
    const bool atBottom = !historyMode_ && offset <= kAtBottomDistance;
    // Scrolling down to 100 hides the button but keeps the count, so reaching 40 must still get
    // past here to clear it.
    if (show == showButton_ && (!atBottom || newMessageCount_ == 0))
        return;
    showButton_ = show;
    if (atBottom)
        newMessageCount_ = 0;
    notifyIfActive();
}

void ScrollEdgeTracker::clearNewCount()
{
    if (newMessageCount_ == 0)
        return;
    newMessageCount_ = 0;
    notifyIfActive();
}

void ScrollEdgeTracker::setHistoryMode(bool historyMode)
{
    if (historyMode == historyMode_)
        return;
    historyMode_ = historyMode;
    if (historyMode)
        showButton_ = true;
    notifyIfActive();
}

void ScrollEdgeTracker::setLoadingLatest(bool loading)
{
    if (loading == loadingLatest_)
        return;
    loadingLatest_ = loading;
    notifyIfActive();
}

void ScrollEdgeTracker::countNewMessage()
{
    ++newMessageCount_;
    showButton_ = true;
    notifyIfActive();
}

}  // namespace quillo
