#pragma once

namespace quillo {

// The voice meetings' services: the meeting repository over the API client.
void registerMeetingsServices();

}  // namespace quillo
