#pragma once

#include <qcorotask.h>

namespace quillo {

// The one-to-one call subsystem's part of the start-up wiring: the
// incoming-call handler (also what sign-in starts) and the call hooks of the
// shell.
void registerCallsServices();

// Sign-out, the roster's place 7: the incoming-call handler's reset, awaited;
// a failure is logged and the roster goes on.
QCoro::Task<void> resetCallsSession();

}  // namespace quillo
