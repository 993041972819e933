/*
 * Registers the wallpaper services with the service locator and clears the wallpaper cache at the
 * end of a session. The closures look up their dependencies when they run, not at registration, so
 * those must be registered before a wallpaper service is first built. The store and the
 * controllers receive the cache through the same lookup.
 */
#include "lib/settings/wallpapers/wallpaper_registration.h"

#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/session/tenant_repository.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/settings/wallpapers/conversation_wallpaper_controller.h"
#include "lib/settings/wallpapers/tenant_chat_background_store.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

// Taking the pointer by value keeps the repository alive in the coroutine until the call has
// finished.
QCoro::Task<TenantInfo> fetchCurrentTenant(std::shared_ptr<TenantRepository> tenants)
{
    auto call = tenants->currentTenant();
    co_return co_await std::move(call);
}

QCoro::Task<void> clearChatWallpapers()
{
    // Without a registration there is nothing to clear, and the step ends before any lookup.
    if (!ServiceLocator::instance().isRegistered<ChatWallpaperCache>())
        co_return;
    const auto wallpapers = lookUp<ChatWallpaperCache>();
    co_await wallpapers->clearOnce();
}

}  // namespace

void registerWallpaperServices()
{
    ServiceLocator::instance().registerLazySingleton<ChatWallpaperCache>([] {
        ChatWallpaperCacheServices services;
        services.uploads = lookUp<UploadService>();
        services.secureStore = lookUp<SecureStore>();
        services.endpoints = lookUp<TenantEndpointStore>();
        services.socket = lookUp<SocketService>();
        return std::make_shared<ChatWallpaperCache>(services);
    });
    ServiceLocator::instance().registerLazySingleton<TenantChatBackgroundStore>([] {
        // Looked up once, when the store is built; each later fetch uses this captured repository.
        const std::shared_ptr<TenantRepository> tenants = lookUp<TenantRepository>();
        TenantRecordFetch fetch = [tenants] { return fetchCurrentTenant(tenants); };
        return std::make_shared<TenantChatBackgroundStore>(std::move(fetch), lookUp<ChatWallpaperCache>(),
                                                           lookUp<SocketService>());
    });
    // One per chat screen.
    ServiceLocator::instance().registerFactory<ConversationWallpaperController>([] {
        // The controller is new each time, but its cache and background store are the process-wide
        // ones, so chat screens share files and the organization background.
        return std::make_shared<ConversationWallpaperController>(
            lookUp<ChatWallpaperCache>(), lookUp<ChatWallpaperRepository>(), lookUp<SocketService>(),
            lookUp<TenantChatBackgroundStore>());
    });
}

QCoro::Task<void> resetWallpaperSession()
{
    const QString service = QStringLiteral("ChatWallpaperCache");
    const std::function<QCoro::Task<void>()> step = &clearChatWallpapers;
    co_await runSessionResetStep(service, step);
}

}  // namespace quillo
