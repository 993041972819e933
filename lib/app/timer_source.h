#pragma once

// The shell's timers (toast lifetime, splash minimum) come from the shared
// clock; tests replace it with a manual one.
#include "lib/app/base/clock.h"

#include <memory>

namespace quillo {

using PendingTimer = ClockTimer;
using TimerSource = Clock;
using QtTimerSource = SystemClock;
using ManualTimerSource = ManualClock;

// The process's timer source (the event loop's unless replaced).
TimerSource& appTimerSource();
// Null goes back to the event loop's timers.
void setAppTimerSource(std::shared_ptr<TimerSource> source);

}  // namespace quillo
