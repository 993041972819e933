#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/animation_clock.h"

#include <QAbstractButton>
#include <QPointer>

#include <functional>
#include <memory>

namespace quillo {

class ScrollEdgeTracker;
class VisibilityTween;

// What the button shows of its tracker.
struct JumpToLatestState {
    bool visible = false;
    bool busy = false;
    int count = 0;

    bool operator==(const JumpToLatestState&) const = default;
};

// The badge's text: the count below 100, else "99+"; empty below 1.
QString jumpBadgeText(int count);
// "Scroll to latest message", with ", <n> new messages" when n ≥ 1.
QString jumpToLatestLabel(int count, const AppLocalizations& texts);

// The round button over the newest end of a chat's list while the user is
// away from it, with the count of messages that arrived meanwhile. It follows
// a ScrollEdgeTracker; hidden it shrinks, sinks and fades over 180 ms and
// lets every tap through.
class JumpToLatestButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit JumpToLatestButton(std::function<void()> onJumpToLatest,
                                std::shared_ptr<AnimationClock> clock = appAnimationClock(), QWidget* parent = nullptr);
    ~JumpToLatestButton() override;

    // Reads the tracker now and on every notice.
    void follow(ScrollEdgeTracker* tracker);
    void setState(JumpToLatestState state);
    const JumpToLatestState& state() const { return state_; }
    double shownAmount() const;
    QString badgeText() const { return jumpBadgeText(state_.count); }
    // In this widget's coordinates, at full size.
    QRectF buttonRect() const;
    QRectF badgeRect() const;

    static constexpr int kBox = 52;
    static constexpr int kButton = 44;
    static constexpr int kBottomOffset = 64;
    static constexpr int kDurationMs = 180;

    QSize sizeHint() const override { return QSize(kBox, kBox); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void applyState();

    std::function<void()> onJump_;
    std::shared_ptr<AnimationClock> clock_;
    JumpToLatestState state_;
    QPointer<ScrollEdgeTracker> tracker_;
    QMetaObject::Connection trackerConnection_;
    VisibilityTween* tween_ = nullptr;
    std::unique_ptr<AnimationController> spin_;
};

}  // namespace quillo
