#pragma once

#include <qcorotask.h>

namespace quillo {

// Every subsystem's reset at sign-out, in the fixed order; what sign-out runs
// once the wiring has installed it.
QCoro::Task<void> resetSubsystemSessions();

}  // namespace quillo
