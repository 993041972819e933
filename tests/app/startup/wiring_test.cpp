// The service roster: one wiring per process, shared services, the HTTP
// client's start, and the failures that stop the wiring or do not.
#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/startup/dependencies.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_waiting_tone.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/native_call_entries.h"
#include "lib/group_calls/sfu_room_service.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/session/device_identity_service.h"
#include "lib/session/login_view_model.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/appearance_sync.h"
#include "lib/settings/legal_document_resolver.h"
#include "lib/settings/legal_document_source.h"
#include "lib/settings/system_permissions.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_session_manager.h"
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
#include "lib/wallet/wallet_repository.h"
#include "lib/wallet/wallet_store.h"
#include "tests/app/startup/wired_app_fixture.h"

#include <functional>

namespace quillo {
namespace {

using testing::runTask;

// Runs the wiring on an empty locator with in-memory storage and checks what can then be looked
// up. Two tables list the roster by type, one for shared services and one for factories, and the
// tests walk them instead of naming types one at a time. The remaining tests cover repeated wiring
// and failing input: unreadable preferences stop the wiring, an unusable saved address is skipped
// with a log line, and a malformed keyring shows only at the lookup. SetUp resets the locator, so
// a test has to call wire() before looking anything up.
class WiringTest : public testing::WiredAppTest {};

// The host lies under the reserved .example domain, so the wiring has to complete without an
// answer from a directory server. The same text serves as the expected base URL and as the saved
// directory environment.
const QString kDirectory = QStringLiteral("https://directory.test.example");

// Each shared service of the roster: its lookup, as a type-erased pointer.
struct ServiceRow {
    const char* name;
    // Gives an address for comparison only and owns nothing. It stays meaningful because the
    // locator itself keeps a shared service alive between two lookups.
    std::function<const void*()> get;
};

// The lambda captures nothing and asks the locator when it is called. A row therefore holds no
// service and stays usable after the locator has been reset and wired again.
template <typename T> ServiceRow row(const char* name)
{
    return {name, [] { return static_cast<const void*>(ServiceLocator::instance().get<T>().get()); }};
}

const std::vector<ServiceRow>& sharedServices()
{
    // Built once per process, although the locator is emptied for each test; this works because
    // rows store lookups, not results. A type missing from the list goes unchecked, so a new
    // shared service needs its row here.
    static const std::vector<ServiceRow> rows = {
        row<SecureStore>("SecureStore"),
        row<EncryptionSessionManager>("EncryptionSessionManager"),
        row<HttpClient>("HttpClient"),
        row<ApiClient>("ApiClient"),
        row<ApiBaseUrlSource>("ApiBaseUrlSource"),
        row<SocketService>("SocketService"),
        row<TenantEndpointStore>("TenantEndpointStore"),
        row<DeviceIdentityService>("DeviceIdentityService"),
        row<IncomingCallHandler>("IncomingCallHandler"),
        row<IncomingCallStarter>("IncomingCallStarter"),
        row<CallRepository>("CallRepository"),
        row<CallUiBridge>("CallUiBridge"),
        row<CallService>("CallService"),
        row<CallAudio>("CallAudio"),
        row<CallRingtone>("CallRingtone"),
        row<PipController>("PipController"),
        row<SfuRoomService>("SfuRoomService"),
        row<VoipPushListener>("VoipPushListener"),
        row<AppearanceSync>("AppearanceSync"),
        row<AppearancePuller>("AppearancePuller"),
        row<LegalDocumentResolver>("LegalDocumentResolver"),
        row<LegalDocumentSource>("LegalDocumentSource"),
        row<SystemPermissions>("SystemPermissions"),
        row<PermissionService>("PermissionService"),
        row<PushNotificationService>("PushNotificationService"),
        row<AppPreferences>("AppPreferences"),
        row<DirectConversationCache>("DirectConversationCache"),
        row<AuthRepository>("AuthRepository"),
        row<PasswordRecoveryRepository>("PasswordRecoveryRepository"),
        row<ConversationRepository>("ConversationRepository"),
        row<ChatWallpaperRepository>("ChatWallpaperRepository"),
        row<AppIconBadge>("AppIconBadge"),
        row<ChatRepository>("ChatRepository"),
        row<MessageSearchRepository>("MessageSearchRepository"),
        row<NotificationChatOpener>("NotificationChatOpener"),
        row<GroupRepository>("GroupRepository"),
        row<MeetingRepository>("MeetingRepository"),
        row<BlockRepository>("BlockRepository"),
        row<UsersRepository>("UsersRepository"),
        row<AccountFeatureStore>("AccountFeatureStore"),
        row<WalletRepository>("WalletRepository"),
        row<WalletStore>("WalletStore"),
    };
    return rows;
}

// A factory's lookup; the product is held, so that two lookups live at once.
struct FactoryRow {
    const char* name;
    // Returns an owning pointer, unlike ServiceRow. If the first product were freed before the
    // second lookup, the new object could land at the same address and look shared.
    std::function<std::shared_ptr<const void>()> make;
};

template <typename T> FactoryRow factoryRow(const char* name)
{
    // The cast hides the type but keeps the ownership, so the product is still destroyed as a T
    // when the test lets go of it.
    return {name, [] { return std::static_pointer_cast<const void>(ServiceLocator::instance().get<T>()); }};
}

// The view models of the roster (factories: a new object per lookup); each
// change that brings a view model adds its row here.
const std::vector<FactoryRow>& viewModels()
{
    static const std::vector<FactoryRow> rows = {
        factoryRow<LoginViewModel>("LoginViewModel"),
        factoryRow<CallWaitingTone>("CallWaitingTone"),
        factoryRow<MeetingMedia>("MeetingMedia"),
    };
    return rows;
}

TEST_F(WiringTest, ServicesAreSharedAndViewModelsNewPerLookup)
{
    wire(testing::testWiringOptions(kDirectory));
    for (const ServiceRow& service : sharedServices()) {
        const void* first = service.get();
        // The null check comes first because two null results would pass the comparison below as
        // one shared service.
        EXPECT_NE(first, nullptr) << service.name;
        EXPECT_EQ(service.get(), first) << service.name;
    }
    for (const FactoryRow& model : viewModels()) {
        const auto first = model.make();
        const auto second = model.make();
        EXPECT_NE(first.get(), second.get()) << model.name;
    }
    // Nothing here initialises the bridge by hand; the loop over the shared services has already
    // looked it up.
    EXPECT_TRUE(ServiceLocator::instance().get<CallUiBridge>()->isInitialized())
        << "the call-UI bridge initialises itself when first handed out";
}

TEST_F(WiringTest, TheHttpClientStartsAtTheDirectoryWithItsPipeline)
{
    wire(testing::testWiringOptions(kDirectory));
    const auto http = ServiceLocator::instance().get<HttpClient>();
    EXPECT_EQ(http->baseUrl(), kDirectory);
    // Pins the number of interceptors only, not their kinds or order. Adding or removing one in
    // the wiring means changing this number.
    EXPECT_EQ(http->interceptors().size(), 3u);
    EXPECT_EQ(http->baseOptions().headers.value(QStringLiteral("Accept")), QStringLiteral("application/json"));
    // No organization is saved in this test, so the source has nothing but the directory to answer
    // with.
    EXPECT_EQ(runTask(ServiceLocator::instance().get<ApiBaseUrlSource>()->apiBaseUrl()), kDirectory);
    // Compares addresses: loading again must return the instance that the wiring registered, not a
    // second store with its own view of the entries.
    EXPECT_EQ(ServiceLocator::instance().get<AppPreferences>().get(), runTask(loadPreferenceStore()).get())
        << "the preferences are the store loaded at start-up";
}

TEST_F(WiringTest, ASecondWiringIsANoOpThatDoesNotWaitForThePreferences)
{
    wire(testing::testWiringOptions(kDirectory));
    const auto http = ServiceLocator::instance().get<HttpClient>();
    const auto badge = ServiceLocator::instance().get<AppIconBadge>();
    // Forgets the loaded store and makes the next read fail. A second wiring that touched the
    // preferences would throw out of wire() as well as raise the counter.
    resetPreferencesForTesting();
    preferences->failReads = true;
    setPreferenceStorage(preferences);
    const int reads = preferences->reads;
    // A different address on purpose: had the second wiring taken effect, the client's base URL
    // would show it.
    wire(testing::testWiringOptions(QStringLiteral("https://other.test.example")));
    EXPECT_EQ(preferences->reads, reads);
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>(), http);
    EXPECT_EQ(ServiceLocator::instance().get<AppIconBadge>(), badge);
    EXPECT_EQ(http->baseUrl(), kDirectory);
}

TEST_F(WiringTest, AFailedOrganizationRestoreStillCompletesTheWiring)
{
    // Saved under this directory, but no URL the HTTP client takes.
    store(session_key::kApiBaseUrl, QStringLiteral("not a url"));
    // Equal to the directory of this wiring, so the saved URL counts as belonging to it and the
    // restore goes on to try it.
    store(session_key::kDirectoryEnvironment, kDirectory);
    // Stands for a signed-in user's data. The failed restore must leave it in place, as the last
    // check shows.
    store(session_key::kAccessToken, QStringLiteral("token"));
    wire(testing::testWiringOptions(kDirectory));
    EXPECT_TRUE(
        logs.contains(QStringLiteral("[Bootstrap] API base URL restore skipped: Not an absolute URL: \"not a url\"")));
    // The failure is logged and passed over, so the whole roster has to be there and not only what
    // was registered before the restore.
    for (const ServiceRow& service : sharedServices())
        EXPECT_NE(service.get(), nullptr) << service.name;
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>()->baseUrl(), kDirectory);
    EXPECT_EQ(stored(session_key::kApiBaseUrl), QStringLiteral("not a url")) << "the keys stay";
    EXPECT_EQ(stored(session_key::kDirectoryEnvironment), kDirectory);
    EXPECT_EQ(stored(session_key::kAccessToken), QStringLiteral("token"));
}

