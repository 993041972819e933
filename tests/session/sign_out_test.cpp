// Sign-out and the session reset: the roster's order recorded with fakes in
// the places built so far, an awaited place finishing before the next one, a
// failing place that stops nothing (neither the later places nor the wipe
// and the organization's clear), sign-out with nothing registered, a push
// clean-up that hangs, the "Log out" confirmation, and the transport's
// refused refresh, which runs the roster but keeps the account's id, its
// stored answer and the organization.
#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/badge/push_notification_service.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/router_redirect.h"
#include "lib/app/session_flags.h"
#include "lib/app/startup/session_reset.h"
#include "lib/app/startup/shell_transport_hooks.h"
#include "lib/base/completer.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/contacts/friend_remark_store.h"
#include "lib/groups/group_access_cache.h"
#include "lib/media/upload_service.h"
#include "lib/session/session_registration.h"
#include "lib/session/sign_out.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "lib/transport/transport_registration.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <stdexcept>

namespace quillo {
namespace {

using testing::runTask;
using testing::waitUntil;

// The two addresses differ on purpose: storing an organization moves the HTTP client from the
// first to the second, so a base URL back at the directory shows that the organization was
// cleared.
const QString kDirectory = QStringLiteral("https://directory.test.example");
const QString kOrganization = QStringLiteral("https://acme.test.example");

// What the fakes did, in order.
struct Journal {
    // Every fake appends here through a borrowed pointer, so the journal has to outlive the fakes,
    // and one list shows the order across services.
    QStringList entries;
    // While set, the incoming-call handler's reset waits for it.
    std::optional<Completer<void>> holdCalls;
    // The fake still writes its entry before it throws, so a failing run is expected to leave the
    // same journal as a good one.
    bool failFeatures = false;
};

// Like the fakes below, it overrides what the roster calls and records the call instead of running
// the real reset, which is why the base class can be built with null dependencies.
class FakeTeenMode : public TeenModeService {
public:
    explicit FakeTeenMode(Journal* journal) : TeenModeService(nullptr, nullptr, nullptr), journal_(journal) {}
    void reset() override { journal_->entries << QStringLiteral("TeenModeService.reset"); }

private:
    Journal* journal_;
};

class FakeIncomingCalls : public IncomingCallHandler {
public:
    explicit FakeIncomingCalls(Journal* journal) : IncomingCallHandler(IncomingCallDependencies{}), journal_(journal) {}
    // Writes one entry on entering and one on finishing. A caller that started this task without
    // awaiting it would let the next place's entry land between the two while the gate is held.
    QCoro::Task<void> reset() override
    {
        journal_->entries << QStringLiteral("IncomingCallHandler.reset");
        if (journal_->holdCalls) {
            // The copy lives in the coroutine frame, so the wait does not depend on the optional
            // staying as it is. Copies share one state: completing the journal's own completer
            // releases this one.
            const Completer<void> gate = *journal_->holdCalls;
            co_await gate.future();
        }
        journal_->entries << QStringLiteral("IncomingCallHandler.reset done");
    }

private:
    Journal* journal_;
};

class FakeGroupAccess : public GroupAccessCache {
public:
    explicit FakeGroupAccess(Journal* journal) : GroupAccessCache(nullptr, {}), journal_(journal) {}
    QCoro::Task<void> clearAll() override
    {
        journal_->entries << QStringLiteral("GroupAccessCache.clearAll");
        // With nothing to wait for, the co_return is what makes this function a coroutine; the
        // task finishes without suspending.
        co_return;
    }

private:
    Journal* journal_;
};

class FakeFeatures : public AccountFeatureStore {
public:
    explicit FakeFeatures(Journal* journal) : AccountFeatureStore(nullptr, nullptr, {}), journal_(journal) {}
    QCoro::Task<void> clearAll() override
    {
        journal_->entries << QStringLiteral("AccountFeatureStore.clearAll");
        // Thrown inside a coroutine, the exception is kept in the task and reaches the caller
        // where it awaits, so the roster has to catch it around the await.
        if (journal_->failFeatures)
            throw std::runtime_error("features refused");
        co_return;
    }

private:
    Journal* journal_;
};

class FakeDirectConversations : public DirectConversationCache {
public:
    explicit FakeDirectConversations(Journal* journal) : DirectConversationCache(nullptr, nullptr), journal_(journal) {}
    void clear() override { journal_->entries << QStringLiteral("DirectConversationCache.clear"); }

private:
    Journal* journal_;
};

class FakeOpener : public NotificationChatOpener {
public:
    explicit FakeOpener(Journal* journal)
        : NotificationChatOpener(nullptr, {}, nullptr, nullptr, nullptr), journal_(journal)
    {
    }
    void clearPending() override { journal_->entries << QStringLiteral("NotificationChatOpener.clearPending"); }

private:
    Journal* journal_;
};

// Two entries can come from this one service, and the expected order puts the app state's clearing
// before the socket's own reset.
class FakeSocket : public SocketService {
public:
    explicit FakeSocket(Journal* journal) : SocketService(nullptr, nullptr, nullptr), journal_(journal) {}
    void clearAppState() override { journal_->entries << QStringLiteral("SocketService.clearAppState"); }
    void reset() override { journal_->entries << QStringLiteral("SocketService.reset"); }

private:
    Journal* journal_;
};

class FakeUploads : public UploadService {
public:
    explicit FakeUploads(Journal* journal) : UploadService(nullptr, nullptr), journal_(journal) {}
    void clearSignedUrls() override { journal_->entries << QStringLiteral("UploadService.clearSignedUrls"); }

private:
    Journal* journal_;
};

// Stands in for the lookup of the current account's id that the remark store takes as a function;
// it answers that there is none.
QCoro::Task<std::optional<QString>> noAccountId()
{
    co_return std::nullopt;
}

class FakeRemarks : public FriendRemarkStore {
public:
    explicit FakeRemarks(Journal* journal) : FriendRemarkStore(nullptr, &noAccountId), journal_(journal) {}
    QCoro::Task<void> clear() override
    {
        journal_->entries << QStringLiteral("FriendRemarkStore.clear");
        co_return;
    }

private:
    Journal* journal_;
};

class FakeWallpapers : public ChatWallpaperCache {
public:
    explicit FakeWallpapers(Journal* journal) : journal_(journal) {}
    QCoro::Task<void> clearOnce() override
    {
        journal_->entries << QStringLiteral("ChatWallpaperCache.clearOnce");
        co_return;
    }

private:
    Journal* journal_;
};

// Twelve entries from ten fakes, since the incoming calls and the socket write two each. Tests
// compare the whole list, so a missing, repeated or swapped call fails them. A new place in the
// roster needs a fake, its registration and an entry here at its position.
const QStringList kRosterOrder = {
    QStringLiteral("TeenModeService.reset"),                // 6
    QStringLiteral("IncomingCallHandler.reset"),            // 7
    QStringLiteral("IncomingCallHandler.reset done"),       // (awaited)
    QStringLiteral("GroupAccessCache.clearAll"),            // 9
    QStringLiteral("AccountFeatureStore.clearAll"),         // 10
    QStringLiteral("DirectConversationCache.clear"),        // 11
    QStringLiteral("NotificationChatOpener.clearPending"),  // 12
    QStringLiteral("SocketService.clearAppState"),          // 13
    QStringLiteral("SocketService.reset"),
    QStringLiteral("ChatWallpaperCache.clearOnce"),   // 14
    QStringLiteral("UploadService.clearSignedUrls"),  // the signed addresses
    QStringLiteral("FriendRemarkStore.clear"),        // 16
};

// A write of the badge that never finishes until released.
Completer<void>& hangingBadgeGate()
{
    // Built on first use and shared by the badge write and the test body, which lets the test
    // release a write whose coroutine it has no handle to.
    static Completer<void> gate;
    return gate;
}

// Ignores the count it is given and suspends until the shared gate completes, so whatever awaits
// the badge hangs with it.
QCoro::Task<void> hangingBadgeWrite(int)
{
    const Completer<void> gate = hangingBadgeGate();
    co_await gate.future();
}

QCoro::Task<int> noUnread()
{
    co_return 0;
}

QCoro::Task<bool> signedInAlways()
{
    co_return true;
}

// Confirmation dialogs that answer as told, once released when held, and
// keep what they were asked.
class ScriptedDialogs : public DialogHooks {
public:
    bool answer = false;
    std::optional<Completer<void>> hold;
    // Requests are added before the wait, so a test can look at a dialog that is still open.
    std::vector<ConfirmDialogRequest> asked;

