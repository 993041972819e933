#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quillo {

// A running one-shot timer; destroying it cancels it.
class PendingTimer {
public:
    virtual ~PendingTimer();
};

// Where the shell's timers (toast lifetime, splash minimum) come from, so
// tests can move time forward instead of sleeping.
class TimerSource {
public:
    virtual ~TimerSource();
    virtual std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

// Timers of the event loop.
class QtTimerSource : public TimerSource {
public:
    std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) override;
};

// Timers that fire only when advance() moves the clock past them, in due order.
class ManualTimerSource : public TimerSource {
public:
    std::unique_ptr<PendingTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) override;
    void advance(std::chrono::milliseconds by);
    std::chrono::milliseconds now() const { return now_; }
    int pendingCount() const;

private:
    struct Entry {
        std::chrono::milliseconds due;
        long sequence;
        std::function<void()> callback;
        bool cancelled = false;
    };
    class Handle;

    std::chrono::milliseconds now_{0};
    long nextSequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

// The process's timer source (the event loop's unless replaced).
TimerSource& appTimerSource();
// Null goes back to the event loop's timers.
void setAppTimerSource(std::shared_ptr<TimerSource> source);

}  // namespace quillo
