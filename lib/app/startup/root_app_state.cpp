#include "lib/app/startup/root_app_state.h"

#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/call_hooks.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/session_flags.h"
#include "lib/app/session_restore.h"
#include "lib/base/app_state.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/session/sign_out.h"
#include "lib/session/stored_session.h"
#include "lib/settings/appearance_sync.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/settings/wallpapers/tenant_chat_background_store.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("App");

template <typename T> std::shared_ptr<T> registered()
{
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

// Each detached step holds the service it works on, so it outlives nothing.
QCoro::Task<void> syncBadge(std::shared_ptr<AppIconBadge> badge)
{
    co_await badge->syncSession();
}

QCoro::Task<void> reconnectOnResume(std::shared_ptr<SocketService> socket)
{
    auto& locator = ServiceLocator::instance();
    const auto store = locator.get<SecureStore>();
    const auto endpoint = locator.get<ApiBaseUrlSource>();
    co_await reconnectSocketOnResume(socket.get(), store, endpoint);
}

void startReconnectOnResume(const std::shared_ptr<SocketService>& socket)
{
    startDetached(reconnectOnResume(socket), kTag, QStringLiteral("socket reconnect on resume"));
}

QCoro::Task<void> reconnectSocketAfterLanguageChange(std::shared_ptr<SocketService> socket)
{
    try {
        co_await socket->reconnectAfterLanguageChange();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] socket reconnect after language change failed: %1").arg(describeError(error)));
    }
}

QCoro::Task<void> reloadFeatures(std::shared_ptr<AccountFeatureStore> features)
{
    co_await features->reloadForAccount();
}

QCoro::Task<void> refreshFeatures(std::shared_ptr<AccountFeatureStore> features)
{
    co_await features->refresh();
}

QCoro::Task<void> forgetFeatures(std::shared_ptr<AccountFeatureStore> features)
{
    co_await features->forgetAccount();
}

// The account's own state as it signs in: its feature flags, the chat
// wallpaper cache and the organization chat background.
void startAccountState()
{
    if (const auto features = registered<AccountFeatureStore>())
        startDetached(reloadFeatures(features), kTag, QStringLiteral("feature reload"));
    if (const auto wallpapers = registered<ChatWallpaperCache>())
        startDetached(wallpapers->initialize(), kTag, QStringLiteral("wallpaper cache"));
    if (const auto background = registered<TenantChatBackgroundStore>())
        startDetached(background->start(), kTag, QStringLiteral("organization background start"));
}

QCoro::Task<void> pullAppearance(std::shared_ptr<AppearanceSync> appearance)
{
    co_await appearance->pull();
}

QCoro::Task<void> openPendingChatIfSignedIn()
{
    const auto store = ServiceLocator::instance().get<SecureStore>();
    const QString key = QString::fromLatin1(session_key::kAccessToken);
    const std::optional<QString> token = co_await store->read(key);
    if (!token || token->isEmpty())
        co_return;
    co_await openPendingChatIfRegistered();
}

}  // namespace

QCoro::Task<void> performEncryptionHandshake()
{
    try {
        auto& locator = ServiceLocator::instance();
        const auto endpoint = locator.get<ApiBaseUrlSource>();
        const QString baseUrl = co_await endpoint->apiBaseUrl();
        const auto sessions = locator.get<EncryptionSessionManager>();
        co_await sessions->sessionForBaseUrl(baseUrl);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] encryption handshake failed: %1").arg(describeError(error)));
    }
}

QCoro::Task<void> initPushAndVoip()
{
    auto& locator = ServiceLocator::instance();
    try {
        const auto push = locator.get<PushNotificationService>();
        co_await push->initialize();
        startDetached(openPendingChatIfSignedIn(), kTag, QStringLiteral("pending chat"));
        if (const auto badge = registered<AppIconBadge>())
            startDetached(syncBadge(badge), kTag, QStringLiteral("badge sync"));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] post-consent push initialization failed: %1").arg(describeError(error)));
    }
    try {
        const auto push = locator.get<PushNotificationService>();
        co_await push->initializeVoip();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] post-consent VoIP initialization failed: %1").arg(describeError(error)));
    }
    if (const auto appearance = registered<AppearanceSync>())
        startDetached(pullAppearance(appearance), kTag, QStringLiteral("appearance pull"));
}

RootAppState::RootAppState(AppLifecycleSource& lifecycle, ConnectivityMonitor& connectivity, QObject* parent)
    : QObject(parent), lifecycle_(lifecycle), connectivity_(&connectivity)
{
    const QPointer<RootAppState> self(this);
    installStoredSessionCheck([self] { return !self.isNull(); });
    connect(&lifecycle_, &AppLifecycleSource::stateChanged, this, &RootAppState::onAppLifecycleChanged);
    // The services that live for the process follow the same lifecycle.
    appLifecycle().follow(&lifecycle_);
    consentListener_ = privacyConsentNotifier().addListener([this](const bool& consent) {
        if (consent)
            startAfterConsent();
    });
    localeListener_ = appLocaleNotifier().addListener([this](const std::optional<AppLocale>&) { onLocaleChanged(); });
    startAfterConsent();
}

