#pragma once

#include <qcorotask.h>

namespace quillo {

// The settings subsystem's part of the wiring so far: the system permissions
// of the calls and background page, the appearance sync (also what a
// finished sign-in pulls) and the account repository.
void registerSettingsServices();
// Sign-out place 14: the chat wallpapers.
QCoro::Task<void> resetSettingsSession();

}  // namespace quillo
