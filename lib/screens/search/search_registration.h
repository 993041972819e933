#pragma once

namespace quillo {

class AppRouter;

// The global search's view model, a factory: every search screen takes its own.
void registerSearchServices();
// "/search-chats": the search screen, given the list's SearchRouteArgs.
void installSearchRoutes(AppRouter& router);

}  // namespace quillo
