#pragma once

#include "lib/app/widgets/components/animation_clock.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillo {

// A box around one widget whose height follows the widget's over a duration,
// anchored at the top: the content shows or goes at once and the box grows or
// shrinks to it, clipping what does not fit yet. A hidden content counts as
// height 0.
class AnimatedHeightSlot : public QWidget {
    Q_OBJECT

public:
    AnimatedHeightSlot(QWidget* content, qint64 durationMs, QWidget* parent = nullptr,
                       std::shared_ptr<AnimationClock> clock = appAnimationClock());

    QWidget* content() const { return content_; }
    // Starts the change to the content's present height; call it after the
    // content was shown, hidden or changed its size.
    void contentChanged();
    // The height the box is heading to.
    int targetHeight() const { return to_; }
    bool isAnimating() const { return animation_.isAnimating(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int contentHeight() const;
    void applyHeight(int height);
    void layoutContent();
    void onValue(double value);

    QPointer<QWidget> content_;
    AnimationController animation_;
    int from_ = 0;
    int to_ = 0;
    int current_ = 0;
};

}  // namespace quillo