    // The answer is read only after the gate opens, so it is the value at release that counts, not
    // the one at the time of asking.
    QCoro::Task<bool> confirm(ConfirmDialogRequest request) override
    {
        asked.push_back(request);
        if (hold) {
            const Completer<void> gate = *hold;
            co_await gate.future();
        }
        co_return answer;
    }
    QCoro::Task<void> inform(InfoDialogRequest) override { co_return; }
};

// Holds the router and the journal that the hooks and fakes point to, and offers two levels of
// set-up: the endpoints alone, or with the fakes on top. Tests pick what is registered, because
// the roster only touches places that exist.
class SignOutTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        setRouterHooks(&router);
    }
    void TearDown() override
    {
        // The hooks are global pointers to objects owned by the fixture or by a test's own stack
        // frame. They are taken back here, also after a failed ASSERT, so that the next test
        // cannot reach a destroyed object.
        setRouterHooks(nullptr);
        setDialogHooks(nullptr);
        setSessionServicesReset({});
        WiredAppTest::TearDown();
    }

    // The secure store, the HTTP client and the organization's endpoint, as
    // early in start-up, with the roster installed and nothing of it registered.
    void registerEndpointsOnly()
    {
        // Only the transport part of the wiring options is used. Each task runs to its end before
        // the next starts, and the roster goes in last, ready for resetSessionServices to run it.
        TransportOptions transport = testing::testWiringOptions(kDirectory).transport;
        runTask(registerTransportClients(transport));
        runTask(registerSessionServices(kDirectory));
        setSessionServicesReset(&resetSubsystemSessions);
    }

