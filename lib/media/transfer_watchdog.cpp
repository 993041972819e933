#include "lib/media/transfer_watchdog.h"

namespace quillo {

TransferWatchdog::TransferWatchdog(Clock& clock, std::chrono::milliseconds limit, std::function<void()> onSilence)
    : clock_(clock), limit_(limit), onSilence_(std::move(onSilence))
{
}

void TransferWatchdog::start()
{
    lastReported_ = -1;
    arm();
}

void TransferWatchdog::report(qint64 done)
{
    if (!timer_ || done == lastReported_)
        return;
    lastReported_ = done;
    arm();
}

void TransferWatchdog::stop()
{
    timer_.reset();
}

void TransferWatchdog::arm()
{
    // The callback outlives neither the timer nor this guard: the timer is
    // cancelled when replaced or reset.
    timer_ = clock_.start(limit_, [this] {
        timer_.reset();
        if (onSilence_)
            onSilence_();
    });
}

}  // namespace quillo
