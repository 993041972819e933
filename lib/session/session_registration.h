#pragma once

#include <QString>
#include <qcorotask.h>

namespace quillo {

// The sign-in subsystem's part of the wiring: the device identity, the
// tenant endpoint store (also the app's ApiBaseUrlSource) with its restore,
// which points the HTTP client at the stored organization before the socket
// and the repositories are registered, the organization directory, and the
// view models of sign-in, password recovery, sign-up, the company-code step
// and registration, in that order. A failed restore is logged and the wiring
// goes on. `directoryEndpoint` is the organization directory of this build.
QCoro::Task<void> registerSessionServices(QString directoryEndpoint);

}  // namespace quillo