TEST_F(WiringTest, AnUnreadablePreferenceStoreFailsTheWiringBeforeAnyRegistration)
{
    preferences->failReads = true;
    // The storage error has to pass through configureDependencies and runTask unchanged, as the
    // exact type is expected here.
    EXPECT_THROW(wire(testing::testWiringOptions(kDirectory)), PreferenceStorageError);
    // The preferences are read before the first registration, so a failure leaves no half-filled
    // locator behind.
    EXPECT_FALSE(ServiceLocator::instance().isRegistered<HttpClient>());
    EXPECT_FALSE(ServiceLocator::instance().isRegistered<SecureStore>());
}

TEST_F(WiringTest, TheMigrationStepRunsOnlyWithConsentAndChangesNothing)
{
    for (const bool consent : {false, true}) {
        // Without this reset the second round would be the no-op shown in
        // ASecondWiringIsANoOpThatDoesNotWaitForThePreferences, and its list of storage calls
        // would be empty.
        ServiceLocator::instance().reset();
        // Has to be set before wire(), because the migration step depends on the consent given at
        // that moment.
        privacyConsentNotifier().setValue(consent);
        wire(testing::testWiringOptions(kDirectory));
        EXPECT_TRUE(logs.startingWith(QStringLiteral("[Bootstrap] secure-storage migration skipped")).isEmpty());
        // The organization restore is the wiring's only use of the store.
        EXPECT_EQ(storage.calls,
                  (QStringList{QStringLiteral("read apiBaseUrl"), QStringLiteral("delete directoryEnvironment")}));
        // The recorded calls are kept in the fixture, not in the locator, so they would carry over
        // into the second round's comparison.
        storage.calls.clear();
    }
}

TEST_F(WiringTest, AMalformedKeyringSurfacesAtTheLookupNotDuringTheWiring)
{
    WiringOptions options = testing::testWiringOptions(kDirectory);
    // Opens an object and never closes it, so it cannot be parsed as JSON.
    options.transport.encKeyring = QStringLiteral("{not json");
    wire(options);
    // Registered means only that the locator knows how to build the manager. The keyring is not
    // parsed until the first lookup, so the wiring finishes and the error reaches whoever asks for
    // the manager.
    EXPECT_TRUE(ServiceLocator::instance().isRegistered<EncryptionSessionManager>());
    EXPECT_ANY_THROW(ServiceLocator::instance().get<EncryptionSessionManager>());
}

}  // namespace
}  // namespace quillo
