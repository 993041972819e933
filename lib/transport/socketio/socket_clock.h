#pragma once

// The socket takes its time and timers from the shared clock.
#include "lib/app/base/clock.h"

namespace quillo {

using SocketTimer = ClockTimer;
using SocketClock = Clock;
using SystemSocketClock = SystemClock;
using ManualSocketClock = ManualClock;

}  // namespace quillo
