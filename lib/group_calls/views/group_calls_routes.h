#pragma once

namespace quillo {

class AppRouter;

// Installs the openers of the group call pages (the start-group-call picker
// and the group call page), each pushed as a page on this router, and the
// floating window of a minimised group call.
void installGroupCallsRoutes(AppRouter& router);

}  // namespace quillo
