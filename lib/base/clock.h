#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quillo {

// A running one-shot timer; destroying the handle cancels it.
class ClockTimer {
public:
    virtual ~ClockTimer();
};

// Where code that waits reads the time and starts its timers (toast
// lifetimes, the splash minimum, socket heartbeats and back-off, retries), so
// that tests can move time forward instead of sleeping.
class Clock {
public:
    virtual ~Clock();
    // Monotonic time since an arbitrary start.
    virtual std::chrono::microseconds now() const = 0;
    // Wall time since the Unix epoch (UTC), for what counts calendar days;
    // the system's unless a test clock sets its own.
    virtual std::chrono::microseconds wallNow() const;
    virtual std::unique_ptr<ClockTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

// The event loop's timers and a steady clock.
class SystemClock : public Clock {
public:
    std::chrono::microseconds now() const override;
    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) override;

    // One shared instance for code that is given no clock.
    static std::shared_ptr<Clock> shared();
};

// Time that moves only when advance() is called; due timers fire in order of
// their due time (and start order for equal times), including timers started
// by a callback that fall inside the advanced span.
class ManualClock : public Clock {
public:
    std::chrono::microseconds now() const override { return now_; }
    // Starts at the epoch and moves with advance(); setWallNow sets it.
    std::chrono::microseconds wallNow() const override { return wallOffset_ + now_; }
    void setWallNow(std::chrono::microseconds sinceEpoch) { wallOffset_ = sinceEpoch - now_; }
    std::unique_ptr<ClockTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void advance(std::chrono::milliseconds by);
    int pendingCount() const;
    // Delay from now to the earliest pending timer, or -1 ms when none.
    std::chrono::milliseconds nextDue() const;

private:
    struct Entry {
        std::chrono::microseconds due;
        long sequence;
        std::function<void()> callback;
        bool cancelled = false;
    };
    class Handle;

    std::chrono::microseconds now_{0};
    std::chrono::microseconds wallOffset_{0};
    long nextSequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

// The process's clock for code that is given none (toast lifetimes, the splash
// minimum, the badge debounce): the event loop's unless a test replaces it.
Clock& appClock();
// Null goes back to the event loop's timers.
void setAppClock(std::shared_ptr<Clock> clock);

}  // namespace quillo
