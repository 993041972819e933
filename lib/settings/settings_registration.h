#pragma once

#include <qcorotask.h>

namespace quillo {

// The settings subsystem's part of the wiring so far: the system permissions
// of the calls and background page, the appearance sync (also what a
// finished sign-in pulls), the account repository and the profile view
// model (a factory).
void registerSettingsServices();

}  // namespace quillo
