/*
 * Registers the teen-mode service for lazy creation and resets it at sign-out, so that one user's
 * status and lock don't carry over to the next session.
 */
#include "lib/settings/teen_mode/teen_mode_registration.h"

#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/socket/socket_service.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

}  // namespace

void registerTeenModeServices()
{
    ServiceLocator::instance().registerLazySingleton<TeenModeService>([] {
        return std::make_shared<TeenModeService>(lookUp<ApiClient>(), lookUp<SocketService>(),
                                                 lookUp<AppPreferences>());
    });
}

void resetTeenModeSession()
{
    runSessionResetStepNow(QStringLiteral("TeenModeService"), [] {
        auto& locator = ServiceLocator::instance();
        // Asking first lets a sign-out run in a setup where teen mode was not registered; the step
        // then does nothing.
        if (locator.isRegistered<TeenModeService>())
            locator.get<TeenModeService>()->reset();
    });
}

}  // namespace quillo
