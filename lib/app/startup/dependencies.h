#pragma once

#include <qcorotask.h>

namespace quillo {

// Registers every service of the app with the service locator, in order.
// Throws when a registration cannot be made; start-up then shows the failure app.
QCoro::Task<void> configureDependencies();

}  // namespace quillo
