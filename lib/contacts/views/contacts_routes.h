#pragma once

namespace quillo {

class AppRouter;

// The contacts pages other screens open: so far the direct chat's info page
// on "/direct-chat-info" (extra: DirectChatInfoArgs), the remark name page
// on "/remark-name" (extra: RemarkNameArgs), the common groups
// page on "/common-groups" (extra: the other user's UserSummary) and the
// add-friend page on "/add-friend"; and the home pager's contacts tab.
void installContactsRoutes(AppRouter& router);

}  // namespace quillo
