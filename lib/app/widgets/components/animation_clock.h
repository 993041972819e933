#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace quillo {

// Where the small animations take their time from. The app's clock ticks
// once per frame while at least one animation runs; tests use a manual clock
// and move time forward themselves.
class AnimationClock : public QObject {
    Q_OBJECT

public:
    ~AnimationClock() override;
    virtual qint64 nowMs() const = 0;
    // Animations hold the clock while they run.
    virtual void acquire() {}
    virtual void release() {}

signals:
    void tick();
};

class FrameClock : public AnimationClock {
    Q_OBJECT

public:
    explicit FrameClock(int frameIntervalMs = 16);
    qint64 nowMs() const override;
    void acquire() override;
    void release() override;

private:
    QElapsedTimer elapsed_;
    QTimer timer_;
    int holders_ = 0;
};

class ManualAnimationClock : public AnimationClock {
    Q_OBJECT

public:
    qint64 nowMs() const override { return now_; }
    // Moves time forward and ticks once.
    void advance(qint64 ms);
    int holders() const { return holders_; }
    void acquire() override { ++holders_; }
    void release() override { --holders_; }

private:
    qint64 now_ = 0;
    int holders_ = 0;
};

// The process's clock (frame ticks unless replaced). Components take it when
// they are created.
std::shared_ptr<AnimationClock> appAnimationClock();
// Null goes back to frame ticks.
void setAppAnimationClock(std::shared_ptr<AnimationClock> clock);

// A value v running from 0 to 1 over a duration, once, repeating, or
// repeating back and forth (0 → 1 → 0). Driven by an AnimationClock.
class AnimationController : public QObject {
    Q_OBJECT

public:
    enum class Mode { Once, Repeat, RepeatReverse };

    explicit AnimationController(qint64 durationMs, std::shared_ptr<AnimationClock> clock = appAnimationClock(),
                                 QObject* parent = nullptr);
    ~AnimationController() override;

    qint64 durationMs() const { return durationMs_; }
    double value() const { return value_; }
    bool isAnimating() const { return running_; }

    // Starts from the current value; a controller already running keeps going.
    void start(Mode mode);
    // Stops where it is.
    void stop();
    // Stops and shows v = 0.
    void reset();

signals:
    void valueChanged(double value);

private:
    void onTick();
    double valueAt(qint64 now) const;

    qint64 durationMs_;
    std::shared_ptr<AnimationClock> clock_;
    Mode mode_ = Mode::Once;
    bool running_ = false;
    qint64 startMs_ = 0;
    double startValue_ = 0.0;
    double value_ = 0.0;
};

// The ease-in-out curve: cubic Bézier with control points (0.42, 0), (0.58, 1).
double easeInOut(double t);
// A cubic Bézier easing curve from (0,0) to (1,1) with the given control points.
double cubicBezierEase(double x1, double y1, double x2, double y2, double t);

}  // namespace quillo
