#pragma once

namespace quillo {

class AppRouter;

// Gives the router the shell's own pages: the splash at "/", the consent page
// and the not-found page for unknown locations.
void installShellRoutes(AppRouter& router);

}  // namespace quillo
