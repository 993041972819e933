#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

namespace quillo {

// A running one-shot timer; destroying the handle cancels it.
class SocketTimer {
public:
    virtual ~SocketTimer();
};

// Where the realtime socket reads the time and starts its timers (heartbeat,
// reconnection back-off, connect time-outs, retry timers), so that tests can
// move time forward instead of sleeping.
class SocketClock {
public:
    virtual ~SocketClock();
    // Monotonic time since an arbitrary start.
    virtual std::chrono::microseconds now() const = 0;
    virtual std::unique_ptr<SocketTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
};

// The event loop's timers and a steady clock.
class SystemSocketClock : public SocketClock {
public:
    std::chrono::microseconds now() const override;
    std::unique_ptr<SocketTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) override;

    // One shared instance for code that is given no clock.
    static std::shared_ptr<SocketClock> shared();
};

// Time that moves only when advance() is called; due timers fire in order of
// their due time (and start order for equal times), including timers started
// by a callback that fall inside the advanced span.
class ManualSocketClock : public SocketClock {
public:
    std::chrono::microseconds now() const override { return now_; }
    std::unique_ptr<SocketTimer> start(std::chrono::milliseconds delay, std::function<void()> callback) override;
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
    long nextSequence_ = 0;
    std::vector<std::shared_ptr<Entry>> entries_;
};

}  // namespace quillo
