#pragma once

#include "lib/base/clock.h"

#include <QtGlobal>

#include <chrono>
#include <functional>
#include <memory>

namespace quillo {

// The no-progress guard of one raw transfer. Storage transfers run without
// time-outs (a large file may take long), so silence is what ends them: when
// no report changes the byte count for `limit`, `onSilence` runs once. A
// report restarts the limit only when its count differs from the last one;
// the first report always does, even of 0 bytes.
class TransferWatchdog {
public:
    TransferWatchdog(Clock& clock, std::chrono::milliseconds limit, std::function<void()> onSilence);

    // Arms the limit and forgets the last count.
    void start();
    void report(qint64 done);
    // Disarms it; nothing runs afterwards.
    void stop();

    std::chrono::milliseconds limit() const { return limit_; }

private:
    void arm();

    Clock& clock_;
    std::chrono::milliseconds limit_;
    std::function<void()> onSilence_;
    qint64 lastReported_ = -1;
    std::unique_ptr<ClockTimer> timer_;
};

}  // namespace quillo
