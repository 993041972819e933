#pragma once

namespace quillo {

// The group calls' part of the start-up wiring: the ongoing-call
// participants of a group chat, a new instance per screen over the API
// client, and the one SFU room service over the calls' audio route.
void registerGroupCallsServices();

}  // namespace quillo
