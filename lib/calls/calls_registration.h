#pragma once

namespace quillo {

// The one-to-one call subsystem's part of the start-up wiring.
void registerCallsServices();

}  // namespace quillo
