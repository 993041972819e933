/*
 * Supplies time to animations and turns it into values. A running AnimationController holds its
 * clock, and on each tick it recomputes its value from the clock's time and emits it, so late or
 * dropped ticks cost smoothness but do not stretch the duration. FrameClock counts its holders and
 * runs its timer while there are some.
 */
#include "lib/app/widgets/components/animation_clock.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace quillo {
namespace {

std::shared_ptr<AnimationClock>& clockSlot()
{
    static std::shared_ptr<AnimationClock> clock;
    return clock;
}

}  // namespace

AnimationClock::~AnimationClock() = default;

FrameClock::FrameClock(int frameIntervalMs)
{
    // Time runs from construction on, whether or not the timer is ticking, so start() can read it
    // before acquire().
    elapsed_.start();
    timer_.setInterval(frameIntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &AnimationClock::tick);
}

qint64 FrameClock::nowMs() const
{
    return elapsed_.elapsed();
}

void FrameClock::acquire()
{
    // The timer starts on the step from 0 to 1 holders; later holders share it.
    if (holders_++ == 0)
        timer_.start();
}

void FrameClock::release()
{
    // A release without a holder is ignored, which keeps the count from going negative.
    if (holders_ > 0 && --holders_ == 0)
        timer_.stop();
}

void ManualAnimationClock::advance(qint64 ms)
{
    now_ += ms;
    emit tick();
}

std::shared_ptr<AnimationClock> appAnimationClock()
{
    auto& clock = clockSlot();
    if (!clock) {
        clock = std::make_shared<FrameClock>();
        // Its timer must not outlive the application object.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { clockSlot().reset(); });
    }
    return clock;
}

void setAppAnimationClock(std::shared_ptr<AnimationClock> clock)
{
    // Controllers that already exist keep the clock they were built with.
    clockSlot() = std::move(clock);
}

// A duration of 0 or less becomes 1 ms, since valueAt() divides by it.
AnimationController::AnimationController(qint64 durationMs, std::shared_ptr<AnimationClock> clock, QObject* parent)
    : QObject(parent), durationMs_(std::max<qint64>(1, durationMs)), clock_(std::move(clock))
{
    connect(clock_.get(), &AnimationClock::tick, this, &AnimationController::onTick);
}

AnimationController::~AnimationController()
{
    if (running_)
        clock_->release();
}

void AnimationController::start(Mode mode)
{
    if (running_)
        return;
    mode_ = mode;
    running_ = true;
    startMs_ = clock_->nowMs();
    // A run stopped at 0.4 resumes from 0.4, but a finished Once run at 1.0 begins again from 0.
    startValue_ = value_ >= 1.0 && mode == Mode::Once ? 0.0 : value_;
    clock_->acquire();
}

// Brings the value up to the present moment without emitting valueChanged.
void AnimationController::stop()
{
    if (!running_)
        return;
    value_ = valueAt(clock_->nowMs());
    running_ = false;
    clock_->release();
}

void AnimationController::reset()
{
    stop();
    if (value_ != 0.0) {
        value_ = 0.0;
        emit valueChanged(value_);
    }
}

// With a duration of 1000 ms, a start value of 0 and 1250 ms elapsed, progress is 1.25: Once gives
// 1.0, Repeat 0.25 and RepeatReverse 0.75.
double AnimationController::valueAt(qint64 now) const
{
    const double progressed = startValue_ + static_cast<double>(now - startMs_) / static_cast<double>(durationMs_);
    switch (mode_) {
    case Mode::Once: return std::min(1.0, progressed);
    case Mode::Repeat: return progressed - std::floor(progressed);
    case Mode::RepeatReverse: {
        // One period is 0 → 1 → 0.
        const double phase = std::fmod(progressed, 2.0);
        return phase <= 1.0 ? phase : 2.0 - phase;
    }
    }
    return progressed;
}

void AnimationController::onTick()
{
    if (!running_)
        return;
    value_ = valueAt(clock_->nowMs());
    if (mode_ == Mode::Once && value_ >= 1.0) {
        // Cleared before the signal below, so a listener receiving the final 1.0 sees the
        // controller at rest and can start it again.
        running_ = false;
        clock_->release();
    }
    emit valueChanged(value_);
}

// t is the curve's x, not its parameter. Bisection finds the s whose x equals t, then y is read at
// that s. For easeInOut(0.5) the first guess, s = 0.5, already gives x = 0.5, and y is 0.5 as
// well.
double cubicBezierEase(double x1, double y1, double x2, double y2, double t)
{
    if (t <= 0.0)
        return 0.0;
    if (t >= 1.0)
        return 1.0;
    const auto curve = [](double a, double b, double s) {
        const double inv = 1.0 - s;
        return 3.0 * inv * inv * s * a + 3.0 * inv * s * s * b + s * s * s;
    };
    // x(s) is monotonic on [0, 1] for control points inside the unit square.
    double low = 0.0;
    double high = 1.0;
    double s = t;
    for (int i = 0; i < 40; ++i) {
        s = (low + high) / 2.0;
        const double x = curve(x1, x2, s);
        if (std::abs(x - t) < 1e-7)
            break;
        if (x < t)
            low = s;
        else
            high = s;
    }
    return curve(y1, y2, s);
}

double easeInOut(double t)
{
    return cubicBezierEase(0.42, 0.0, 0.58, 1.0, t);
}

}  // namespace quillo
