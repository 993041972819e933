// The root state against the reference server with a real socket: nothing
// before consent, the start-up once, and the reactions to connectivity, the
// lifecycle, language changes and the IP-blocked notice.
#include "lib/app/badge/app_icon_badge.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/router_redirect.h"
#include "lib/app/startup/root_app_state.h"
#include "lib/app/startup/shell_transport_hooks.h"
#include "lib/settings/wallpapers/tenant_chat_background_store.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonDocument>
#include <QUuid>

namespace quillo {
namespace {

using testing::drainEvents;
using testing::runTask;
using testing::ServerAdmin;
using testing::settled;
using testing::waitUntil;
using enum ConnectionKind;

// Runs a RootAppState against a reference server and a live socket, while lifecycle, connectivity,
// calls, dialogs and router are scripted or recording objects. SetUp wires the app and then puts a
// server-made session into the store; it neither gives consent nor creates the root state, so a
// test chooses that order itself. Tests push a change through a scripted source and read the
// effect from the server's request list, the recorded socket states or the recording hooks.
// Expected effects are polled for with waitUntil; where asynchronous work could still bring an
// unwanted one, settled() lets it run out before the check.
class RootStateTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        wire(testing::testWiringOptions(admin.urlText()));
        // Marks this test's requests with its own fresh scope, so that requestsTo() and
        // admin.requests(scope) count nothing from other tests on the same server.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        setTransportUiHooks(&transportHooks);
        setRouterHooks(&router);
        setDialogHooks(&dialogs);
        // The session is stored only after wire(), so the wiring's organization restore ran on a
        // store without these keys. Storing it signs nobody in: isSignedIn() turns true only when
        // the start-up has found the tokens.
        account = admin.createSession();
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, account.value("user").toObject().value("id").toString());
    }

    // The root state goes first, so it starts nothing new during the teardown. Held dialogs are
    // released next, because a sign-out waiting for one is a running detached task and the base
    // class would wait its full five seconds for it. The router and dialog hooks are cleared only
    // after that wait, since finishing tasks may still call them.
    void TearDown() override
    {
        state.reset();
        dialogs.releaseAll();
        WiredAppTest::TearDown();
        setRouterHooks(nullptr);
        setDialogHooks(nullptr);
    }

    void createState() { state = std::make_unique<RootAppState>(lifecycle, connectivity); }

    // Consent given, the start-up done and the socket connected.
    void startConnected()
    {
        // Consent comes before the root state here, so creating the state is what begins the
        // start-up.
        privacyConsentNotifier().setValue(true);
        createState();
        // No detached task left means the start-up's own work is over, so a test that calls this
        // begins from a quiet app.
        ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(20)));
        ASSERT_TRUE(isSignedIn());
        socket = ServiceLocator::instance().get<SocketService>();
        runTask(socket->connect(account.value("accessToken").toString(), admin.urlText()), std::chrono::seconds(20));
        ASSERT_TRUE(socket->isConnected());
        // Recording starts after the first connect, so the list holds only what later reactions
        // cause.
        socket->listen(&SocketService::connectionStateStream, &context,
                       [this](SocketConnectionState s) { states << s; });
    }

    int requestsTo(const QString& path) { return static_cast<int>(admin.requestsTo(scope, path).size()); }
    // Being connected proves nothing by itself, as a socket that was never touched is connected
    // too; the recorded disconnect shows that it dropped in between. The list must therefore hold
    // no older disconnect when this is called.
    bool reconnected()
    {
        return waitUntil([&] { return states.contains(SocketConnectionState::disconnected) && socket->isConnected(); },
                         std::chrono::seconds(15));
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    QJsonObject account;
    ShellTransportHooks transportHooks;
    testing::RecordingRouter router;
    testing::RecordingDialogs dialogs;
    ScriptedLifecycleSource lifecycle;
    ScriptedConnectivity connectivity;
    // Built by createState() and droppable early by a test. It is declared after the two sources
    // it is constructed from, so it is destroyed before them.
    std::unique_ptr<RootAppState> state;
    std::shared_ptr<SocketService> socket;
    QObject context;
    QList<SocketConnectionState> states;
};

