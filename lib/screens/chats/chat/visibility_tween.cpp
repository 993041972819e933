/*
 * Runs a value between 0 and 1 on an animation controller, and lets a change of target take over
 * from wherever the value stands.
 */
#include "lib/screens/chats/chat/visibility_tween.h"

#include "lib/messages/views/painted_part.h"

namespace quillo {

VisibilityTween::VisibilityTween(qint64 durationMs, bool shown, std::shared_ptr<AnimationClock> clock, QObject* parent)
    : QObject(parent), durationMs_(durationMs),
      controller_(std::make_unique<AnimationController>(durationMs, std::move(clock))), target_(shown),
      from_(shown ? 1.0 : 0.0), value_(from_)
{
    connect(controller_.get(), &AnimationController::valueChanged, this, [this](double v) {
        const double to = target_ ? 1.0 : 0.0;
        // The controller's progress is mapped onto the remaining way: turned back to shown at 0.4,
        // half the duration gives 0.4 + 0.6 * 0.5 = 0.7.
        value_ = from_ + (to - from_) * v;
        emit valueChanged(value_);
    });
}

bool VisibilityTween::isAnimating() const
{
    return controller_->isAnimating();
}

void VisibilityTween::setTarget(bool shown)
{
    if (shown == target_)
        return;
    target_ = shown;
    // Taken before the reset, so progress 0 maps to the current value and nothing jumps.
    from_ = value_;
    controller_->reset();
    if (prefersReducedMotion() || durationMs_ <= 0) {
        value_ = shown ? 1.0 : 0.0;
        emit valueChanged(value_);
        return;
    }
    controller_->start(AnimationController::Mode::Once);
}

}  // namespace quillo
