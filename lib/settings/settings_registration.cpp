#include "lib/settings/settings_registration.h"

#include "lib/base/service_locator.h"
#include "lib/media/upload_service.h"
#include "lib/settings/account_repository.h"
#include "lib/settings/appearance_sync.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/system_permissions.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

}  // namespace

void registerSettingsServices()
{
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<SystemPermissions>([] { return std::make_shared<SystemPermissions>(); });
    // The account repository takes the REST client's place once it exists.
    locator.registerLazySingleton<AppearanceSync>(
        [] { return std::make_shared<AppearanceSync>(lookUp<ApiClient>(), lookUp<SecureStore>()); });
    locator.registerLazySingleton<AppearancePuller>(
        []() -> std::shared_ptr<AppearancePuller> { return lookUp<AppearanceSync>(); });
    locator.registerLazySingleton<AccountRepository>(
        [] { return std::make_shared<AccountRepository>(lookUp<ApiClient>()); });
    // A new instance for every screen that asks.
    locator.registerFactory<ProfileViewModel>(
        [] { return std::make_shared<ProfileViewModel>(lookUp<AccountRepository>(), lookUp<UploadService>()); });
}

}  // namespace quillo