TEST_F(RootStateTest, BeforeConsentNothingTalksToAServerAndAgreeingStartsOnce)
{
    // The wiring's organization restore has read the endpoint keys; nothing may follow it.
    storage.calls.clear();
    createState();
    // The next four lines fire triggers that other tests here show causing requests or reconnects
    // once consent is given: a pause and resume, a network report and a language change.
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    connectivity.report({Wifi});
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(state->started());
    EXPECT_FALSE(connectivity.started());
    EXPECT_TRUE(admin.requests(scope).isEmpty());
    EXPECT_TRUE(storage.calls.isEmpty()) << "not even the stored token is read";
    EXPECT_FALSE(authResolvedNotifier().value());

    privacyConsentNotifier().setValue(true);
    // Checked with no event loop turn in between, so the consent notifier has to start the root
    // state directly from setValue.
    EXPECT_TRUE(state->started());
    EXPECT_TRUE(connectivity.started());
    ASSERT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/api/me")) == 1; }, std::chrono::seconds(15)));
    EXPECT_TRUE(
        waitUntil([&] { return requestsTo(QStringLiteral("/api/conversations")) == 1; }, std::chrono::seconds(15)))
        << "the badge sync asks for the unread total";
    EXPECT_TRUE(isSignedIn());
    EXPECT_EQ(ServiceLocator::instance().get<SocketService>()->appState(), SocketAppState::foreground);

    // Asks for the start-up twice more, once by withdrawing and giving consent again and once by a
    // direct call. The count of /api/me has to stay at 1 after both.
    privacyConsentNotifier().setValue(false);
    privacyConsentNotifier().setValue(true);
    state->startAfterConsent();
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(QStringLiteral("/api/me")), 1) << "the start-up runs once";
    // The silent counterpart of AFailedHandshakeIsLoggedAndTheStartUpGoesOn: with a server that
    // answers, the handshake leaves no failure line.
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[App] encryption handshake failed")).isEmpty());
}

