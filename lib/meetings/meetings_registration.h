#pragma once

namespace quillo {

// The voice meetings' services: the meeting repository over the API client
// and a new meeting media per meeting room over the SFU client.
// Also fills the meeting entry of the call slot hooks.
void registerMeetingsServices();
// The meeting entry of the call slot hooks alone: the meeting counts while
// it is not closed, its way back is its room.
void registerMeetingCallSlot();

}  // namespace quillo
