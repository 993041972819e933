/*
 * Implements one timer interface twice: over single-shot QTimers on the event loop, and over a
 * list of entries that fire only inside advance(). Either way the caller must keep the returned
 * handle for as long as the callback is wanted. appClock() hands out whichever clock is in the
 * process-wide slot.
 */
#include "lib/base/clock.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quillo {
namespace {

class QtClockTimer : public ClockTimer {
public:
    QtClockTimer(std::chrono::milliseconds delay, std::function<void()> callback) : timer_(new QTimer())
    {
        timer_->setSingleShot(true);
        timer_->setTimerType(Qt::PreciseTimer);
        // The timer is its own context object, so the callback runs in the timer's thread and the
        // connection goes away with the timer.
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(callback));
        timer_->start(delay);
    }
    ~QtClockTimer() override
    {
        // The callback may destroy its own handle from inside the time-out,
        // so the timer object goes later, not now.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    // Reads as null once the QTimer has been deleted, in which case the destructor leaves it
    // alone.
    QPointer<QTimer> timer_;
};

}  // namespace

ClockTimer::~ClockTimer() = default;
Clock::~Clock() = default;

std::chrono::microseconds Clock::wallNow() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch());
}

std::chrono::microseconds SystemClock::now() const
{
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::unique_ptr<ClockTimer> SystemClock::start(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return std::make_unique<QtClockTimer>(delay, std::move(callback));
}

std::shared_ptr<Clock> SystemClock::shared()
{
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

// Cancels by marking the entry, which advance() later erases. The weak reference lets a handle
// outlive its entry, after it has fired or the clock is gone, and then do nothing.
class ManualClock::Handle : public ClockTimer {
public:
    explicit Handle(std::weak_ptr<Entry> entry) : entry_(std::move(entry)) {}
    ~Handle() override
    {
        if (auto entry = entry_.lock())
            entry->cancelled = true;
    }

private:
    std::weak_ptr<Entry> entry_;
};

std::unique_ptr<ClockTimer> ManualClock::start(std::chrono::milliseconds delay, std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>(Entry{now_ + delay, nextSequence_++, std::move(callback)});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
}

void ManualClock::advance(std::chrono::milliseconds by)
{
    const auto target = now_ + std::chrono::duration_cast<std::chrono::microseconds>(by);
    // The search starts afresh on each pass because a callback may start or cancel timers. From 0,
    // advance(100 ms) with a timer at 30 ms whose callback starts one of 50 ms fires at 30 and at
    // 80, then leaves the time at 100.
    while (true) {
        std::erase_if(entries_, [](const auto& entry) { return entry->cancelled; });
        auto next = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == entries_.end() || (*next)->due > target)
            break;
        // The entry is copied out and erased before its callback runs: the callback may grow the
        // list, which would invalidate the iterator, and the copy keeps the callback alive
        // meanwhile.
        auto entry = *next;
        entries_.erase(next);
        // A timer started with a negative delay is due in the past; the maximum keeps time from
        // running backwards.
        now_ = std::max(now_, entry->due);
        entry->callback();
    }
    now_ = target;
}

int ManualClock::pendingCount() const
{
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
}

std::chrono::milliseconds ManualClock::nextDue() const
{
    std::chrono::microseconds best{-1};
    for (const auto& entry : entries_) {
        if (!entry->cancelled && (best.count() < 0 || entry->due < best))
            best = entry->due;
    }
    if (best.count() < 0)
        return std::chrono::milliseconds(-1);
    // With the time at 20 ms and entries due at 80 and 50, this gives 30 ms.
    return std::chrono::duration_cast<std::chrono::milliseconds>(best - now_);
}

namespace {

std::shared_ptr<Clock>& appClockSlot()
{
    static std::shared_ptr<Clock> clock;
    return clock;
}

}  // namespace

Clock& appClock()
{
    auto& clock = appClockSlot();
    // Filled on demand, so a null given to setAppClock takes effect here, at the next call. Don't
    // hold the returned reference across a replacement, as the slot may be the clock's last owner.
    if (!clock)
        clock = SystemClock::shared();
    return *clock;
}

void setAppClock(std::shared_ptr<Clock> clock)
{
    appClockSlot() = std::move(clock);
}

}  // namespace quillo