TEST_F(RootStateTest, TheBadgeLoaderAsksForAPageOfOneInEnglish)
{
    privacyConsentNotifier().setValue(true);
    createState();
    ASSERT_TRUE(
        waitUntil([&] { return requestsTo(QStringLiteral("/api/conversations")) == 1; }, std::chrono::seconds(15)));
    // The wait above ended at a count of exactly one, so index 0 exists and is the badge's
    // request.
    const QJsonObject request = admin.requestsTo(scope, QStringLiteral("/api/conversations"))[0].toObject();
    EXPECT_EQ(request.value("query").toObject().value("limit").toString(), QStringLiteral("1"));
    // The language comes from the notifier, which SetUp set to "en" before the wiring.
    EXPECT_EQ(request.value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
}

TEST_F(RootStateTest, NetworkChangesResetAndReconnectOnlyWhenResumedAndIdle)
{
    startConnected();
    struct Case {
        const char* name;
        QList<ConnectionKind> report;
        AppLifecycleState lifecycleState;
        bool inCall;
        bool incomingShown;
        bool reconnects;
    };
    // The first four rows each break one condition for a reconnect: a usable network, a resumed
    // app, no active call, no incoming call on screen. The last two meet them all, the final one
    // with two kinds in a single report.
    const Case cases[] = {
        {"no network", {None}, AppLifecycleState::Resumed, false, false, false},
        {"paused", {Wifi}, AppLifecycleState::Paused, false, false, false},
        {"in a call", {Wifi}, AppLifecycleState::Resumed, true, false, false},
        {"incoming call shown", {Mobile}, AppLifecycleState::Resumed, false, true, false},
        {"resumed and idle", {Wifi}, AppLifecycleState::Resumed, false, false, true},
        {"back on ethernet", {Ethernet, Vpn}, AppLifecycleState::Resumed, false, false, true},
    };
    for (const Case& c : cases) {
        // Rows share one root state, so the source is moved only when the row needs another state.
        // Going from "paused" to "in a call" is a real resume with reactions of its own.
        if (lifecycle.state() != c.lifecycleState)
            lifecycle.setState(c.lifecycleState);
        calls.callActive = c.inCall;
        calls.incomingShown = c.incomingShown;
        // The work of that lifecycle change must end before the states are cleared; otherwise its
        // socket changes could be taken for a reaction to the network report.
        ASSERT_TRUE(settled()) << c.name;
        states.clear();
        connectivity.report(c.report);
        if (c.reconnects) {
            EXPECT_TRUE(reconnected()) << c.name;
        } else {
            ASSERT_TRUE(settled()) << c.name;
            // Both checks are needed: an empty list shows that the socket was not reset and
            // connected again, and isConnected() that it is still up.
            EXPECT_TRUE(states.isEmpty()) << c.name;
            EXPECT_TRUE(socket->isConnected()) << c.name;
        }
    }
}

TEST_F(RootStateTest, ResumeReconnectsADroppedSocketAndPausingGoesToTheBackground)
{
    startConnected();
    // The start-up has already loaded the badge, so the resume is measured against this count: if
    // it is 1 here, 2 is expected below.
    const int badgeLoads = requestsTo(QStringLiteral("/api/conversations"));
    lifecycle.setState(AppLifecycleState::Paused);
    EXPECT_EQ(socket->appState(), SocketAppState::background);
    // Drops the connection by hand to give the resume something to repair. The states are cleared
    // right after, so the disconnect from this reset does not count against the Inactive step.
    socket->reset();
    states.clear();
    lifecycle.setState(AppLifecycleState::Inactive);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(states.isEmpty()) << "inactive changes nothing";

    lifecycle.setState(AppLifecycleState::Resumed);
    EXPECT_EQ(socket->appState(), SocketAppState::foreground);
    // Exactly one, although the app has passed through Paused and Inactive as well: only the
    // resume asks for a waiting call to be presented.
    EXPECT_EQ(calls.presentRequests, 1);
    EXPECT_TRUE(waitUntil([&] { return socket->isConnected(); }, std::chrono::seconds(15)));
    EXPECT_TRUE(waitUntil([&] { return requestsTo(QStringLiteral("/api/conversations")) == badgeLoads + 1; },
                          std::chrono::seconds(15)))
        << "every resume syncs the badge";

    states.clear();
    // The source is already Resumed; setting it again runs the resume reactions with the socket
    // up, the opposite case to the one above.
    lifecycle.setState(AppLifecycleState::Resumed);
    ASSERT_TRUE(settled());
    EXPECT_FALSE(states.contains(SocketConnectionState::disconnected)) << "a connected socket is kept on resume";
}

// The services that live for the process follow the root state's lifecycle
// through appLifecycle(): each change, and the last state once the root state
// is gone; following a source takes its state at once.
TEST_F(RootStateTest, TheProcessLifecycleFollowsTheRootStatesSourceWhileItLives)
{
    QList<AppLifecycleState> seen;
    QObject listener;
    // The listener is attached before the root state exists, so it would also catch a change made
    // by taking over the source. It is declared after the list and so destroyed first, which ends
    // the connection to the process-wide object while the list is still valid.
    QObject::connect(&appLifecycle(), &AppLifecycleSource::stateChanged, &listener,
                     [&](AppLifecycleState changed) { seen << changed; });
    createState();
    EXPECT_EQ(appLifecycle().state(), AppLifecycleState::Resumed);
    lifecycle.setState(AppLifecycleState::Inactive);
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Paused);
    EXPECT_EQ(appLifecycle().state(), AppLifecycleState::Paused);
    EXPECT_EQ(seen, (QList<AppLifecycleState>{AppLifecycleState::Inactive, AppLifecycleState::Paused}))
        << "a repeated state is no change";

    // Destroying the root state ends the following, so the source's change on the next line has no
    // way into appLifecycle().
    state.reset();
    lifecycle.setState(AppLifecycleState::Resumed);
    EXPECT_EQ(appLifecycle().state(), AppLifecycleState::Paused) << "the last state stays, later ones do not reach it";
    EXPECT_EQ(seen.size(), 2);

    ScriptedLifecycleSource other;
    other.setState(AppLifecycleState::Hidden);
    appLifecycle().follow(&other);
    EXPECT_EQ(appLifecycle().state(), AppLifecycleState::Hidden) << "at once";
    // The argument names the source to let go. The one followed now is the other, so this call has
    // no effect and the next change still arrives. It matters when an old owner lets go after a
    // new one has taken over.
    appLifecycle().stopFollowing(&lifecycle);
    other.setState(AppLifecycleState::Resumed);
    EXPECT_EQ(appLifecycle().state(), AppLifecycleState::Resumed) << "stopping another source changes nothing";
    // Needed before the local source goes out of scope, because appLifecycle() outlives this test.
    appLifecycle().stopFollowing(&other);
    EXPECT_EQ(seen.last(), AppLifecycleState::Resumed);
}

