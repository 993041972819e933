// The service roster: every service, store, repository and view model of the
// app is registered here, in this order, and nowhere else. Services are lazy
// singletons that live for the process (reset at sign-out, never replaced);
// view models are factories, a new one per lookup for the screen that asked.
// Builders look their collaborators up when they run, so a row may come
// before the rows it needs. Rows whose services are not built yet are kept
// as comments naming the row; each change that builds one fills its row in.
#include "lib/app/dependencies.h"

#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/base/app_preferences.h"
#include "lib/app/base/app_state.h"
#include "lib/app/base/logger.h"
#include "lib/app/base/service_locator.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/permissions/device_permission_backend.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/wiring/wiring_options.h"
#include "lib/transport/account_feature_store.h"
#include "lib/transport/api_client.h"
#include "lib/transport/create_http_client.h"
#include "lib/transport/encryption_keyring.h"
#include "lib/transport/encryption_session_manager.h"
#include "lib/transport/http_client.h"
#include "lib/transport/repositories/auth_repository.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/conversation_wallpaper_lookup.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/message_search_repository.h"
#include "lib/transport/secure_store.h"
#include "lib/transport/socket_service.h"
#include "quillo_build/encryption_build_config.h"

namespace quillo {
namespace {

template <typename T>
std::shared_ptr<T> lookUp()
{
    return ServiceLocator::instance().get<T>();
}

// Stands in for the tenant endpoint store's apiBaseUrl until that store
// exists: the base URL the HTTP client uses now.
class HttpClientBaseUrl : public ApiBaseUrlSource {
public:
    QCoro::Task<QString> apiBaseUrl() override
    {
        const QString url = lookUp<HttpClient>()->baseUrl();
        co_return url;
    }
};

// Moves values kept by an older version of the secure store; nothing to move yet.
QCoro::Task<void> migrateSecureStorage()
{
    co_return;
}

QCoro::Task<bool> hasStoredAccessToken()
{
    const auto store = lookUp<SecureStore>();
    const QString key = QString::fromLatin1(session_key::kAccessToken);
    const std::optional<QString> token = co_await store->read(key);
    co_return token && !token->isEmpty();
}

QCoro::Task<void> writeBadge(int count)
{
    const auto push = lookUp<PushNotificationService>();
    co_await push->writeBadge(count);
}

QCoro::Task<std::optional<QString>> readStoredUserId()
{
    const auto store = lookUp<SecureStore>();
    co_return co_await readCurrentUserId(*store);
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
    const auto endpoint = lookUp<ApiBaseUrlSource>();
    const QString apiBaseUrl = co_await endpoint->apiBaseUrl();
    co_return groupDetailToConversation(detail, ownUserId, apiBaseUrl);
}

}  // namespace

WiringOptions defaultWiringOptions()
{
    WiringOptions options;
    options.directoryEndpoint = QString::fromUtf8(build_config::kDirectoryEndpoint);
    options.encKeyring = QString::fromUtf8(build_config::kEncKeyring);
    options.encProtocol = build_config::encryptionProtocol();
    return options;
}

QCoro::Task<void> configureDependencies()
{
    co_await configureDependencies(defaultWiringOptions());
}

QCoro::Task<void> configureDependencies(WiringOptions options)
{
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<HttpClient>())
        co_return;
    const std::shared_ptr<AppPreferences> preferences = co_await loadPreferenceStore();

