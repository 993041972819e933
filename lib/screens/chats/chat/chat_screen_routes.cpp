/*
 * Registers three chat page builders with the router, keyed by route name. Each builder turns the
 * route's extra into its page's arguments, takes the services from the locator and returns a new
 * page.
 */
#include "lib/screens/chats/chat/chat_screen_routes.h"

#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/route_table.h"
#include "lib/app/widgets/app_router.h"
#include "lib/screens/chats/chat/direct_chat_screen.h"
#include "lib/screens/chats/chat/group_chat_screen.h"
#include "lib/screens/chats/chat/shared_content_screen.h"

namespace quillo {

void installChatScreenRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("chat-detail"), [](const RouteMatch& match) -> QWidget* {
        DirectChatRouteArgs args;
        // An extra of another type, or none, leaves the default-made arguments in place, so the
        // page is still built.
        if (match.extra.canConvert<DirectChatRouteArgs>())
            args = match.extra.value<DirectChatRouteArgs>();
        return new DirectChatScreen(std::move(args), DirectChatScreenServices::fromLocator());
    });
    router.setPageBuilder(QStringLiteral("group-chat"), [](const RouteMatch& match) -> QWidget* {
        GroupChatRouteArgs args;
        // Same rule as for the direct chat: without a matching extra the page starts from default
        // arguments.
        if (match.extra.canConvert<GroupChatRouteArgs>())
            args = match.extra.value<GroupChatRouteArgs>();
        return new GroupChatScreen(std::move(args), GroupChatScreenServices::fromLocator());
    });
    // The extra is the conversation id; the page pops with a message id or nothing.
    router.setPageBuilder(QStringLiteral("shared-content"), [](const RouteMatch& match) -> QWidget* {
        return new SharedContentScreen(match.extra.toString(), SharedContentServices::fromLocator());
    });
}

}  // namespace quillo
