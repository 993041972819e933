#pragma once

namespace quillo {

class AppRouter;

// The chat pages: "/chat-detail", the direct chat, built from its
// DirectChatRouteArgs extra, and "/group-chat", the group chat, built from
// its GroupChatRouteArgs extra.
void installChatScreenRoutes(AppRouter& router);

}  // namespace quillo
