/*
 * Registers the session services and the screens' view models with the service locator. The
 * singletons and factories are lambdas that look up their dependencies when the locator runs them,
 * so most of those dependencies may be registered later. The exception is the tenant endpoint
 * store: its restore is awaited halfway through, which builds it on the spot. The secure store,
 * the HTTP client and the encryption session manager must therefore be registered before this
 * runs.
 */
#include "lib/session/session_registration.h"

#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/session/company_code_view_model.h"
#include "lib/session/device_identity_service.h"
#include "lib/session/forgot_password_view_model.h"
#include "lib/session/login_view_model.h"
#include "lib/session/registration_view_model.h"
#include "lib/session/reset_password_view_model.h"
#include "lib/session/sign_up_view_model.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/session/tenant_repository.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/auth_repository.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

// Shorthand for the lambdas below. It goes to the locator at each call and keeps nothing, so a
// lookup sees what is registered at that moment.
template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

// Passed to the device identity service as a plain function, so that service holds no store of its
// own. The key is taken by value and the store pointer is a local: both live in the coroutine
// frame until the read has finished.
QCoro::Task<std::optional<QString>> readSecure(QString key)
{
    const auto store = lookUp<SecureStore>();
    co_return co_await store->read(key);
}

// The writing counterpart of readSecure, with the same lifetime rule for key, value and store.
QCoro::Task<void> writeSecure(QString key, QString value)
{
    const auto store = lookUp<SecureStore>();
    co_await store->write(key, value);
}

// The local pointer keeps the endpoint store alive across the await.
QCoro::Task<void> restoreOrganization()
{
    const auto endpoints = lookUp<TenantEndpointStore>();
    co_await endpoints->restore();
}

}  // namespace

QCoro::Task<void> registerSessionServices(QString directoryEndpoint)
{
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<DeviceIdentityService>([] {
        return std::make_shared<DeviceIdentityService>(&readSecure, &writeSecure, &readPlatformDeviceRecord,
                                                       &readAppPackageInfo);
    });
    // The directory address is captured by value, because the lambda may run after this
    // coroutine's parameter is gone.
    locator.registerLazySingleton<TenantEndpointStore>([directoryEndpoint] {
        return std::make_shared<TenantEndpointStore>(lookUp<SecureStore>(), lookUp<HttpClient>(),
                                                     lookUp<EncryptionSessionManager>(), directoryEndpoint);
    });
    // The handshake, the socket and the media addresses ask the store for the API base URL.
    locator.registerLazySingleton<ApiBaseUrlSource>(
        []() -> std::shared_ptr<ApiBaseUrlSource> { return lookUp<TenantEndpointStore>(); });
    // The restore needs the endpoint store's registration above. The catch keeps a failed restore
    // from skipping the registrations that follow, without which the sign-in screens could not be
    // built.
    try {
        co_await restoreOrganization();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Bootstrap] API base URL restore skipped: %1").arg(describeError(error)));
    }
    locator.registerLazySingleton<TenantRepository>([] {
        return std::make_shared<TenantRepository>(lookUp<HttpClient>(), lookUp<TenantEndpointStore>(),
                                                  lookUp<ApiClient>());
    });
    // From here on these are factories, not singletons: a screen gets a fresh view model with its
    // own busy flags and errors, while the repositories behind it come from the locator.
    locator.registerFactory<LoginViewModel>([] {
        return std::make_shared<LoginViewModel>(lookUp<AuthRepository>(), lookUp<DeviceIdentityService>(),
                                                SignInServices::fromLocator());
    });
    locator.registerFactory<ForgotPasswordViewModel>([] {
        return std::make_shared<ForgotPasswordViewModel>(lookUp<PasswordRecoveryRepository>(),
                                                         lookUp<AuthRepository>());
    });
    locator.registerFactory<ResetPasswordViewModel>(
        [] { return std::make_shared<ResetPasswordViewModel>(lookUp<PasswordRecoveryRepository>()); });
    locator.registerFactory<SignUpViewModel>(
        [] { return std::make_shared<SignUpViewModel>(lookUp<AuthRepository>(), builtInCountryOptions()); });
    locator.registerFactory<CompanyCodeViewModel>([] {
        return std::make_shared<CompanyCodeViewModel>(lookUp<TenantRepository>(), lookUp<TenantEndpointStore>());
    });
    locator.registerFactory<RegistrationViewModel>([] {
        return std::make_shared<RegistrationViewModel>(lookUp<AuthRepository>(), SignInServices::fromLocator());
    });
}

}  // namespace quillo
