#pragma once

namespace quillo {

// The group calls' part of the start-up wiring: the ongoing-call
// participants of a group chat, a new instance per screen over the API
// client.
void registerGroupCallsServices();

}  // namespace quillo
