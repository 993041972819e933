/*
 * Builds complete chat clients by hand, and the fixture that runs two of them against one
 * reference server. A client gets a session from the server and seeds its secure storage, then
 * stacks the HTTP, encryption, socket and repository objects on top; view models are made from the
 * finished parts on request. The fixture's clients share its manual clock and its scope, which
 * labels their HTTP traffic so that requests can be counted or held. Teardown drains background
 * tasks before and after the clients go.
 */
#include "tests/chat/chat_clients.h"

#include "lib/base/detached_task.h"
#include "lib/transport/encryption/encryption_keyring.h"
#include "lib/transport/http/create_http_client.h"
#include "lib/transport/http/token_refresher.h"
#include "lib/transport/http/transport_ui_hooks.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/run_task.h"

#include <QJsonArray>

namespace quillo::testing {

namespace {

class FixedBaseUrl : public ApiBaseUrlSource {
public:
    explicit FixedBaseUrl(QString url) : url_(std::move(url)) {}
    QCoro::Task<QString> apiBaseUrl() override { co_return url_; }

private:
    QString url_;
};

QCoro::Task<void> writeNothing(int)
{
    co_return;
}

// The counter comes in as a shared pointer by value, so the coroutine keeps it alive. The total is
// fixed at 0; tests look at the number of loads.
QCoro::Task<int> countedTotal(std::shared_ptr<int> loads)
{
    ++*loads;
    co_return 0;
}

QCoro::Task<bool> signedIn()
{
    co_return true;
}

QCoro::Task<std::optional<QString>> accountOf(std::shared_ptr<SecureStore> store)
{
    auto reading = store->read(QStringLiteral("userId"));
    co_return co_await std::move(reading);
}

}  // namespace

QCoro::Task<QVariantMap> MemoryPreferenceStorage::readAll()
{
    QVariantMap snapshot = entries;
    co_return snapshot;
}

QCoro::Task<bool> MemoryPreferenceStorage::write(QString key, QVariant value)
{
    entries.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemoryPreferenceStorage::remove(QString key)
{
    entries.remove(key);
    co_return true;
}

// The order follows the dependencies: sessions need the handshake client, http needs sessions, api
// and socket need http, and the repositories need those. A step moved up would pass on a shared
// pointer that is still null.
ChatClient::ChatClient(ServerAdmin& admin, const QString& scope, const QString& id, Clock* timers)
    : userId(id), clock(timers)
{
    const QJsonObject session = admin.createSession(QJsonObject{{QStringLiteral("userId"), userId}});
    // The store sits on the same messenger as this storage, so the session is put in place before
    // the objects that use the store are built. A field missing from the answer becomes an empty
    // string.
    for (const char* key : {"accessToken", "refreshToken", "deviceId"})
        storage.values.insert(QLatin1String(key), session.value(QLatin1String(key)).toString());
    storage.values.insert(QStringLiteral("userId"), userId);

    // The handshake has a client of its own because http is created from sessions, so sessions
    // cannot in turn be built on http.
    handshakeClient = std::make_shared<HttpClient>();
    handshakeClient->addInterceptor(std::make_shared<LanguageInterceptor>());
    handshakeClient->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    sessions =
        std::make_shared<EncryptionSessionManager>(parseEncKeyring(QString::fromUtf8(test_deployment::kEncKeyring)),
                                                   test_deployment::encryptionProtocol(), handshakeClient);
    HttpClientSetup setup;
    setup.baseUrl = admin.urlText();
    setup.uiLanguage = [] { return QStringLiteral("en"); };
    http = createHttpClient(sessions, store, setup);
    http->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    api = std::make_shared<HttpApiClient>(http);
    socket = std::make_shared<SocketService>(tokenRefresherOf(*http), store, sessions);
    chat = std::make_shared<ChatRepository>(socket, api, store, std::make_shared<FixedBaseUrl>(admin.urlText()));
    conversations = std::make_shared<ConversationRepository>(api);
    preferences = std::make_shared<AppPreferences>(preferenceStorage, QVariantMap());
    const std::shared_ptr<SecureStore> account = store;
    remarks = std::make_shared<FriendRemarkStore>(preferences, [account] { return accountOf(account); });
    cache = std::make_shared<DirectConversationCache>(conversations, chat, remarks);
    friends = std::make_shared<FriendsRepository>(api, remarks, http);
    blocks = std::make_shared<BlockRepository>(api);
    search = std::make_shared<MessageSearchRepository>(api);
    const std::shared_ptr<int> loads = badgeLoads;
    badge = std::make_shared<AppIconBadge>(
        &writeNothing, [loads] { return countedTotal(loads); }, &signedIn);
}

ChatClient::~ChatClient()
{
    // Runs while the members still exist. Others may hold the socket through a shared pointer, so
    // releasing the member alone would not be sure to end it.
    socket->reset();
}

std::shared_ptr<ChatDetailViewModel> ChatClient::newDirectChat()
{
    ChatDetailServices services;
    services.chatRepository = chat;
    services.appIconBadge = badge;
    // The pointer is copied here, so a test that wants its own jobs sets uploads before it asks
    // for a chat. A later assignment does not reach a view model already made.
    services.attachmentUpload = uploads;
    services.clock = clock;
    services.directConversationCache = cache;
    services.friendRemarkStore = remarks;
    services.friendsRepository = friends;
    services.blockRepository = blocks;
    services.messageSearch = search;
    return std::make_shared<ChatDetailViewModel>(services);
}

std::shared_ptr<GroupChatViewModel> ChatClient::newGroupChat(GroupConversation group)
{
    ChatSessionServices services;
    services.chatRepository = chat;
    services.appIconBadge = badge;
    services.attachmentUpload = uploads;
    services.messageSearch = search;
    services.clock = clock;
    return std::make_shared<GroupChatViewModel>(std::move(group), services);
}

UserSummary ChatClient::asPeer(const QString& displayName) const
{
    UserSummary::Fields f;
    f.id = userId;
    f.displayName = displayName;
    return UserSummary(std::move(f));
}

int ChatClient::socketEvents(RealtimeServer& realtime, const QString& event) const
{
    return static_cast<int>(realtime.events(userId, event).size());
}

void TwoClientChatTest::SetUp()
{
    ASSERT_FALSE(admin.url().isEmpty()) << "the reference server is not running";
    setTransportUiHooks(&hooks);
    const QStringList ids = world.addUsers({QStringLiteral("Alice"), QStringLiteral("Bob")});
    aliceId = ids.value(0);
    bobId = ids.value(1);
    alice = std::make_unique<ChatClient>(admin, scope, aliceId, &clock);
    bob = std::make_unique<ChatClient>(admin, scope, bobId, &clock);
}

// Tasks finish first, while their clients exist, then the clients go. Dialogs and held resets are
// released before the second wait, since a task waiting on one could keep it from ending. The
// hooks are unset last because the pointer refers to a member of this fixture.
void TwoClientChatTest::TearDown()
{
    settle();
    alice.reset();
    bob.reset();
    hooks.closeDialogs();
    hooks.releaseResets();
    EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(15)));
    setTransportUiHooks(nullptr);
}

