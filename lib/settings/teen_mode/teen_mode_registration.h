#pragma once

namespace quillo {

// Teen mode's part of the wiring: the teen-mode service, a lazy singleton over
// the REST client, the socket service, the preferences and the app's lifecycle.
void registerTeenModeServices();

// Sign-out, the roster's place 6: the teen-mode service's reset when it is
// registered (after the played voice marks, before the incoming calls); a
// failure is logged and the roster goes on.
void resetTeenModeSession();

}  // namespace quillo
