/*
 * Animates a box's fixed height towards the height its content asks for. contentChanged() records
 * the start and target heights and restarts the controller, whose valueChanged signal reaches
 * onValue() and, through it, applyHeight(). Both size hints report the current height, so a
 * surrounding layout follows the movement.
 */
#include "lib/app/widgets/components/animated_height_slot.h"

#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quillo {

AnimatedHeightSlot::AnimatedHeightSlot(QWidget* content, qint64 durationMs, QWidget* parent,
                                       std::shared_ptr<AnimationClock> clock)
    : QWidget(parent), content_(content), animation_(durationMs, std::move(clock))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    if (content_) {
        content_->setParent(this);
        content_->move(0, 0);
    }
    connect(&animation_, &AnimationController::valueChanged, this, &AnimatedHeightSlot::onValue);
    // The first state is taken as it stands: nothing grows while the page is built.
    to_ = contentHeight();
    applyHeight(to_);
    layoutContent();
}

int AnimatedHeightSlot::contentHeight() const
{
    // isHidden() and not !isVisible(): content inside a page that is not on screen is invisible
    // too, yet must keep its height here.
    if (!content_ || content_->isHidden())
        return 0;
    const int w = width() > 0 ? width() : content_->sizeHint().width();
    const int hint = content_->hasHeightForWidth() ? content_->heightForWidth(w) : content_->sizeHint().height();
    // std::clamp needs its upper bound to be no smaller than the lower one; the inner std::max
    // ensures that.
    return std::clamp(hint, content_->minimumHeight(), std::max(content_->minimumHeight(), content_->maximumHeight()));
}

void AnimatedHeightSlot::contentChanged()
{
    const int target = contentHeight();
    if (target == to_)
        return;
    from_ = current_;
    to_ = target;
    layoutContent();
    // reset() may emit 0, which sends onValue() back to from_. As from_ was set to the current
    // height above, the box does not jump when a change interrupts another.
    animation_.reset();
    animation_.start(AnimationController::Mode::Once);
}

void AnimatedHeightSlot::onValue(double value)
{
    // From 40 to 100 at value 0.25 gives 40 + 60 * 0.25 = 55.
    const int height = static_cast<int>(std::lround(from_ + (to_ - from_) * value));
    applyHeight(value >= 1.0 ? to_ : height);
}

void AnimatedHeightSlot::applyHeight(int height)
{
    current_ = height;
    setFixedHeight(height);
}

// With a target of 0 the content keeps its last geometry while the box closes over it.
void AnimatedHeightSlot::layoutContent()
{
    // The content always has its full height; the box clips it while it grows.
    if (content_ && to_ > 0)
        content_->setGeometry(0, 0, width(), to_);
}

QSize AnimatedHeightSlot::sizeHint() const
{
    const int w = content_ ? content_->sizeHint().width() : 0;
    return {w, current_};
}

QSize AnimatedHeightSlot::minimumSizeHint() const
{
    return {0, current_};
}

void AnimatedHeightSlot::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new width may change the content's height: follow it at once.
    if (!animation_.isAnimating()) {
        const int target = contentHeight();
        if (target != to_) {
            to_ = target;
            applyHeight(target);
        }
    }
    layoutContent();
}

}  // namespace quillo