TEST_F(RootStateTest, ALanguageChangeReconnectsOnlyASignedInConnectedSocket)
{
    startConnected();
    // Changes the flag only; the socket stays connected, so being signed out is the one condition
    // that fails.
    setSignedIn(false);
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    ASSERT_TRUE(settled());
    EXPECT_TRUE(states.isEmpty()) << "signed out: the socket is left alone";

    setSignedIn(true);
    // SetUp began with "en", so both this step and the one to "zh" differ from the language before
    // them. The empty list checked above is also what lets reconnected() trust the disconnect it
    // finds.
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
    EXPECT_TRUE(reconnected());
}

TEST_F(RootStateTest, TwoIpBlockedNoticesShowOneDialogAndSignOutOnce)
{
    startConnected();
    // Dialogs stay open until releaseAll(), which freezes the first sign-out halfway while further
    // notices arrive.
    dialogs.hold = true;
    emit socket->ipBlockedStream();
    emit socket->ipBlockedStream();
    ASSERT_TRUE(waitUntil([&] { return dialogs.titles.size() == 1; }));
    // The first two notices came back to back, before the dialog was up; this one comes while it
    // is showing. Neither moment may start a second run.
    emit socket->ipBlockedStream();
    // The count must be exactly 1: the held sign-out accounts for it, and a second run would make
    // it 2 and let this wait time out.
    ASSERT_TRUE(settled(1)) << "only the first sign-out runs, waiting for its dialog";
    EXPECT_EQ(dialogs.titles, QStringList{QStringLiteral("Access denied")});
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Your network address has been blocked. You will be signed out.")});
    EXPECT_EQ(dialogs.dismissible, QList<bool>{false});
    EXPECT_TRUE(isSignedIn()) << "sign-out waits for the dialog";

    router.stack << QStringLiteral("/chat-detail");
    dialogs.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !isSignedIn(); }));
    // The signed-in flag is only part of the sign-out. The checks below also cover the store, the
    // route and the socket, so the whole task has to end first.
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(10)));
    EXPECT_TRUE(storage.values.isEmpty()) << "the secure store is wiped";
    EXPECT_EQ(router.goes, QStringList{QString::fromLatin1(kSignedOutLocation)});
    EXPECT_EQ(router.goExtras, QList<QVariant>{QVariant(true)});
    EXPECT_FALSE(socket->isConnected());
    // No value at all, rather than background: the reset socket has forgotten which state the app
    // is in.
    EXPECT_EQ(socket->appState(), std::nullopt);

    // The next notice is a new run.
    dialogs.hold = false;
    // The user is signed out by now, yet a second dialog is expected, so what holds back repeats
    // is the run in progress and not the signed-in flag.
    emit socket->ipBlockedStream();
    EXPECT_TRUE(waitUntil([&] { return dialogs.titles.size() == 2; }));
}

TEST_F(RootStateTest, AFailedHandshakeIsLoggedAndTheStartUpGoesOn)
{
    // Set after the wiring and before consent, so the start-up's requests go to a local port where
    // no server is expected to answer.
    ServiceLocator::instance().get<HttpClient>()->setBaseUrl(QStringLiteral("http://127.0.0.1:1"));
    privacyConsentNotifier().setValue(true);
    createState();
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(30)));
    EXPECT_EQ(logs.startingWith(QStringLiteral("[App] encryption handshake failed: ")).size(), 1);
    // The stored session is enough to be signed in while the server cannot be reached. Only an
    // answer such as the 403 in AForbiddenAnswerWithoutAMessageSignsOutThroughTheShell ends it.
    EXPECT_TRUE(isSignedIn()) << "the session check does not wait for the handshake";
}

