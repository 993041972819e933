/*
 * Tells the service locator how to build the two chat view models. Both start from the same
 * session services, which are looked up when a view model is made, not at registration. Required
 * services come straight from the locator; optional ones end as null when not registered, so their
 * users have to test them first.
 */
#include "lib/chat/chat_registration.h"

#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/chat_media_hooks.h"
#include "lib/base/service_locator.h"
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/message_search_repository.h"

namespace quillo {
namespace {

// Services of other subsystems that a chat can do without.
template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    // The check comes before `get`, so an unregistered service yields null without being asked
    // for.
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

ChatSessionServices sessionServices()
{
    // The clock is not filled in here; the session's constructor takes the app clock when none is
    // set.
    ChatSessionServices services;
    services.chatRepository = ServiceLocator::instance().get<ChatRepository>();
    services.attachmentUpload = lookUpIfRegistered<AttachmentUploadJobs>();
    services.appIconBadge = lookUpIfRegistered<AppIconBadge>();
    services.messageSearch = lookUpIfRegistered<MessageSearchRepository>();
    return services;
}

}  // namespace

void registerChatServices()
{
    auto& locator = ServiceLocator::instance();
    locator.registerFactory<ChatDetailViewModel>([] {
        ChatDetailServices services;
        // The cast assigns only the base part, the fields both chats share. The lines below fill
        // the fields of the detail chat.
        static_cast<ChatSessionServices&>(services) = sessionServices();
        services.directConversationCache = ServiceLocator::instance().get<DirectConversationCache>();
        services.friendRemarkStore = lookUpIfRegistered<FriendRemarkSource>();
        services.voicePlayedMarks = lookUpIfRegistered<VoicePlayedMarkLoader>();
        services.videoThumbnails = lookUpIfRegistered<VideoThumbnailSource>();
        services.friendsRepository = lookUpIfRegistered<FriendsRepository>();
        services.blockRepository = lookUpIfRegistered<BlockRepository>();
        return std::make_shared<ChatDetailViewModel>(services);
    });
    locator.registerFactoryParam<GroupChatViewModel, GroupConversation>([](GroupConversation group) {
        // The group is moved on, as the factory's parameter is its own copy and is not read again.
        auto viewModel = std::make_shared<GroupChatViewModel>(std::move(group), sessionServices());
        viewModel->setVideoThumbnails(lookUpIfRegistered<VideoThumbnailSource>());
        return viewModel;
    });
}

}  // namespace quillo
