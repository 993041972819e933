#pragma once

namespace quillo {

class AppRouter;

// The contacts pages other screens open: so far the direct chat's info page
// on "/direct-chat-info" (extra: DirectChatInfoArgs).
void installContactsRoutes(AppRouter& router);

}  // namespace quillo
