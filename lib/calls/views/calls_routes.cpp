/*
 * Connects the call feature to the app's navigation: the overlay host for minimised calls is
 * registered, then the "call" route builds its page from the route's extra.
 */
#include "lib/calls/views/calls_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/calls/views/call_screen.h"
#include "lib/calls/views/floating_call_window.h"

namespace quillo {

void installCallsRoutes(AppRouter& router)
{
    installCallOverlayHost();
    router.setPageBuilder(QStringLiteral("call"), [](const RouteMatch& match) -> QWidget* {
        return new CallScreen(match.extra.value<CallStartArgs>());
    });
}

}  // namespace quillo
