#pragma once

namespace quillo {

class AppRouter;

// The group pages other screens open: so far the ownership-transfer page,
// pushed over the current page and awaited for its closing value, and the
// group chat's info page on "/group-chat-info" (extra: GroupChatInfoArgs).
void installGroupsRoutes(AppRouter& router);

}  // namespace quillo