TEST_F(RootStateTest, ThePostConsentStartUpServesAChatRequestKeptFromBeforeSignIn)
{
    const QString me = account.value("user").toObject().value("id").toString();
    // A new id per run, so the seeded user cannot clash with one from an earlier run on the same
    // server.
    const QString peer = QStringLiteral("peer-") + QUuid::createUuid().toString(QUuid::Id128);
    const QJsonObject world{
        {"users", QJsonArray{QJsonObject{{"id", peer}, {"displayName", "Ada"}}}},
        {"conversations",
         QJsonArray{QJsonObject{{"type", "DIRECT"},
                                {"members", QJsonArray{me, peer}},
                                {"messages", QJsonArray{QJsonObject{{"sender", me}, {"content", "hi"}}}}}}}};
    const QString id = admin.seedChat(world).value("conversations").toArray()[0].toObject().value("id").toString();
    // The tokens are set aside and the store emptied, which makes the opener meet an app without a
    // session: open() returns false and keeps the conversation id as pending.
    const auto tokens = storage.values;
    storage.values.clear();
    const auto opener = ServiceLocator::instance().get<NotificationChatOpener>();
    EXPECT_FALSE(runTask(opener->open(id, QStringLiteral("pushed-1"))));
    ASSERT_EQ(opener->pendingConversationId(), id);

    // The tokens have to be back before consent, because the start-up reads them and serves the
    // kept request only once there is a session.
    storage.values = tokens;
    privacyConsentNotifier().setValue(true);
    createState();
    ASSERT_TRUE(waitUntil([&] { return router.pushes.size() == 1; }, std::chrono::seconds(15)));
    EXPECT_EQ(router.pushes[0], QStringLiteral("/chat-detail"));
    // The key joins conversation and push, so an id of "c1" would give "c1:pushed-1". It proves
    // that the start-up served the original request, not a new one.
    EXPECT_EQ(opener->openedRequestKeys(), QStringList{id + QStringLiteral(":pushed-1")});
}

// True when an entry of the account feature cache is stored. It looks for the prefix anywhere in a
// key, so the test need not know what else the key contains.
bool hasFeatureCache(const testing::MemoryPreferences& preferences)
{
    for (const QString& key : preferences.entries.keys()) {
        if (key.contains(QLatin1String(AccountFeatureStore::kCacheKeyPrefix)))
            return true;
    }
    return false;
}

TEST_F(RootStateTest, SigningOutForgetsTheAccountsStateAndSigningInReloadsIt)
{
    const QString features = QStringLiteral("/api/me/features");
    privacyConsentNotifier().setValue(true);
    createState();
    ASSERT_TRUE(waitUntil([&] { return requestsTo(features) == 1; }, std::chrono::seconds(15)))
        << "the signed-in account's flags are loaded";
    // The request being counted does not mean that the answer has been saved; without this wait
    // the sign-out could come before there is a cache to remove.
    ASSERT_TRUE(waitUntil([&] { return hasFeatureCache(*preferences); }, std::chrono::seconds(15)));
    const auto store = ServiceLocator::instance().get<AccountFeatureStore>();
    EXPECT_TRUE(store->features().has_value());

    const auto cache = ServiceLocator::instance().get<DirectConversationCache>();
    UserSummary::Fields peer;
    peer.id = QStringLiteral("peer-in-cache");
    DirectConversation::Fields row;
    row.id = QStringLiteral("c-in-cache");
    row.peer = UserSummary(peer);
    // Put in by hand, so that the sign-out has a conversation to forget without any chat traffic.
    cache->put(DirectConversation(row));
    ASSERT_TRUE(cache->byConversationId(QStringLiteral("c-in-cache")));

    setSignedIn(false);
    // The preference entry goes away asynchronously and is waited for; the flags and the
    // conversation are then checked directly.
    ASSERT_TRUE(waitUntil([&] { return !hasFeatureCache(*preferences); }, std::chrono::seconds(15)));
    EXPECT_FALSE(store->features().has_value());
    EXPECT_FALSE(cache->byConversationId(QStringLiteral("c-in-cache")));
    lifecycle.setState(AppLifecycleState::Resumed);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(features), 1) << "signed out, a resume refreshes no flags";

    setSignedIn(true);
    EXPECT_TRUE(waitUntil([&] { return requestsTo(features) == 2; }, std::chrono::seconds(15)));
    EXPECT_TRUE(waitUntil([&] { return hasFeatureCache(*preferences); }, std::chrono::seconds(15)));
    // The source has been Resumed since before the sign-in. The repeat still reaches the root
    // state, while listeners of appLifecycle() are told of changes only.
    lifecycle.setState(AppLifecycleState::Resumed);
    EXPECT_TRUE(waitUntil([&] { return requestsTo(features) == 3; }, std::chrono::seconds(15)))
        << "signed in, every resume refreshes the flags";
}

