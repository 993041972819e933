#pragma once

#include <qcorotask.h>

namespace quillo {

// The one-to-one call subsystem's part of the start-up wiring: the
// incoming-call handler (also what sign-in starts) and the call hooks of the
// shell.
void registerCallsServices();

// Sign-out: the incoming-call handler forgets its start.
QCoro::Task<void> resetCallsSession();

}  // namespace quillo