    // Each fake is registered under the real service's type, the one the roster looks up. Call it
    // after the endpoints or the full wiring, so that the fakes are what the locator then returns.
    void registerFakes()
    {
        auto& locator = ServiceLocator::instance();
        locator.registerSingleton<TeenModeService>(std::make_shared<FakeTeenMode>(&journal));
        locator.registerSingleton<IncomingCallHandler>(std::make_shared<FakeIncomingCalls>(&journal));
        locator.registerSingleton<GroupAccessCache>(std::make_shared<FakeGroupAccess>(&journal));
        locator.registerSingleton<AccountFeatureStore>(std::make_shared<FakeFeatures>(&journal));
        locator.registerSingleton<DirectConversationCache>(std::make_shared<FakeDirectConversations>(&journal));
        locator.registerSingleton<NotificationChatOpener>(std::make_shared<FakeOpener>(&journal));
        locator.registerSingleton<SocketService>(std::make_shared<FakeSocket>(&journal));
        locator.registerSingleton<UploadService>(std::make_shared<FakeUploads>(&journal));
        locator.registerSingleton<ChatWallpaperCache>(std::make_shared<FakeWallpapers>(&journal));
        locator.registerSingleton<FriendRemarkStore>(std::make_shared<FakeRemarks>(&journal));
    }

    // Saves the organization through its store, which also moves the HTTP client's base URL, then
    // fills six session keys. The values only have to be present, since tests check which keys
    // survive.
    void storeSignedInAccount()
    {
        runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(kOrganization, "ACME"));
        for (const char* key : {session_key::kAccessToken, session_key::kRefreshToken, session_key::kDeviceId,
                                session_key::kUserId, session_key::kLoginResponse, session_key::kInstallDeviceId})
            store(key, QStringLiteral("kept ") + QLatin1String(key));
    }

    QString baseUrl() { return ServiceLocator::instance().get<HttpClient>()->baseUrl(); }

    // Expects exactly one navigation, so a test that signs out twice must clear the router's
    // records in between. The stack check shows that the screens open before are gone, not just
    // covered.
    void expectLandedSignedOut()
    {
        EXPECT_FALSE(isSignedIn());
        EXPECT_EQ(router.goes, QStringList{QString::fromLatin1(kSignedOutLocation)});
        EXPECT_EQ(router.goExtras, QList<QVariant>{QVariant(true)}) << "Continue leads to sign-in";
        EXPECT_EQ(router.stack, QStringList{QString::fromLatin1(kSignedOutLocation)});
    }

    testing::RecordingRouter router;
    Journal journal;
};

TEST_F(SignOutTest, TheRosterResetsThePlacesBuiltSoFarInOrderWaitingForEachAwaitedOne)
{
    registerEndpointsOnly();
    registerFakes();
    // The gate has to be in place before the reset starts, because the fake looks for it once, on
    // entry.
    journal.holdCalls = Completer<void>();
    auto running = resetSessionServices();
    ASSERT_TRUE(testing::settled());
    EXPECT_EQ(journal.entries,
              (QStringList{QStringLiteral("TeenModeService.reset"), QStringLiteral("IncomingCallHandler.reset")}))
        << "the next place waits for the incoming calls";
    journal.holdCalls->complete();
    runTask(std::move(running));
    EXPECT_EQ(journal.entries, kRosterOrder);
}

