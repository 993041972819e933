#pragma once

#include <qcorotask.h>

#include <functional>

namespace quillo {

// The reset of every service that holds state of the signed-in account, in
// the fixed order of the subsystems; start-up installs it.
using SessionServicesReset = std::function<QCoro::Task<void>()>;
void setSessionServicesReset(SessionServicesReset reset);

// Runs the installed reset (nothing before one is installed); completes when
// the awaited resets are done. A failing reset stops the roster and reaches
// the caller. Log tag "[SessionReset]".
QCoro::Task<void> resetSessionServices();

// The whole sign-out: push and badge clean-up (at most 1 s), the session
// services, the secure store, then back to the company-code step signed
// out. Clean-up failures are logged; the user always ends signed out.
QCoro::Task<void> signOut();

// The socket's IP-blocked notice: the "Access denied" dialog, then sign-out.
// One run at a time for the whole process; a notice during a run is ignored.
QCoro::Task<void> signOutIpBlocked();

}  // namespace quillo
