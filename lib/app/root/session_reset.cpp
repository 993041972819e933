#include "lib/app/root/session_reset.h"

#include "lib/app/app_localizations.h"
#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/base/logger.h"
#include "lib/app/base/service_locator.h"
#include "lib/app/base/stack_trace.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/root/bounded_wait.h"
#include "lib/app/router_redirect.h"
#include "lib/app/session_flags.h"
#include "lib/app/ui_hooks.h"
#include "lib/transport/account_feature_store.h"
#include "lib/app/components/network_image_cache.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/secure_store.h"
#include "lib/transport/socket_service.h"

#include <vector>

namespace quillo {
namespace {

constexpr std::chrono::milliseconds kPushCleanupLimit{1000};

QCoro::Task<void> pushAndBadgeCleanup()
{
    auto& locator = ServiceLocator::instance();
    std::vector<QCoro::Task<void>> steps;
    if (locator.isRegistered<PushNotificationService>())
        steps.push_back(locator.get<PushNotificationService>()->signOutCleanup());
    if (locator.isRegistered<AppIconBadge>())
        steps.push_back(locator.get<AppIconBadge>()->clear());
    co_await waitAllWithin(std::move(steps), kPushCleanupLimit);
}

QCoro::Task<void> localCleanup()
{
    co_await resetSessionServices();
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<SecureStore>()) {
        const auto store = locator.get<SecureStore>();
        co_await store->deleteAll();
    }
    // The tenant endpoint store's clearTenant joins the wipe here once that store exists.
}

bool ipBlockedSignOutRunning = false;

}  // namespace

QCoro::Task<void> resetSessionServices()
{
    auto& locator = ServiceLocator::instance();
    // The roster, in its order; rows of services not built yet stay as comments.
    // 1 AttachmentUpload::resetAll
    // 2 VoicePlaybackController::stop (awaited)
    // 3 VideoThumbnailCache::reset
    // 4 AttachmentDownloadService::reset
    // 5 VoicePlayedMarks::clear (awaited)
    // 6 TeenModeService::reset (awaited)
    // 7 IncomingCallHandler::reset (awaited)
    // 8 WalletStore::reset
    // 9 GroupAccessCache::clearAll (awaited)
    // 10
    if (locator.isRegistered<AccountFeatureStore>()) {
        const auto features = locator.get<AccountFeatureStore>();
        co_await features->clearAll();
    }
    // 11
    if (locator.isRegistered<DirectConversationCache>())
        locator.get<DirectConversationCache>()->clear();
    // 12
    if (locator.isRegistered<NotificationChatOpener>())
        locator.get<NotificationChatOpener>()->clearPending();
    // 13
    if (locator.isRegistered<SocketService>()) {
        const auto socket = locator.get<SocketService>();
        socket->clearAppState();
        socket->reset();
    }
    // 14 ChatWallpaperCache::clearOnce (awaited)
    // 15 AttachmentCache::clear (awaited)
    // 16 FriendRemarkStore::clear (awaited)

    // What was fetched with this account's credentials leaves with it: the
    // signed file addresses and the pictures kept on disk and in memory, so
    // the next account is never served the previous one's protected files.
    if (locator.isRegistered<ChatRepository>())
        locator.get<ChatRepository>()->clearSignedFileUrls();
    NetworkImageCache::instance().clearMemory();
    NetworkImageCache::instance().clearDisk();
}

QCoro::Task<void> signOut()
{
    try {
        co_await pushAndBadgeCleanup();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[SessionReset] Push cleanup could not start: %1\n%2")
                     .arg(describeError(error), currentStackTrace()));
    }
    try {
        co_await localCleanup();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[SessionReset] Local cleanup failed: %1\n%2")
                     .arg(describeError(error), currentStackTrace()));
    }
    // Bounded, so a router that refuses to pop cannot hold sign-out in a loop.
    for (int i = 0; i < 1000 && routerCanPop(); ++i)
        routerPopIfPossible();
    setSignedIn(false);
    const QVariant continueToLogin = true;
    goToLocation(QString::fromLatin1(kSignedOutLocation), continueToLogin);
}

QCoro::Task<void> signOutIpBlocked()
{
    if (ipBlockedSignOutRunning)
        co_return;
    ipBlockedSignOutRunning = true;
    std::exception_ptr failure;
    try {
        if (routerHooks()) {
            const AppLocalizations texts = appTextsOf();
            InfoDialogRequest request(texts.pick("访问被拒绝", "Access denied"),
                                      texts.pick("您的网络地址已被封禁，将退出登录。",
                                                 "Your network address has been blocked. You will be signed out."),
                                      false);
            co_await showInfoDialog(std::move(request));
        }
        co_await signOut();
    } catch (...) {
        failure = std::current_exception();
    }
    ipBlockedSignOutRunning = false;
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace quillo
