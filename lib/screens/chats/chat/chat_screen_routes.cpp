#include "lib/screens/chats/chat/chat_screen_routes.h"

#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/route_table.h"
#include "lib/app/widgets/app_router.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"

namespace quillo {

void installChatScreenRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("chat-detail"), [](const RouteMatch& match) -> QWidget* {
        DirectChatRouteArgs args;
        if (match.extra.canConvert<DirectChatRouteArgs>())
            args = match.extra.value<DirectChatRouteArgs>();
        return new DirectChatScreen(std::move(args), DirectChatScreenServices::fromLocator());
    });
}

}  // namespace quillo
