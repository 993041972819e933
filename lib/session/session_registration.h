#pragma once

#include <qcorotask.h>

#include <functional>

namespace quillo {

// The sign-in subsystem's part of the wiring: points the HTTP client at the
// stored organization (the restore given; none until the tenant endpoint
// store exists). A failed restore is logged and the wiring goes on.
QCoro::Task<void> registerSessionServices(std::function<QCoro::Task<void>()> restoreApiBaseUrl);

}  // namespace quillo
