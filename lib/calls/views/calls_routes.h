#pragma once

namespace quillo {

class AppRouter;

// The call pages other screens open: so far the one-to-one call page on
// "/call" (extra: CallStartArgs).
void installCallsRoutes(AppRouter& router);

}  // namespace quillo
