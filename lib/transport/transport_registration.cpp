#include "lib/transport/transport_registration.h"

#include "lib/base/app_state.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/base/session_reset_step.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/create_http_client.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/auth_repository.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/message_search_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {
namespace {

template <typename T> std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

// Moves values kept by an older version of the secure store; nothing to move yet.
QCoro::Task<void> migrateSecureStorage()
{
    co_return;
}

QCoro::Task<void> clearAccountFeatures()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<AccountFeatureStore>())
        co_return;
    const auto features = locator.get<AccountFeatureStore>();
    co_await features->clearAll();
}

}  // namespace

QCoro::Task<void> registerTransportClients(TransportOptions options)
{
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<SecureStore>([] { return std::make_shared<SecureStore>(); });
    if (privacyConsentNotifier().value()) {
        try {
            co_await migrateSecureStorage();
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[Bootstrap] secure-storage migration skipped: %1").arg(describeError(error)));
        }
    }
    locator.registerLazySingleton<EncryptionSessionManager>(
        [keyring = options.encKeyring, protocol = options.encProtocol] {
            return std::make_shared<EncryptionSessionManager>(parseEncKeyring(keyring), protocol);
        });
    locator.registerLazySingleton<HttpClient>([directory = options.directoryEndpoint] {
        return createHttpClient(lookUp<EncryptionSessionManager>(), lookUp<SecureStore>(),
                                HttpClientSetup{directory, {}});
    });
    locator.registerLazySingleton<ApiClient>(
        []() -> std::shared_ptr<ApiClient> { return std::make_shared<HttpApiClient>(lookUp<HttpClient>()); });
}

void registerTransportServices()
{
    auto& locator = ServiceLocator::instance();
    locator.registerLazySingleton<SocketService>([] {
        const auto http = lookUp<HttpClient>();
        return std::make_shared<SocketService>(tokenRefresherOf(*http), lookUp<SecureStore>(),
                                               lookUp<EncryptionSessionManager>());
    });
    // The chat repository knows the signed-in user.
    locator.registerLazySingleton<DirectConversationCache>([] {
        std::shared_ptr<FriendRemarkSource> remarks;
        if (ServiceLocator::instance().isRegistered<FriendRemarkSource>())
            remarks = lookUp<FriendRemarkSource>();
        return std::make_shared<DirectConversationCache>(lookUp<ConversationRepository>(), lookUp<ChatRepository>(),
                                                         remarks);
    });
    locator.registerLazySingleton<AuthRepository>([] { return std::make_shared<AuthRepository>(lookUp<ApiClient>()); });
    locator.registerLazySingleton<PasswordRecoveryRepository>(
        [] { return std::make_shared<PasswordRecoveryRepository>(lookUp<ApiClient>()); });
    locator.registerLazySingleton<ConversationRepository>(
        [] { return std::make_shared<ConversationRepository>(lookUp<ApiClient>()); });
    locator.registerLazySingleton<ChatWallpaperRepository>(
        [] { return std::make_shared<ChatWallpaperRepository>(lookUp<ConversationRepository>()); });
    // The HTTP client first: it sets up the pipeline the repository's calls use.
    locator.registerLazySingleton<ChatRepository>([] {
        lookUp<HttpClient>();
        return std::make_shared<ChatRepository>(lookUp<SocketService>(), lookUp<ApiClient>(), lookUp<SecureStore>(),
                                                lookUp<ApiBaseUrlSource>());
    });
    locator.registerLazySingleton<MessageSearchRepository>(
        [] { return std::make_shared<MessageSearchRepository>(lookUp<ApiClient>()); });
    locator.registerLazySingleton<GroupRepository>([] {
        return std::make_shared<GroupRepository>(lookUp<ApiClient>(), lookUp<HttpClient>(), lookUp<SecureStore>());
    });
    locator.registerLazySingleton<BlockRepository>([] {
        lookUp<HttpClient>();
        return std::make_shared<BlockRepository>(lookUp<ApiClient>());
    });
    locator.registerLazySingleton<UsersRepository>(
        [] { return std::make_shared<UsersRepository>(lookUp<ApiClient>()); });
    // The account feature store is the wallet's to register: its flags come
    // through the wallet repository (registerWalletServices).
}

QCoro::Task<void> resetTransportSession()
{
    const QString features = QStringLiteral("AccountFeatureStore");
    const std::function<QCoro::Task<void>()> clearFeatures = &clearAccountFeatures;
    co_await runSessionResetStep(features, clearFeatures);
    runSessionResetStepNow(QStringLiteral("DirectConversationCache"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<DirectConversationCache>())
            locator.get<DirectConversationCache>()->clear();
    });
}

void resetTransportConnection()
{
    runSessionResetStepNow(QStringLiteral("SocketService"), [] {
        auto& locator = ServiceLocator::instance();
        if (!locator.isRegistered<SocketService>())
            return;
        const auto socket = locator.get<SocketService>();
        socket->clearAppState();
        socket->reset();
    });
    // What was fetched with this account's credentials leaves with it, so the
    // next account is never served the previous one's protected files.
    runSessionResetStepNow(QStringLiteral("ChatRepository"), [] {
        auto& locator = ServiceLocator::instance();
        if (locator.isRegistered<ChatRepository>())
            locator.get<ChatRepository>()->clearSignedFileUrls();
    });
}

}  // namespace quillo
