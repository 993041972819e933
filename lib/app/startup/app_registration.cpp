/*
 * Connects the app shell's services, its sign-out clean-up and its pages to the shared
 * ServiceLocator and the router. registerAppServices mostly stores factories, and the small
 * coroutines above it are the callbacks handed to the badge and the chat opener. These look their
 * services up when they run, so the repositories, secure store and push service need to be
 * registered by then, not before this registration. resetAppSession drops what belongs to the
 * account, and installAppRoutes supplies the page builders.
 */
#include "lib/app/startup/app_registration.h"

#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/image_cache/network_image_cache.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/permissions/device_permission_backend.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/widgets/app_router.h"
#include "lib/base/app_preferences.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/screens/chats/chat_list/chat_list_screen.h"
#include "lib/screens/not_found/page_not_found_view.h"
#include "lib/screens/privacy/privacy_consent_screen.h"
#include "lib/screens/splash/splash_screen.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

QCoro::Task<bool> hasStoredAccessToken()
{
    // The shared pointer lives in the coroutine's frame and keeps the store alive while the read
    // is pending.
    const auto store = lookUp<SecureStore>();
    const QString key = QString::fromLatin1(session_key::kAccessToken);
    const std::optional<QString> token = co_await store->read(key);
    // An empty stored token counts as no token.
    co_return token && !token->isEmpty();
}

QCoro::Task<void> writeBadge(int count)
{
    const auto push = lookUp<PushNotificationService>();
    co_await push->writeBadge(count);
}

// The unread total over all conversations: a page of one is enough.
QCoro::Task<int> loadUnreadTotal()
{
    const auto conversations = lookUp<ConversationRepository>();
    const std::optional<QString> none;
    const std::optional<QString> lang = QStringLiteral("en");
    auto loading = conversations->listConversations(1, none, none, none, lang);
    const ConversationListPage page = co_await std::move(loading);
    co_return static_cast<int>(page.totalUnread);
}

// A group's summary as the group row, with its avatar made absolute against
// the organization's API base URL.
QCoro::Task<GroupConversation> groupFromSummary(ConversationDetailDto detail, QString ownUserId)
{
    // The detail and user id are taken by value, so they outlast the wait for the base URL even if
    // the caller's copies are gone.
    const auto endpoint = lookUp<ApiBaseUrlSource>();
    const QString apiBaseUrl = co_await endpoint->apiBaseUrl();
    co_return groupDetailToConversation(detail, ownUserId, apiBaseUrl);
}

}  // namespace

void registerAppServices(std::shared_ptr<AppPreferences> preferences)
{
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<PermissionService>(
        [] { return std::make_shared<PermissionService>(std::make_shared<DevicePermissionBackend>()); });
    // The account repository is looked up first once that repository exists.
    locator.registerLazySingleton<PushNotificationService>([] { return std::make_shared<PushNotificationService>(); });
    // The one service registered as a finished object, because the caller passes it in already
    // built.
    locator.registerSingleton<AppPreferences>(std::move(preferences));
    locator.registerLazySingleton<AppIconBadge>(
        [] { return std::make_shared<AppIconBadge>(&writeBadge, &loadUnreadTotal, &hasStoredAccessToken); });
    // The chat wallpaper cache joins it once that cache exists.
    locator.registerLazySingleton<NotificationChatOpener>([] {
        // The lookups sit inside the factory and run when the opener is first needed, so its
        // repository and store may be registered after this call.
        return std::make_shared<NotificationChatOpener>(lookUp<ConversationRepository>(), &groupFromSummary,
                                                        lookUp<SecureStore>(), nullptr);
    });
}

void resetAppSession()
{
    runSessionResetStepNow(QStringLiteral("NotificationChatOpener"), [] {
        auto& locator = ServiceLocator::instance();
        // Without this check the lookup would ask for an opener that was never registered, for
        // instance when a reset comes before registration.
        if (locator.isRegistered<NotificationChatOpener>())
            locator.get<NotificationChatOpener>()->clearPending();
    });
    // Pictures fetched with this account's credentials leave with it.
    runSessionResetStepNow(QStringLiteral("NetworkImageCache"), [] {
        // Both layers are emptied, since a picture left on disk could be shown again to the next
        // account.
        NetworkImageCache::instance().clearMemory();
        NetworkImageCache::instance().clearDisk();
    });
}

void installAppRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("splash"), [](const RouteMatch&) { return new SplashScreen(); });
    router.setPageBuilder(QStringLiteral("first-launch-privacy"),
                          [](const RouteMatch&) { return new PrivacyConsentScreen(); });
    for (const char* name : {"chats", "contacts", "profile"}) {
        // The three home routes share one builder that captures nothing: the tab comes from the
        // matched route's name, so "contacts" and "profile" open the same frame on different tabs.
        // The check for the list's view model runs at each build, so one registered after this
        // call is still found.
        router.setPageBuilder(QString::fromLatin1(name), [](const RouteMatch& match) {
            const int tab = HomeShellPage::tabOfRoute(match.name());
            // Without the conversation list's services the frame shows the tabs' names.
            if (!ServiceLocator::instance().isRegistered<ChatListViewModel>())
                return static_cast<QWidget*>(new HomeShellPage(tab));
            // Both returns are cast to QWidget* because a lambda without a declared return type
            // needs the same type from each return.
            return static_cast<QWidget*>(new ChatListScreen(tab));
        });
    }
    router.setErrorPageBuilder([](const QUrl&) { return new PageNotFoundView(); });
}

}  // namespace quillo
