#include "lib/groups/groups_registration.h"

#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

QCoro::Task<std::optional<QString>> readStoredUserId()
{
    const auto store = lookUp<SecureStore>();
    co_return co_await readCurrentUserId(*store);
}

QCoro::Task<void> clearGroupAccessCache()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<GroupAccessCache>())
        co_return;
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
            return std::make_shared<GroupDetailViewModel>(std::move(group), lookUpIfRegistered<GroupRepository>(),
                                                          lookUpIfRegistered<GroupAccessCache>(),
                                                          lookUpIfRegistered<ApiClient>());
        });
}

QCoro::Task<void> resetGroupsSession()
{
    const QString service = QStringLiteral("GroupAccessCache");
    const std::function<QCoro::Task<void>()> step = &clearGroupAccessCache;
    co_await runSessionResetStep(service, step);
}

}  // namespace quillo
