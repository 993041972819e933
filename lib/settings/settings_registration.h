#pragma once

#include <qcorotask.h>

namespace quillo {

// The settings subsystem's part of the wiring so far: the system permissions
// of the calls and background page and the appearance sync (also what a
// finished sign-in pulls).
void registerSettingsServices();
// Sign-out place 14: the chat wallpapers.
QCoro::Task<void> resetSettingsSession();

}  // namespace quillo
