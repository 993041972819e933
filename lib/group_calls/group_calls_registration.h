#pragma once

#include "lib/group_calls/group_call.h"

namespace quillo {

// The collaborators of a group call, from the service locator: the
// process's room service, socket, calls facade, permissions, connectivity,
// clock and native bridges; the user's id only while a secure store is
// registered.
GroupCallDependencies groupCallDependencies();

// The page of an accepted group call, joining it: a placeholder group (the
// call's conversation, else the call's id; the caller's name, else "Group
// call"), the call's participants (the caller when none) and
// groupCallNameLookup as its group name loader.
QCoro::Task<void> openAcceptedGroupCall(CallRecord call, UserSummary caller);

// The group calls' part of the start-up wiring: the ongoing-call
// participants of a group chat, a new instance per screen over the API
// client, and the one SFU room service over the calls' audio route.
void registerGroupCallsServices();

}  // namespace quillo
