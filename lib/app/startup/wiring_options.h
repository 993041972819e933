#pragma once

#include "lib/transport/transport_registration.h"

#include <qcorotask.h>

namespace quillo {

// What the wiring takes from the build; tests point it elsewhere. The
// transport's directory endpoint is also the one the stored organization
// must have been saved under.
struct WiringOptions {
    TransportOptions transport;
};

// The options this build was made with.
WiringOptions defaultWiringOptions();

// The wiring with other options; like configureDependencies() it runs once.
QCoro::Task<void> configureDependencies(WiringOptions options);

}  // namespace quillo
