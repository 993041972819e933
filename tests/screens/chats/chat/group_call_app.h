#pragma once

// One user's app for the group call tests that run each user in a process
// of their own (tests/support/app_process.h): the role "group-call-app".
// The child signs in as its user on the reference server, registers the
// call, group call, chat and group services the way the app's start-up
// does, over that user's transport and a room service on the test SFU with
// a test camera, opens a window with a router and the app's routes for the
// group chat, the group call pages and the incoming-call page, starts the
// incoming-call handler, opens the group's chat and then answers commands.
// Its timers run on a manual clock of its own.
//
// Arguments: <scope> <user id> <group id> <group name>.
//
// Commands (answers are JSON objects):
//   chat                 the chat page and its call banner
//   tapVideo             the chat's video call button
//   picker               the start picker: rows and selection
//   pick <ids...>        exactly these people selected
//   startPicked          the picker's start button
//   incoming             the incoming-call page on top, and the first title it showed
//   accept | decline     the incoming page's buttons
//   callPage             the group call page: status, its header's line and every line it
//                        showed, the people in the call, the tiles, the session
//   media <ids...>       each remote person's decoded frames and audio
//   camera               the call page's camera button
//   minimize             the call page's minimise
//   floating             the floating window of a minimised call
//   bannerTap            the chat banner's button
//   gate <0|1>           the room's network gate
//   leave                the call page's end
//   state                the in-call flag and the group call session
//   advance <ms>         the manual clock, in steps of 100 ms
//   syncWall             the manual clock's wall time set to the real one
//   quit                 closes everything and ends the process

namespace quillo::testing {

inline constexpr const char* kGroupCallAppRole = "group-call-app";

}  // namespace quillo::testing
