#pragma once

namespace quillo {

class AppRouter;

// The wallet's pages: so far the red packet dialog behind
// openRedPacketDialog (its "/red-packets/:id" page is the router's stand-in).
void installWalletRoutes(AppRouter& router);

}  // namespace quillo
