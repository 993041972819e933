/*
 * Registers the factory that builds a ChatListViewModel and fills its services from the
 * ServiceLocator. The look-ups sit inside the factory, so they run for each view model that is
 * made and not at registration.
 */
#include "lib/screens/chats/chat_list/view_models/chat_list_registration.h"

#include "lib/app/badge/app_icon_badge.h"
#include "lib/base/service_locator.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/screens/chats/chat_list/view_models/chat_list_view_model.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/group_repository.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

}  // namespace

void registerChatListServices()
{
    // Registering asks for none of the services, so this call may come before theirs; they have to
    // be available by the time a view model is first requested. The filled struct is moved into
    // the new view model, which the caller receives as a shared pointer.
    ServiceLocator::instance().registerFactory<ChatListViewModel>([] {
        ChatListServices services;
        services.conversationRepository = lookUp<ConversationRepository>();
        services.chatRepository = lookUp<ChatRepository>();
        services.friendsRepository = lookUp<FriendsRepository>();
        services.blockRepository = lookUp<BlockRepository>();
        services.incomingCallHandler = lookUp<IncomingCallHandler>();
        services.appIconBadge = lookUp<AppIconBadge>();
        services.wallpaperCache = lookUp<ChatWallpaperCache>();
        services.remarkStore = lookUp<FriendRemarkStore>();
        services.groupRepository = lookUp<GroupRepository>();
        return std::make_shared<ChatListViewModel>(std::move(services));
    });
}

}  // namespace quillo
