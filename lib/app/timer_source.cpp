#include "lib/app/timer_source.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace quillo {
namespace {

class QtPendingTimer : public PendingTimer {
public:
    QtPendingTimer(std::chrono::milliseconds delay, std::function<void()> callback) : timer_(new QTimer())
    {
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, std::move(callback));
        timer_->start(delay);
    }
    ~QtPendingTimer() override
    {
        // The callback may destroy this handle from inside the timeout.
        if (timer_) {
            timer_->stop();
            timer_->deleteLater();
        }
    }

private:
    QPointer<QTimer> timer_;
};

std::shared_ptr<TimerSource>& sourceSlot()
{
    static std::shared_ptr<TimerSource> source;
    return source;
}

}  // namespace

PendingTimer::~PendingTimer() = default;
TimerSource::~TimerSource() = default;

std::unique_ptr<PendingTimer> QtTimerSource::start(std::chrono::milliseconds delay, std::function<void()> callback)
{
    return std::make_unique<QtPendingTimer>(delay, std::move(callback));
}

class ManualTimerSource::Handle : public PendingTimer {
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

std::unique_ptr<PendingTimer> ManualTimerSource::start(std::chrono::milliseconds delay,
                                                        std::function<void()> callback)
{
    auto entry = std::make_shared<Entry>(Entry{now_ + delay, nextSequence_++, std::move(callback)});
    entries_.push_back(entry);
    return std::make_unique<Handle>(entry);
}

void ManualTimerSource::advance(std::chrono::milliseconds by)
{
    const auto target = now_ + by;
    while (true) {
        std::erase_if(entries_, [](const auto& entry) { return entry->cancelled; });
        auto next = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
            return a->due != b->due ? a->due < b->due : a->sequence < b->sequence;
        });
        if (next == entries_.end() || (*next)->due > target)
            break;
        auto entry = *next;
        entries_.erase(next);
        now_ = std::max(now_, entry->due);
        entry->cancelled = true;
        entry->callback();
    }
    now_ = target;
}

int ManualTimerSource::pendingCount() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const auto& entry) { return !entry->cancelled; }));
}

TimerSource& appTimerSource()
{
    auto& source = sourceSlot();
    if (!source)
        source = std::make_shared<QtTimerSource>();
    return *source;
}

void setAppTimerSource(std::shared_ptr<TimerSource> source)
{
    sourceSlot() = std::move(source);
}

}  // namespace quillo
