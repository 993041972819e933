/*
 * Holds one process-wide timer source, filled with the shared system clock when first asked for
 * while empty.
 */
#include "lib/app/timer_source.h"

namespace quillo {
namespace {

std::shared_ptr<TimerSource>& sourceSlot()
{
    static std::shared_ptr<TimerSource> source;
    return source;
}

}  // namespace

TimerSource& appTimerSource()
{
    auto& source = sourceSlot();
    if (!source)
        source = SystemClock::shared();
    // The slot may be the sole owner, so a replacement can end this reference.
    return *source;
}

void setAppTimerSource(std::shared_ptr<TimerSource> source)
{
    sourceSlot() = std::move(source);
}

}  // namespace quillo
