/*
 * Tells the service locator how to build the settings services. Each entry hands over a lambda
 * that looks up its dependencies only when it runs, so AppearanceSync can be listed before the
 * AccountRepository it needs, and services registered elsewhere only have to be there by the first
 * request. What the app shares is a lazy singleton; the view models come from factories, so
 * screens don't share their state.
 */
#include "lib/settings/settings_registration.h"

#include "lib/base/service_locator.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/session/tenant_repository.h"
#include "lib/settings/account_repository.h"
#include "lib/settings/appearance_sync.h"
#include "lib/settings/devices_view_model.h"
#include "lib/settings/legal_document_resolver.h"
#include "lib/settings/legal_document_source.h"
#include "lib/settings/legal_document_view_model.h"
#include "lib/settings/profile_view_model.h"
#include "lib/settings/system_permissions.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"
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
    locator.registerLazySingleton<AppearanceSync>(
        [] { return std::make_shared<AppearanceSync>(lookUp<AccountRepository>(), lookUp<SecureStore>()); });
    // Resolves to the AppearanceSync singleton above instead of making a second object, so callers
    // that know only the AppearancePuller interface work on the same state. The written return
    // type converts the pointer to that interface.
    locator.registerLazySingleton<AppearancePuller>(
        []() -> std::shared_ptr<AppearancePuller> { return lookUp<AppearanceSync>(); });
    locator.registerLazySingleton<AccountRepository>(
        [] { return std::make_shared<AccountRepository>(lookUp<ApiClient>()); });
    locator.registerLazySingleton<LegalDocumentResolver>([] {
        return std::make_shared<LegalDocumentResolver>(lookUp<TenantEndpointStore>(), lookUp<TenantRepository>());
    });
    locator.registerLazySingleton<LegalDocumentSource>(
        [] { return std::make_shared<LegalDocumentSource>(lookUp<HttpClient>()); });
    // A new instance for every screen that asks.
    locator.registerFactory<ProfileViewModel>(
        [] { return std::make_shared<ProfileViewModel>(lookUp<AccountRepository>(), lookUp<UploadService>()); });
    // The caller picks the kind with each request. Two requests give two view models, both over
    // the one shared resolver.
    locator.registerFactoryParam<LegalDocumentViewModel, LegalDocumentKind>(
        std::function<std::shared_ptr<LegalDocumentViewModel>(LegalDocumentKind)>([](LegalDocumentKind kind) {
            return std::make_shared<LegalDocumentViewModel>(kind, lookUp<LegalDocumentResolver>());
        }));
    locator.registerFactory<DevicesViewModel>(
        [] { return std::make_shared<DevicesViewModel>(lookUp<AccountRepository>()); });
}

}  // namespace quillo