void TwoClientChatTest::settle()
{
    EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(15)));
}

QString TwoClientChatTest::addDirectConversation(const QJsonArray& messages)
{
    return world
        .addConversation(QJsonObject{{QStringLiteral("type"), QStringLiteral("DIRECT")},
                                     {QStringLiteral("members"), QJsonArray{aliceId, bobId}},
                                     {QStringLiteral("messages"), messages}})
        .id;
}

QString TwoClientChatTest::messagesPath(const QString& conversationId) const
{
    return QStringLiteral("/api/conversations/") + conversationId + QStringLiteral("/messages");
}

// Counts the requests of both clients, as they share the scope.
int TwoClientChatTest::requestCount(const QString& method, const QString& path)
{
    int count = 0;
    for (const QJsonValue& entry : admin.requestsTo(scope, path)) {
        if (entry.toObject().value(QStringLiteral("method")).toString() == method)
            ++count;
    }
    return count;
}

void TwoClientChatTest::hold(const QString& method, const QString& path, int ms, std::optional<int> status,
                             const QJsonValue& body)
{
    QJsonObject rule{
        {QStringLiteral("method"), method}, {QStringLiteral("path"), path}, {QStringLiteral("delayMs"), ms}};
    // Without a status the rule only delays and body is ignored. With one, 0 ms and status 500
    // make an immediate error answer.
    if (status)
        rule.insert(QStringLiteral("respond"),
                    QJsonObject{{QStringLiteral("status"), *status}, {QStringLiteral("body"), body}});
    admin.addRule(scope, rule);
}

QJsonObject says(const QString& sender, const QString& content)
{
    return QJsonObject{{QStringLiteral("sender"), sender}, {QStringLiteral("content"), content}};
}

}  // namespace quillo::testing
