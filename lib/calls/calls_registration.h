#pragma once

#include "lib/calls/voice_call.h"

#include <qcorotask.h>

namespace quillo {

// The collaborators of a one-to-one call session, from the service locator:
// the process's media layer, socket, calls facade, permissions,
// connectivity, clock and native bridges, and a waiting tone of its own.
VoiceCallDependencies voiceCallDependencies();

// The one-to-one call subsystem's part of the start-up wiring: the
// incoming-call handler (also what sign-in starts) and the call hooks of the
// shell.
void registerCallsServices();

// Sign-out, the roster's place 7: the incoming-call handler's reset, awaited;
// a failure is logged and the roster goes on.
QCoro::Task<void> resetCallsSession();

}  // namespace quillo
