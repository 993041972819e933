#include "lib/screens/search/search_registration.h"

#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/route_table.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/service_locator.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/screens/search/conversation_search_screen.h"
#include "lib/screens/search/view_models/conversation_search_view_model.h"
#include "lib/transport/repositories/message_search_repository.h"

namespace quillo {

void registerSearchServices()
{
    ServiceLocator::instance().registerFactory<ConversationSearchViewModel>([] {
        auto& locator = ServiceLocator::instance();
        std::shared_ptr<FriendRemarkStore> remarks;
        if (locator.isRegistered<FriendRemarkStore>())
            remarks = locator.get<FriendRemarkStore>();
        return std::make_shared<ConversationSearchViewModel>(locator.get<MessageSearchRepository>(),
                                                             std::move(remarks));
    });
}

void installSearchRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("search-chats"), [](const RouteMatch& match) -> QWidget* {
        SearchRouteArgs args;
        if (match.extra.canConvert<SearchRouteArgs>())
            args = match.extra.value<SearchRouteArgs>();
        return new ConversationSearchScreen(std::move(args), ConversationSearchServices::fromLocator());
    });
}

}  // namespace quillo
