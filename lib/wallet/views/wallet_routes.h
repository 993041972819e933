#pragma once

namespace quillo {

class AppRouter;

// The wallet's pages: the points home at "/wallet", the points history at
// "/wallet/bills", and the red packet dialog behind openRedPacketDialog (its
// "/red-packets/:id" page is the router's stand-in).
void installWalletRoutes(AppRouter& router);

}  // namespace quillo
