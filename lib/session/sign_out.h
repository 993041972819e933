#pragma once

#include <QObject>
#include <qcorotask.h>

#include <functional>

namespace quillo {

// The reset of every service that holds state of the signed-in account, in
// the fixed order of the subsystems; start-up installs it.
using SessionServicesReset = std::function<QCoro::Task<void>()>;
void setSessionServicesReset(SessionServicesReset reset);

// Runs the installed reset (nothing before one is installed); completes when
// the awaited resets are done. Every place of the roster is guarded on its
// own, so a failing service is logged and the later ones still run; this
// never fails to its caller (sign-out, the transport's refused refresh).
// Log tag "[SessionReset]".
QCoro::Task<void> resetSessionServices();

// The whole sign-out: push and badge clean-up (at most 1 s), the session
// services, then the secure store's wipe (the install id too) and the
// organization's clear side by side, whatever the services did; then back to
// the company-code step signed out. Clean-up failures are logged; the user
// always ends signed out.
QCoro::Task<void> signOut();

// The "Log out" confirmation, then the sign-out when confirmed while
// `screen` (the calling screen) still exists.
QCoro::Task<void> confirmSignOut(QObject* screen);

// The socket's IP-blocked notice: the "Access denied" dialog, then sign-out.
// One run at a time for the whole process; a notice during a run is ignored.
QCoro::Task<void> signOutIpBlocked();

}  // namespace quillo
