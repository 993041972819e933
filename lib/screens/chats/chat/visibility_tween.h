#pragma once

#include "lib/app/widgets/components/animation_clock.h"

#include <QObject>

#include <memory>

namespace quillo {

// The shown amount of a view that fades in and out: 1 when shown, 0 when
// hidden, moving towards the target over the duration on the animation
// clock, or at once when the platform asks for reduced motion.
class VisibilityTween : public QObject {
    Q_OBJECT

public:
    VisibilityTween(qint64 durationMs, bool shown, std::shared_ptr<AnimationClock> clock = appAnimationClock(),
                    QObject* parent = nullptr);

    double value() const { return value_; }
    bool target() const { return target_; }
    bool isAnimating() const;
    void setTarget(bool shown);

signals:
    void valueChanged(double value);

private:
    qint64 durationMs_;
    std::unique_ptr<AnimationController> controller_;
    bool target_;
    double from_;
    double value_;
};

}  // namespace quillo