RootAppState::~RootAppState()
{
    appLifecycle().stopFollowing(&lifecycle_);
    disconnect(connectivitySubscription_);
    disconnect(ipBlockedSubscription_);
    if (signedInListening_)
        signedInNotifier().removeListener(signedInListener_);
    privacyConsentNotifier().removeListener(consentListener_);
    appLocaleNotifier().removeListener(localeListener_);
}

void RootAppState::startAfterConsent()
{
    if (started_ || !privacyConsentNotifier().value())
        return;
    started_ = true;

    if (connectivity_) {
        connectivitySubscription_ = connect(connectivity_, &ConnectivityMonitor::connectivityChanged, this,
                                            &RootAppState::onConnectivityChanged);
        connectivity_->start();
    }

    if (ServiceLocator::instance().isRegistered<AccountFeatureStore>() && !signedInListening_) {
        signedInListener_ =
            signedInNotifier().addListener([this](const bool& signedIn) { onSignedInChanged(signedIn); });
        signedInListening_ = true;
        if (isSignedIn())
            startAccountState();
    }

    if (const auto socket = registered<SocketService>()) {
        socket->setAppState(lifecycle_.state() == AppLifecycleState::Paused ? SocketAppState::background
                                                                            : SocketAppState::foreground);
        ipBlockedSubscription_ = socket->listen(&SocketService::ipBlockedStream, this, [] {
            startDetached(signOutIpBlocked(), kTag, QStringLiteral("IP-blocked sign-out"));
        });
    }

    // Side by side, in this order, none awaited.
    startDetached(performEncryptionHandshake(), kTag, QStringLiteral("encryption handshake"));
    startDetached(restoreStoredSession(), kTag, QStringLiteral("stored session restore"));
    startDetached(initPushAndVoip(), kTag, QStringLiteral("push start-up"));
}

void RootAppState::onConnectivityChanged(const QList<ConnectionKind>& kinds)
{
    if (!hasNetwork(kinds))
        return;
    if (lifecycle_.state() != AppLifecycleState::Resumed)
        return;
    const auto socket = registered<SocketService>();
    if (!socket)
        return;
    if (isAnyCallActive())
        return;
    if (callHooks().isIncomingCallShown())
        return;
    socket->reset();
    startReconnectOnResume(socket);
}

void RootAppState::onSignedInChanged(bool signedIn)
{
    if (!ServiceLocator::instance().isRegistered<AccountFeatureStore>())
        return;
    if (signedIn) {
        startAccountState();
        return;
    }
    startDetached(forgetFeatures(registered<AccountFeatureStore>()), kTag, QStringLiteral("feature forget"));
    if (const auto background = registered<TenantChatBackgroundStore>())
        background->stop();
    if (const auto wallpapers = registered<ChatWallpaperCache>())
        startDetached(wallpapers->clearOnce(), kTag, QStringLiteral("wallpaper clear"));
    if (const auto cache = registered<DirectConversationCache>())
        cache->clear();
}

void RootAppState::onLocaleChanged()
{
    if (!privacyConsentNotifier().value() || !isSignedIn())
        return;
    const auto socket = registered<SocketService>();
    if (!socket || !socket->isConnected())
        return;
    startDetached(reconnectSocketAfterLanguageChange(socket), kTag, QStringLiteral("socket language reconnect"));
}

void RootAppState::onAppLifecycleChanged(AppLifecycleState state)
{
    if (!started_)
        return;
    switch (state) {
    case AppLifecycleState::Resumed: {
        if (isSignedIn()) {
            if (const auto features = registered<AccountFeatureStore>())
                startDetached(refreshFeatures(features), kTag, QStringLiteral("feature refresh"));
            if (const auto background = registered<TenantChatBackgroundStore>())
                startDetached(background->refresh(), kTag, QStringLiteral("organization background refresh"));
        }
        if (const auto badge = registered<AppIconBadge>())
            startDetached(syncBadge(badge), kTag, QStringLiteral("badge sync"));
        callHooks().presentIncomingCallIfResumed();
        if (const auto socket = registered<SocketService>()) {
            socket->setAppState(SocketAppState::foreground);
            if (!socket->isConnected())
                startReconnectOnResume(socket);
        }
        break;
    }
    case AppLifecycleState::Paused:
        if (const auto socket = registered<SocketService>())
            socket->setAppState(SocketAppState::background);
        break;
    case AppLifecycleState::Inactive:
    case AppLifecycleState::Hidden:
    case AppLifecycleState::Detached: break;
    }
}

}  // namespace quillo
