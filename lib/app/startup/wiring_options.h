#pragma once

#include "lib/transport/transport_registration.h"

#include <qcorotask.h>

#include <functional>

namespace quillo {

// What the wiring takes from the build; tests point it elsewhere.
struct WiringOptions {
    TransportOptions transport;
    // Points the HTTP client at the stored organization; the tenant
    // endpoint store's restore once that store exists, nothing before.
    std::function<QCoro::Task<void>()> restoreApiBaseUrl;
};

// The options this build was made with.
WiringOptions defaultWiringOptions();

// The wiring with other options; like configureDependencies() it runs once.
QCoro::Task<void> configureDependencies(WiringOptions options);

}  // namespace quillo
