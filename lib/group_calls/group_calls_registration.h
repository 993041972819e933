#pragma once

#include "lib/group_calls/group_call.h"

namespace quillo {

// The collaborators of a group call, from the service locator: the
// process's room service, socket, calls facade, permissions, connectivity,
// clock and native bridges; the user's id only while a secure store is
// registered.
GroupCallDependencies groupCallDependencies();

// The group calls' part of the start-up wiring: the ongoing-call
// participants of a group chat, a new instance per screen over the API
// client, and the one SFU room service over the calls' audio route.
void registerGroupCallsServices();

}  // namespace quillo
