#pragma once

#include <qcorotask.h>

namespace quillo {

// Resets, one after the other and each only when it is registered, every
// service that holds state of the signed-in account; completes when the
// awaited resets are done. A failing reset stops the roster and reaches the
// caller. Log tag "[SessionReset]".
QCoro::Task<void> resetSessionServices();

// The whole sign-out: push and badge clean-up (at most 1 s), the session
// services, the secure store, then back to the company-code step signed
// out. Clean-up failures are logged; the user always ends signed out.
QCoro::Task<void> signOut();

// The socket's IP-blocked notice: the "Access denied" dialog, then sign-out.
// One run at a time for the whole process; a notice during a run is ignored.
QCoro::Task<void> signOutIpBlocked();

}  // namespace quillo
