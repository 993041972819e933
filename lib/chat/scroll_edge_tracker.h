#pragma once

#include "lib/app/view_model/view_model_base.h"

namespace quillo {

// The state behind a chat's jump-to-latest button: whether it shows, whether
// the latest page is being loaded, and how many messages arrived while the
// user looked at older ones. Offsets count from the newest message (0 is the
// bottom of the list). Every operation notifies only when something changed.
class ScrollEdgeTracker : public ViewModelBase {
    Q_OBJECT

public:
    explicit ScrollEdgeTracker(QObject* parent = nullptr);

    bool showButton() const { return showButton_; }
    bool loadingLatest() const { return loadingLatest_; }
    int newMessageCount() const { return newMessageCount_; }
    bool historyMode() const { return historyMode_; }

    // The scroll listener's report: the offset from the newest end, the
    // viewport's height and the largest offset the list can take.
    void update(double offset, double viewportHeight, double maxExtent);
    void clearNewCount();
    // Showing an older part of the history keeps the button up.
    void setHistoryMode(bool historyMode);
    void setLoadingLatest(bool loading);
    // A message arrived while an older part of the history is shown: one
    // more for the badge, and the button stays up.
    void countNewMessage();

    // Within this distance of the newest message the list counts as at the bottom.
    static constexpr double kAtBottomDistance = 40;

private:
    bool showButton_ = false;
    bool loadingLatest_ = false;
    int newMessageCount_ = 0;
    bool historyMode_ = false;
};

}  // namespace quillo