    // 1
    locator.registerLazySingleton<SecureStore>([] { return std::make_shared<SecureStore>(); });
    if (privacyConsentNotifier().value()) {
        try {
            co_await migrateSecureStorage();
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[Bootstrap] secure-storage migration skipped: %1").arg(describeError(error)));
        }
    }
    // 2 DeviceIdentityService
    // 3
    locator.registerLazySingleton<EncryptionSessionManager>([keyring = options.encKeyring,
                                                             protocol = options.encProtocol] {
        return std::make_shared<EncryptionSessionManager>(parseEncKeyring(keyring), protocol);
    });
    // 4
    locator.registerLazySingleton<HttpClient>([directory = options.directoryEndpoint] {
        return createHttpClient(lookUp<EncryptionSessionManager>(), lookUp<SecureStore>(), HttpClientSetup{directory, {}});
    });
    // 5
    locator.registerLazySingleton<ApiClient>(
        []() -> std::shared_ptr<ApiClient> { return std::make_shared<HttpApiClient>(lookUp<HttpClient>()); });
    // The organization's API base URL for the handshake and the socket's resume;
    // the tenant endpoint store of row 6 takes this over.
    locator.registerLazySingleton<ApiBaseUrlSource>(
        []() -> std::shared_ptr<ApiBaseUrlSource> { return std::make_shared<HttpClientBaseUrl>(); });
    // 6 TenantEndpointStore
    try {
        locator.get<HttpClient>();
        if (options.restoreApiBaseUrl)
            co_await options.restoreApiBaseUrl();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Bootstrap] API base URL restore skipped: %1").arg(describeError(error)));
    }
    // 7
    locator.registerLazySingleton<SocketService>([] {
        const auto http = lookUp<HttpClient>();
        return std::make_shared<SocketService>(tokenRefresherOf(*http), lookUp<SecureStore>(),
                                               lookUp<EncryptionSessionManager>());
    });
    // 8 CallKit
    // 9 CallService
    // 10 CallRingtone
    // 11 IncomingCallHandler
    // 12 SystemPermissions
    // 13
    locator.registerLazySingleton<PermissionService>(
        [] { return std::make_shared<PermissionService>(std::make_shared<DevicePermissionBackend>()); });
    // 14 CallMediaService
    // 15 SfuRoomService
    // 16 MeetingMedia
    // 17 (resolves AccountRepository first once that repository exists)
    locator.registerLazySingleton<PushNotificationService>([] { return std::make_shared<PushNotificationService>(); });
    // 18
    locator.registerSingleton<AppPreferences>(preferences);
    // 19 FriendRemarkStore
    // 20 GroupAccessCache
    // 21 (the chat repository knows the signed-in user)
    locator.registerLazySingleton<DirectConversationCache>([] {
        return std::make_shared<DirectConversationCache>(lookUp<ConversationRepository>(), lookUp<ChatRepository>());
    });
    // 22 TeenModeRepository
    // 23 TeenModeService
    // 24
    locator.registerLazySingleton<AuthRepository>([] { return std::make_shared<AuthRepository>(lookUp<ApiClient>()); });
    // 25
    locator.registerLazySingleton<PasswordRecoveryRepository>(
        [] { return std::make_shared<PasswordRecoveryRepository>(lookUp<ApiClient>()); });
    // 26 LegalDocumentUrlResolver
    // 27 LegalDocumentViewModel
    // 28 AccountRepository
    // 29 AppearanceSync
    // 30
    locator.registerLazySingleton<ConversationRepository>(
        [] { return std::make_shared<ConversationRepository>(lookUp<ApiClient>()); });
    // 31
    locator.registerLazySingleton<ConversationWallpaperLookup>(
        [] { return std::make_shared<ConversationWallpaperLookup>(lookUp<ConversationRepository>()); });
    // 32
    locator.registerLazySingleton<AppIconBadge>([] {
        return std::make_shared<AppIconBadge>(&writeBadge, &loadUnreadTotal, &hasStoredAccessToken);
    });
    // 33 (resolves the HTTP client first)
    locator.registerLazySingleton<ChatRepository>([] {
        lookUp<HttpClient>();
        return std::make_shared<ChatRepository>(lookUp<SocketService>(), lookUp<ApiClient>(), lookUp<SecureStore>(),
                                                lookUp<ApiBaseUrlSource>());
    });
    // 34
    locator.registerLazySingleton<MessageSearchRepository>(
        [] { return std::make_shared<MessageSearchRepository>(lookUp<ApiClient>()); });
    // 35 TenantRepository
    // 36 UploadService
    // 37 AttachmentCache
    // 38 VideoThumbnailCache
    // 39 VideoPlaybackCoordinator
    // 40 VoicePlayedMarks
    // 41 VoicePlaybackController
    // 42 VoiceRecorderService
    // 43 ChatWallpaperCache
    // 44 TenantChatBackgroundStore
    // 45 AttachmentDownloadService
    // 46 ConnectivityProbe
    // 47 MessageAttachmentUploader
    // 48 AttachmentUpload
    // 49 FriendsRepository
    // 50 (the chat wallpaper cache joins it once that cache exists)
    locator.registerLazySingleton<NotificationChatOpener>([] {
        return std::make_shared<NotificationChatOpener>(lookUp<ConversationRepository>(), &groupFromSummary,
                                                        lookUp<SecureStore>(), nullptr);
    });
    // 51
    locator.registerLazySingleton<GroupRepository>([] {
        return std::make_shared<GroupRepository>(lookUp<ApiClient>(), lookUp<HttpClient>(), lookUp<SecureStore>());
    });
    // 52 MeetingRepository
    // 53 CreateGroupViewModel
    // 54 (resolves the HTTP client first)
    locator.registerLazySingleton<BlockRepository>([] {
        lookUp<HttpClient>();
        return std::make_shared<BlockRepository>(lookUp<ApiClient>());
    });
    // 55
    locator.registerLazySingleton<UsersRepository>([] { return std::make_shared<UsersRepository>(lookUp<ApiClient>()); });
    // 56 CallRepository
    // 57 ProfileViewModel
    // 58 ChatListViewModel
    // 59 ChatDetailViewModel
    // 60 ConversationSearchViewModel
    // 61 ContactsViewModel
    // 62 FriendRequestsViewModel
    // 63 NewGroupMemberPickerViewModel
    // 64 GroupDetailViewModel
    // 65 GroupChatViewModel
    // 66 OngoingCallParticipants
    // 67 GroupCallMemberPickerViewModel
    // 68 MyQrCardViewModel
    // 69 FindUserViewModel
    // 70 LoginViewModel
    // 71 ForgotPasswordViewModel
    // 72 ResetPasswordViewModel
    // 73 SignUpViewModel
    // 74 CompanyCodeViewModel
    // 75 WalletRepository
    // 76 (the plain REST call stands in for the wallet repository's until that exists)
    locator.registerLazySingleton<AccountFeatureStore>([] {
        return std::make_shared<AccountFeatureStore>(std::make_shared<FeatureSourceOverApi>(lookUp<ApiClient>()),
                                                     lookUp<AppPreferences>(), &readStoredUserId);
    });
    // 77 WalletStore
    // 78 RedPacketViewModel
    // 79 SendRedPacketViewModel
    // 80 PointsHistoryViewModel
    // 81 GiftRecipientPickerViewModel
    // 82 GiftPointsViewModel
    // 83 TransferDetailViewModel
    // 84 GroupCall
    // 85 VoiceCall
    // 86 GroupCallInvitationViewModel
    // 87 RegistrationViewModel
}

}  // namespace quillo
