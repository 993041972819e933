// The service roster: one wiring per process, shared services, the HTTP
// client's start, and the failures that stop the wiring or do not.
#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/startup/dependencies.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/repositories/auth_repository.h"
#include "lib/transport/repositories/chat_repository.h"
#include "lib/transport/repositories/contact_repositories.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/conversation_wallpaper_lookup.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/group_repository.h"
#include "lib/transport/repositories/message_search_repository.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "tests/app/startup/wired_app_fixture.h"

#include <functional>

namespace quillo {
namespace {

using testing::runTask;

class WiringTest : public testing::WiredAppTest {};

QCoro::Task<void> failingRestore()
{
    throw std::runtime_error("stored organization unreadable");
    co_return;
}

const QString kDirectory = QStringLiteral("https://directory.test.example");

// Each shared service of the roster: its lookup, as a type-erased pointer.
struct ServiceRow {
    const char* name;
    std::function<const void*()> get;
};

template <typename T> ServiceRow row(const char* name)
{
    return {name, [] { return static_cast<const void*>(ServiceLocator::instance().get<T>().get()); }};
}

const std::vector<ServiceRow>& sharedServices()
{
    static const std::vector<ServiceRow> rows = {
        row<SecureStore>("SecureStore"),
        row<EncryptionSessionManager>("EncryptionSessionManager"),
        row<HttpClient>("HttpClient"),
        row<ApiClient>("ApiClient"),
        row<ApiBaseUrlSource>("ApiBaseUrlSource"),
        row<SocketService>("SocketService"),
        row<PermissionService>("PermissionService"),
        row<PushNotificationService>("PushNotificationService"),
        row<AppPreferences>("AppPreferences"),
        row<DirectConversationCache>("DirectConversationCache"),
        row<AuthRepository>("AuthRepository"),
        row<PasswordRecoveryRepository>("PasswordRecoveryRepository"),
        row<ConversationRepository>("ConversationRepository"),
        row<ConversationWallpaperLookup>("ConversationWallpaperLookup"),
        row<AppIconBadge>("AppIconBadge"),
        row<ChatRepository>("ChatRepository"),
        row<MessageSearchRepository>("MessageSearchRepository"),
        row<NotificationChatOpener>("NotificationChatOpener"),
        row<GroupRepository>("GroupRepository"),
        row<BlockRepository>("BlockRepository"),
        row<UsersRepository>("UsersRepository"),
        row<AccountFeatureStore>("AccountFeatureStore"),
    };
    return rows;
}

// The view models of the roster (factories: a new object per lookup); each
// change that brings a view model adds its row here.
const std::vector<ServiceRow>& viewModels()
{
    static const std::vector<ServiceRow> rows = {};
    return rows;
}

TEST_F(WiringTest, ServicesAreSharedAndViewModelsNewPerLookup)
{
    wire(testing::testWiringOptions(kDirectory));
    for (const ServiceRow& service : sharedServices()) {
        const void* first = service.get();
        EXPECT_NE(first, nullptr) << service.name;
        EXPECT_EQ(service.get(), first) << service.name;
    }
    for (const ServiceRow& model : viewModels())
        EXPECT_NE(model.get(), model.get()) << model.name;
}

TEST_F(WiringTest, TheHttpClientStartsAtTheDirectoryWithItsPipeline)
{
    wire(testing::testWiringOptions(kDirectory));
    const auto http = ServiceLocator::instance().get<HttpClient>();
    EXPECT_EQ(http->baseUrl(), kDirectory);
    EXPECT_EQ(http->interceptors().size(), 3u);
    EXPECT_EQ(http->baseOptions().headers.value(QStringLiteral("Accept")), QStringLiteral("application/json"));
    EXPECT_EQ(runTask(ServiceLocator::instance().get<ApiBaseUrlSource>()->apiBaseUrl()), kDirectory);
    EXPECT_EQ(ServiceLocator::instance().get<AppPreferences>().get(), runTask(loadPreferenceStore()).get())
        << "the preferences are the store loaded at start-up";
}

TEST_F(WiringTest, ASecondWiringIsANoOpThatDoesNotWaitForThePreferences)
{
    wire(testing::testWiringOptions(kDirectory));
    const auto http = ServiceLocator::instance().get<HttpClient>();
    const auto badge = ServiceLocator::instance().get<AppIconBadge>();
    resetPreferencesForTesting();
    preferences->failReads = true;
    setPreferenceStorage(preferences);
    const int reads = preferences->reads;
    wire(testing::testWiringOptions(QStringLiteral("https://other.test.example")));
    EXPECT_EQ(preferences->reads, reads);
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>(), http);
    EXPECT_EQ(ServiceLocator::instance().get<AppIconBadge>(), badge);
    EXPECT_EQ(http->baseUrl(), kDirectory);
}

TEST_F(WiringTest, AFailedOrganizationRestoreStillCompletesTheWiring)
{
    WiringOptions options = testing::testWiringOptions(kDirectory);
    options.restoreApiBaseUrl = &failingRestore;
    wire(options);
    EXPECT_TRUE(
        logs.contains(QStringLiteral("[Bootstrap] API base URL restore skipped: stored organization unreadable")));
    for (const ServiceRow& service : sharedServices())
        EXPECT_NE(service.get(), nullptr) << service.name;
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>()->baseUrl(), kDirectory);
}

TEST_F(WiringTest, AnUnreadablePreferenceStoreFailsTheWiringBeforeAnyRegistration)
{
    preferences->failReads = true;
    EXPECT_THROW(wire(testing::testWiringOptions(kDirectory)), PreferenceStorageError);
    EXPECT_FALSE(ServiceLocator::instance().isRegistered<HttpClient>());
    EXPECT_FALSE(ServiceLocator::instance().isRegistered<SecureStore>());
}

TEST_F(WiringTest, TheMigrationStepRunsOnlyWithConsentAndChangesNothing)
{
    for (const bool consent : {false, true}) {
        ServiceLocator::instance().reset();
        privacyConsentNotifier().setValue(consent);
        wire(testing::testWiringOptions(kDirectory));
        EXPECT_TRUE(logs.startingWith(QStringLiteral("[Bootstrap] secure-storage migration skipped")).isEmpty());
        EXPECT_TRUE(storage.calls.isEmpty()) << "the wiring itself reads no secret";
    }
}

TEST_F(WiringTest, AMalformedKeyringSurfacesAtTheLookupNotDuringTheWiring)
{
    WiringOptions options = testing::testWiringOptions(kDirectory);
    options.transport.encKeyring = QStringLiteral("{not json");
    wire(options);
    EXPECT_TRUE(ServiceLocator::instance().isRegistered<EncryptionSessionManager>());
    EXPECT_ANY_THROW(ServiceLocator::instance().get<EncryptionSessionManager>());
}

}  // namespace
}  // namespace quillo