TEST_F(SignOutTest, SignOutWithNothingOfTheRosterRegisteredStillWipesAndLands)
{
    registerEndpointsOnly();
    storeSignedInAccount();
    // Without this check the later comparison with the directory would also pass if the
    // organization had never been applied.
    ASSERT_EQ(baseUrl(), kOrganization);
    setSignedIn(true);
    // Two open screens give the landing something to replace: the stack must end with the
    // signed-out location alone.
    router.stack << QStringLiteral("/chat-detail") << QStringLiteral("/group-chat");
    runTask(signOut());
    EXPECT_TRUE(storage.values.isEmpty()) << storage.values.keys().join(", ").toStdString();
    EXPECT_EQ(baseUrl(), kDirectory) << "the organization is forgotten";
    // A place that is not registered is skipped silently; it is not logged as a failed reset.
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[SessionReset] ")).isEmpty())
        << logs.lines().join("\n").toStdString();
    expectLandedSignedOut();
}

TEST_F(SignOutTest, AFailingPlaceStopsNeitherTheLaterPlacesNorTheWipe)
{
    registerEndpointsOnly();
    registerFakes();
    journal.failFeatures = true;
    storeSignedInAccount();
    setSignedIn(true);
    runTask(signOut());
    EXPECT_EQ(journal.entries, kRosterOrder);
    // The line carries the place's name and the exception's own text, and appears once for the one
    // failure.
    EXPECT_EQ(
        logs.startingWith(QStringLiteral("[SessionReset] AccountFeatureStore reset failed: features refused")).size(),
        1);
    EXPECT_TRUE(storage.values.isEmpty()) << "no token stays behind";
    EXPECT_EQ(baseUrl(), kDirectory);
    expectLandedSignedOut();

    // A wipe that fails is logged; the organization is still cleared and the user still signed out.
    storeSignedInAccount();
    // The first sign-out left one navigation behind; with it still there, the second would make
    // two and fail the landing check.
    router.goes.clear();
    router.goExtras.clear();
    storage.failures[QStringLiteral("deleteAll")] = 1;
    runTask(signOut());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[SessionReset] Local cleanup failed: ")).size(), 1);
    // The wipe failed this time, so the address can only be gone because the organization's own
    // clear ran after or apart from it.
    EXPECT_FALSE(stored(session_key::kApiBaseUrl));
    EXPECT_EQ(baseUrl(), kDirectory);
    expectLandedSignedOut();
}

TEST_F(SignOutTest, AHangingPushCleanupDelaysSignOutByOneSecondOnly)
{
    // The manual clock comes first so that the waits started later run on it and no real second
    // passes.
    useManualClock();
    registerEndpointsOnly();
    auto& locator = ServiceLocator::instance();
    locator.registerSingleton<PushNotificationService>(std::make_shared<PushNotificationService>());
    locator.registerSingleton<AppIconBadge>(
        std::make_shared<AppIconBadge>(&hangingBadgeWrite, &noUnread, &signedInAlways));
    store(session_key::kAccessToken, QStringLiteral("token"));
    auto running = signOut();
    // The task starts running when signOut is called, so the bounded wait already counts from
    // zero. At 999 ms the token must still be there; one more millisecond makes 1000 and the
    // sign-out goes on without the push clean-up.
    clock->advance(std::chrono::milliseconds(999));
    ASSERT_TRUE(testing::settled(1)) << "the bounded wait's collector waits for the badge";
    EXPECT_TRUE(stored(session_key::kAccessToken)) << "still waiting for the push clean-up";
    EXPECT_TRUE(router.goes.isEmpty());
    clock->advance(std::chrono::milliseconds(1));
    runTask(std::move(running));
    EXPECT_FALSE(stored(session_key::kAccessToken));
    EXPECT_EQ(logs.startingWith(QStringLiteral("[SessionReset] Push cleanup could not start: ")).size(), 1);
    expectLandedSignedOut();
    // Lets the abandoned badge write finish while its objects still exist; after that nothing may
    // be left waiting, hence the check without an allowance.
    hangingBadgeGate().complete();
    ASSERT_TRUE(testing::settled());
}