TEST_F(RootStateTest, TheOrganizationBackgroundStartsWithTheAccountRefreshesOnResumeAndStopsAtSignOut)
{
    const QString tenant = QStringLiteral("/api/tenants/me");
    // Registered before consent, since the start-up already fetches the organization.
    admin.respond(scope, "GET", tenant, 200,
                  QJsonObject{{QStringLiteral("chatBackgroundUrl"), QStringLiteral("/api/files/org-bg")}}, -1);
    privacyConsentNotifier().setValue(true);
    createState();
    const auto background = ServiceLocator::instance().get<TenantChatBackgroundStore>();
    ASSERT_TRUE(waitUntil([&] { return background->chatBackgroundUrl() == QStringLiteral("/api/files/org-bg"); },
                          std::chrono::seconds(15)));
    EXPECT_TRUE(background->isActive());
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(tenant), 1);

    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    EXPECT_TRUE(waitUntil([&] { return requestsTo(tenant) == 2; }, std::chrono::seconds(15)))
        << "a return to the foreground refreshes it";
    // Lets the second answer arrive before the sign-out, so that a late one cannot blur the checks
    // that follow.
    ASSERT_TRUE(settled());

    setSignedIn(false);
    // Checked without waiting: the store has to stop and drop its URL within setSignedIn(false)
    // itself.
    EXPECT_FALSE(background->isActive());
    EXPECT_EQ(background->chatBackgroundUrl(), std::nullopt);
    lifecycle.setState(AppLifecycleState::Paused);
    lifecycle.setState(AppLifecycleState::Resumed);
    ASSERT_TRUE(settled());
    EXPECT_EQ(requestsTo(tenant), 2) << "signed out, nothing is fetched";

    setSignedIn(true);
    EXPECT_TRUE(waitUntil([&] { return background->isActive() && requestsTo(tenant) == 3; }, std::chrono::seconds(15)));
    // The count rises when the server sees the request, which is before the app has applied the
    // answer; the URL is therefore read only after settling.
    ASSERT_TRUE(settled());
    EXPECT_EQ(background->chatBackgroundUrl(), QStringLiteral("/api/files/org-bg"));
}

// A forbidden answer without a message ends the session: the pipeline keeps
// that rule (the server may rely on it) and the shell carries it out.
TEST_F(RootStateTest, AForbiddenAnswerWithoutAMessageSignsOutThroughTheShell)
{
    // The body carries a code but no message, which is the condition for ending the session.
    admin.respond(scope, "GET", "/api/me", 403, QJsonObject{{"code", "FORBIDDEN"}});
    socket = ServiceLocator::instance().get<SocketService>();
    // Connects by hand before the start-up, so that there is a live connection for the sign-out to
    // close; otherwise the last check would prove little.
    runTask(socket->connect(account.value("accessToken").toString(), admin.urlText()), std::chrono::seconds(20));
    privacyConsentNotifier().setValue(true);
    createState();
    // Not being signed in is also the state before the start-up, so the flag alone would pass at
    // once. Together with the resolved flag it shows that the session was checked and rejected.
    ASSERT_TRUE(waitUntil([&] { return authResolvedNotifier().value() && !isSignedIn(); }, std::chrono::seconds(15)));
    ASSERT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(15)));
    EXPECT_EQ(router.goes, QStringList{QString::fromLatin1(kSignedOutLocation)});
    EXPECT_FALSE(stored(session_key::kAccessToken));
    EXPECT_FALSE(stored(session_key::kRefreshToken));
    EXPECT_FALSE(socket->isConnected()) << "the session services were reset";
}

}  // namespace
}  // namespace quillo
