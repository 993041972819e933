/*
 * Registers the groups subsystem's creators with the service locator and clears its cached access
 * data on sign-out. Registration builds nothing itself: the cache is made when first requested and
 * a view model when one is asked for with its group or members, so the lookups inside the lambdas
 * run at that later time. Services not registered by then reach the view models as null, while the
 * cache looks up its preferences without such a check.
 */
#include "lib/groups/groups_registration.h"

#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/groups/create_group_view_model.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/media/upload_service.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

// For optional dependencies: the receiver gets null and has to cope with it, where lookUp() asks
// the locator without checking first.
template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

// Given to the cache as a function rather than a value, so the cache can ask for the id when it
// needs it instead of fixing it at registration.
QCoro::Task<std::optional<QString>> readStoredUserId()
{
    // The local pointer keeps the store alive until the read, which works on a reference to it,
    // has finished.
    const auto store = lookUp<SecureStore>();
    co_return co_await readCurrentUserId(*store);
}

QCoro::Task<void> clearGroupAccessCache()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<GroupAccessCache>())
        co_return;
    // The cache is a lazy singleton, so this builds it if nothing has used it yet; stored data
    // from an earlier run is then cleared as well.
    const auto cache = locator.get<GroupAccessCache>();
    co_await cache->clearAll();
}

}  // namespace

void registerGroupsServices()
{
    ServiceLocator::instance().registerLazySingleton<GroupAccessCache>(
        [] { return std::make_shared<GroupAccessCache>(lookUp<AppPreferences>(), &readStoredUserId); });
    ServiceLocator::instance().registerFactoryParam<GroupDetailViewModel, GroupConversation>(
        [](GroupConversation group) {
            // Looked up anew for each view model, so a service registered after this function ran
            // is still found.
            GroupDetailServices services;
            services.groups = lookUpIfRegistered<GroupRepository>();
            services.chats = lookUpIfRegistered<ChatRepository>();
            services.conversations = lookUpIfRegistered<ConversationRepository>();
            services.accessCache = lookUpIfRegistered<GroupAccessCache>();
            services.meetings = lookUpIfRegistered<MeetingRepository>();
            services.socket = lookUpIfRegistered<SocketService>();
            // A new one per meeting room, asked for only when it opens.
            services.meetingMedia = [] { return lookUpIfRegistered<MeetingMedia>(); };
            services.callService = lookUpIfRegistered<CallService>();
            services.reports = lookUpIfRegistered<ApiClient>();
            return std::make_shared<GroupDetailViewModel>(std::move(group), std::move(services));
        });
    // A new group's page: the chosen contacts, with a picker of its own.
    ServiceLocator::instance().registerFactoryParam<CreateGroupViewModel, QList<UserSummary>>(
        [](QList<UserSummary> members) {
            return std::make_shared<CreateGroupViewModel>(std::move(members), lookUpIfRegistered<UploadService>(),
                                                          lookUpIfRegistered<GroupRepository>(),
                                                          std::make_shared<ImagePicker>());
        });
}

QCoro::Task<void> resetGroupsSession()
{
    const QString service = QStringLiteral("GroupAccessCache");
    // Named locals live in the coroutine frame, so both arguments stay valid until the step has
    // been awaited.
    const std::function<QCoro::Task<void>()> step = &clearGroupAccessCache;
    co_await runSessionResetStep(service, step);
}

}  // namespace quillo