TEST_F(SignOutTest, LogOutAsksFirstAndSignsOutOnlyWhenConfirmedWhileTheScreenIsThere)
{
    registerEndpointsOnly();
    ScriptedDialogs dialogs;
    setDialogHooks(&dialogs);
    store(session_key::kAccessToken, QStringLiteral("token"));
    auto screen = std::make_unique<QObject>();

    runTask(confirmSignOut(screen.get()));
    ASSERT_EQ(dialogs.asked.size(), 1u);
    // This reference holds only until the next request is added, which may move the vector's
    // elements; the later checks use back() instead.
    const ConfirmDialogRequest& asked = dialogs.asked.front();
    EXPECT_EQ(asked.title, QStringLiteral("Log out"));
    EXPECT_EQ(asked.message, QStringLiteral("You'll need to verify your phone number again to sign back in."));
    EXPECT_EQ(asked.confirmLabel, QStringLiteral("Log out"));
    EXPECT_TRUE(asked.destructive);
    EXPECT_FALSE(asked.icon.isNull()) << "the log-out icon";
    EXPECT_TRUE(stored(session_key::kAccessToken)) << "cancelled: nothing happens";
    EXPECT_TRUE(router.goes.isEmpty());

    // The locale is global, so it is changed only for the second dialog, to show that the texts
    // are looked up when asking, and set back to English afterwards.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    dialogs.answer = true;
    runTask(confirmSignOut(screen.get()));
    EXPECT_EQ(dialogs.asked.back().title, QStringLiteral("退出登录"));
    EXPECT_EQ(dialogs.asked.back().message, QStringLiteral("退出后需要重新验证手机号才能登录。"));
    EXPECT_FALSE(stored(session_key::kAccessToken));
    expectLandedSignedOut();
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));

    // The screen went while the dialog was open: nothing more happens.
    store(session_key::kAccessToken, QStringLiteral("token"));
    router.goes.clear();
    // The answer is still true from the step before, so the dialog is confirmed. Destroying the
    // screen before the release makes its absence the only reason for the token to stay.
    dialogs.hold = Completer<void>();
    auto pending = confirmSignOut(screen.get());
    screen.reset();
    dialogs.hold->complete();
    runTask(std::move(pending));
    EXPECT_TRUE(stored(session_key::kAccessToken));
    EXPECT_TRUE(router.goes.isEmpty());
}

TEST_F(SignOutTest, ARefusedRefreshRunsTheRosterAndKeepsTheUserIdTheAnswerAndTheOrganization)
{
    testing::ServerAdmin admin;
    wire(testing::testWiringOptions(admin.urlText()));
    ShellTransportHooks transportHooks;
    setTransportUiHooks(&transportHooks);
    registerFakes();
    journal.failFeatures = true;
    runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(), "demo"));
    const QJsonObject account = admin.createSession();
    const QString token = account.value("accessToken").toString();
    store(session_key::kAccessToken, token);
    // The session is real but this token is not. With the access token expired below, the request
    // is refused, the client tries to refresh, and the server refuses that too, which starts the
    // reset.
    store(session_key::kRefreshToken, QStringLiteral("a refresh token the server never issued"));
    store(session_key::kDeviceId, account.value("deviceId").toString());
    store(session_key::kUserId, account.value("user").toObject().value("id").toString());
    store(session_key::kLoginResponse, QStringLiteral("{}"));
    admin.expireAccessToken(token);
    setSignedIn(true);

    // The caller still gets an error for its own request. The longer limit leaves room for real
    // round trips to the test server.
    EXPECT_ANY_THROW(runTask(ServiceLocator::instance().get<ApiClient>()->getMe(), std::chrono::seconds(20)));
    for (const char* gone : {session_key::kAccessToken, session_key::kRefreshToken, session_key::kDeviceId})
        EXPECT_FALSE(stored(gone)) << gone;
    // Here lies the difference from signing out, which empties the whole store: the account's id,
    // its stored answer and the organization's keys stay.
    for (const char* kept : {session_key::kUserId, session_key::kLoginResponse, session_key::kApiBaseUrl,
                             session_key::kTenantCode, session_key::kDirectoryEnvironment})
        EXPECT_TRUE(stored(kept)) << kept;
    EXPECT_EQ(journal.entries, kRosterOrder) << "the failing place stopped nothing";
    EXPECT_EQ(ServiceLocator::instance().get<HttpClient>()->baseUrl(), admin.urlText());
    EXPECT_FALSE(isSignedIn());
    EXPECT_EQ(router.goes, QStringList{QString::fromLatin1(kSignedOutLocation)});
}

}  // namespace
}  // namespace quillo
