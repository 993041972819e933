#pragma once

namespace quillo {

class AppRouter;

// Installs the openers of the group call pages (the start-group-call picker
// and the group call page), each pushed as a page on this router.
void installGroupCallsRoutes(AppRouter& router);

}  // namespace quillo
