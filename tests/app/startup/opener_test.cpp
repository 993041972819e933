// Opening a chat by id against the reference server's chat world: served
// keys, the pending request of a signed-out user, rows from the first page
// or from the conversation's summary, the wait for the home screen and the
// native channel's absence.
#include "embedding/method_channel.h"
#include "lib/app/notifications/chat_route_args.h"
#include "lib/app/notifications/conversation_wallpaper_memory.h"
#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/base/clock.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QUuid>

namespace quillo {
namespace {

using testing::runTask;
using testing::ServerAdmin;
using testing::waitUntil;

// Keeps what the opener hands over. Each batch call adds one inner list, so a test can check both
// the number of calls and the order of the entries within one.
class RecordingWallpapers : public ConversationWallpaperMemory {
public:
    QList<QList<ConversationWallpaperItem>> batches;
    QList<ConversationWallpaperItem> remembered;

    void applyConversationBatch(const QList<ConversationWallpaperItem>& entries) override { batches << entries; }
    void rememberConversationWallpaper(const ConversationWallpaperItem& entry) override { remembered << entry; }
};

// Wraps the synchronous mapper in the coroutine shape the opener expects. The parameters are taken
// by value so that they live in the coroutine's own frame.
QCoro::Task<GroupConversation> groupRow(ConversationDetailDto detail, QString ownUserId)
{
    co_return groupDetailToConversation(detail, ownUserId, QString());
}

// Wires the app to a test server, signs a fresh account in and builds an opener of its own. The
// opener registered in the service locator is a separate object with its own pending request and
// served keys; both push to the same recording router, so a test must look at the keys of the one
// it used.
class OpenerTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        // Wiring comes before the locator lookups below, which fetch the client, the repository
        // and the store from it.
        wire(testing::testWiringOptions(admin.urlText()));
        // The scope travels as a header with the client's requests, and the server's log is later
        // filtered by it, so requests of other tests on the shared server are not counted.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        setRouterHooks(&router);
        account = admin.createSession(QJsonObject{{"displayName", "Me"}});
        me = account.value("user").toObject().value("id").toString();
        // The opener finds a signed-in user in the store from the start; tests that need the
        // opposite call signOut() themselves.
        signIn();
        opener = std::make_unique<NotificationChatOpener>(ServiceLocator::instance().get<ConversationRepository>(),
                                                          &groupRow, ServiceLocator::instance().get<SecureStore>(),
                                                          wallpapers);
    }
    void TearDown() override
    {
        // The opener goes first because it uses services that belong to the wired app. The router
        // hooks are unset last, since the router is a member that is about to be destroyed.
        opener.reset();
        WiredAppTest::TearDown();
        setRouterHooks(nullptr);
    }

    void signIn()
    {
        // Restores the same account as before, since signOut() empties the local storage but
        // leaves the account on the server. Chats seeded earlier are therefore still the user's
        // own after signing in again.
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kUserId, me);
    }
    void signOut() { storage.values.clear(); }

    // A direct chat of mine with a new user; its id.
    QString seedDirect(const QJsonObject& peer = {{"displayName", "Ada"}}, bool withPeer = true)
    {
        QJsonObject world;
        // The signed-in user is always a member. With withPeer false no other member is added and
        // the peer argument is ignored, which gives the direct chat without a counterpart that the
        // summary rules need.
        QJsonArray members{me};
        if (withPeer) {
            // Users outlive a test on the shared server: each peer is new.
            const QString peerId = QStringLiteral("peer-") + QUuid::createUuid().toString(QUuid::Id128);
            QJsonObject user = peer;
            user.insert("id", peerId);
            world.insert("users", QJsonArray{user});
            members.append(peerId);
        }
        world.insert("conversations",
                     QJsonArray{QJsonObject{{"type", "DIRECT"},
                                            {"members", members},
                                            {"messages", QJsonArray{QJsonObject{{"sender", me}, {"content", "hi"}}}}}});
        return admin.seedChat(world).value("conversations").toArray()[0].toObject().value("id").toString();
    }
    QString seedGroup(const QString& name)
    {
        const QJsonObject world{
            {"conversations",
             QJsonArray{QJsonObject{{"type", "GROUP"},
                                    {"name", name},
                                    {"members", QJsonArray{me}},
                                    {"owner", me},
                                    {"messages", QJsonArray{QJsonObject{{"sender", me}, {"content", "yo"}}}}}}}};
        return admin.seedChat(world).value("conversations").toArray()[0].toObject().value("id").toString();
    }
    // Enough newer chats that what was seeded before falls off the first page.
    void pushOffTheFirstPage()
    {
        // One full page of newer direct chats takes up the whole list answer, so an older chat can
        // then be found through its summary alone.
        for (int i = 0; i < NotificationChatOpener::kListPageSize; ++i)
            seedDirect();
    }

    bool open(const QString& id, std::optional<QString> messageId = std::nullopt)
    {
        // The limit is in real time and generous because the open goes through a real server; it
        // is unrelated to the opener's own ten-second wait for the home screen.
        return runTask(opener->open(id, messageId), std::chrono::seconds(20));
    }
    int listRequests()
    {
        return static_cast<int>(admin.requestsTo(scope, QStringLiteral("/api/conversations")).size());
    }
    int summaryRequests(const QString& id)
    {
        return static_cast<int>(
            admin.requestsTo(scope, QStringLiteral("/api/conversations/%1/summary").arg(id)).size());
    }
    // Reads the most recent push, so a push must have happened: the tests check the result of
    // open() or the number of pushes first.
    DirectChatRouteArgs lastDirectArgs() const { return router.pushExtras.last().value<DirectChatRouteArgs>(); }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    testing::RecordingRouter router;
    std::shared_ptr<RecordingWallpapers> wallpapers = std::make_shared<RecordingWallpapers>();
    std::unique_ptr<NotificationChatOpener> opener;
    QJsonObject account;
    QString me;
};

TEST_F(OpenerTest, ADirectRowOfTheFirstPageOpensItsChatOnceAndADuplicateAsksNothing)
{
    // One direct chat and one group fill the first page, so the route arguments should carry one
    // row of each kind, and the wallpaper batch should hold two entries.
    const QString id = seedDirect();
    const QString group = seedGroup(QStringLiteral("Team"));
    ASSERT_TRUE(open(id, QStringLiteral("m1")));
    ASSERT_EQ(router.pushes, QStringList{QStringLiteral("/chat-detail")});
    const DirectChatRouteArgs args = lastDirectArgs();
    EXPECT_EQ(args.conversation->id, id);
    EXPECT_EQ(args.conversation->peer->displayName, QStringLiteral("Ada"));
    EXPECT_EQ(args.directRows.size(), 1);
    EXPECT_EQ(args.groupRows.size(), 1);
    ASSERT_TRUE(args.onChanged) << "a chat may always tell its opener";
    // Called to show that the callback works on its own, with nothing from the test behind it.
    args.onChanged();
    EXPECT_FALSE(args.onTogglePin);
    EXPECT_FALSE(args.prefetchedConversation.has_value());
    const QJsonObject list = admin.requestsTo(scope, QStringLiteral("/api/conversations"))[0].toObject();
    EXPECT_EQ(list.value("query").toObject().value("limit").toString(), QStringLiteral("50"));
    EXPECT_EQ(list.value("headers").toObject().value("lang").toString(), QStringLiteral("en"));
    ASSERT_EQ(wallpapers->batches.size(), 1);
    ASSERT_EQ(wallpapers->batches[0].size(), 2);
    EXPECT_EQ(wallpapers->batches[0][0].conversationId, id) << "direct rows first, then groups";
    EXPECT_EQ(wallpapers->batches[0][1].conversationId, group);
    // A served key is the conversation id, a colon and the message id, here ending in \":m1\".
    EXPECT_EQ(opener->openedRequestKeys(), QStringList{id + QStringLiteral(":m1")});

    // Leaves the chat before asking again. With the chat still on screen the second push would be
    // skipped for that reason, and the served key would not be tested.
    router.stack = QStringList{QStringLiteral("/chats")};
    EXPECT_TRUE(open(id, QStringLiteral("m1")));
    EXPECT_EQ(listRequests(), 1) << "a served key asks the server nothing";
    EXPECT_EQ(router.pushes.size(), 1);
}

TEST_F(OpenerTest, TheChatOnScreenIsNotPushedAgainWhileAnotherOneOpensOverIt)
{
    const QString id = seedDirect();
    const QString other = seedDirect(QJsonObject{{"displayName", "Grace"}});
    // Without a message id there is no key to remember, so what stops the second open below is the
    // chat on screen and not a served request.
    ASSERT_TRUE(open(id));
    ASSERT_EQ(router.currentLocation(), QStringLiteral("/chat-detail"));
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(open(id));
    // Measured on a real clock: if a chat route did not count as being over the home screen, this
    // call would wait for ten seconds before giving up.
    EXPECT_LT(clock.elapsed(), 2000) << "a chat on screen stands over the home screen";
    EXPECT_EQ(router.pushes.size(), 1);
    EXPECT_EQ(listRequests(), 1);
    EXPECT_TRUE(opener->openedRequestKeys().isEmpty()) << "requests without a message id have no key";

    // The route is the same for both chats, so the check has to compare conversations and not just
    // locations.
    EXPECT_TRUE(open(other));
    ASSERT_EQ(router.pushes.size(), 2);
    EXPECT_EQ(lastDirectArgs().conversation->id, other);
}

TEST_F(OpenerTest, AGroupRowOpensTheGroupChat)
{
    const QString group = seedGroup(QStringLiteral("Team"));
    ASSERT_TRUE(open(group, QStringLiteral("m9")));
    // The kind of the row selects both the route and the type of its arguments: a group goes to
    // its own screen with GroupChatRouteArgs.
    ASSERT_EQ(router.pushes, QStringList{QStringLiteral("/group-chat")});
    const GroupChatRouteArgs args = router.pushExtras.last().value<GroupChatRouteArgs>();
    EXPECT_EQ(args.group->id, group);
    EXPECT_EQ(args.groupRows.size(), 1);
}

TEST_F(OpenerTest, WhileSignedOutTheNewestRequestWaitsForTheNextSignIn)
{
    const QString first = seedDirect();
    const QString second = seedDirect(QJsonObject{{"displayName", "Grace"}});
    signOut();
    // Both calls answer false because nothing opens. The opener has room for one pending request,
    // so the second replaces the first, its message id included.
    EXPECT_FALSE(open(first, QStringLiteral("a")));
    EXPECT_FALSE(open(second, QStringLiteral("b")));
    EXPECT_EQ(opener->pendingConversationId(), second);
    EXPECT_EQ(opener->pendingMessageId(), QStringLiteral("b"));
    // The session is checked before the server is asked. Seeding the chats does not show up here,
    // because the log is read for this test's scope.
    EXPECT_TRUE(admin.requests(scope).isEmpty());
    EXPECT_TRUE(router.pushes.isEmpty());

    signIn();
    // Serving the pending request also empties the slot, which is why the second openPending()
    // further down pushes nothing.
    runTask(opener->openPending(), std::chrono::seconds(20));
    EXPECT_EQ(opener->pendingConversationId(), std::nullopt);
    ASSERT_EQ(router.pushes.size(), 1);
    EXPECT_EQ(lastDirectArgs().conversation->id, second);
    EXPECT_EQ(lastDirectArgs().conversation->peer->displayName, QStringLiteral("Grace"));

    runTask(opener->openPending());
    EXPECT_EQ(router.pushes.size(), 1) << "nothing is pending any more";
}

TEST_F(OpenerTest, APendingRequestIsServedThroughTheLocatorAfterSignIn)
{
    const QString id = seedDirect();
    signOut();
    // The free function below finds its opener through the locator, so the request has to be left
    // with this one; the fixture's own opener would stay out of it.
    const auto registered = ServiceLocator::instance().get<NotificationChatOpener>();
    EXPECT_FALSE(runTask(registered->open(id, QStringLiteral("n1"))));
    signIn();
    runTask(openPendingChatIfRegistered());
    // The push is waited for, not expected as soon as the task above returns.
    EXPECT_TRUE(waitUntil([&] { return router.pushes.size() == 1; }, std::chrono::seconds(15)));
}

TEST_F(OpenerTest, AConversationBeyondTheFirstPageOpensFromItsSummary)
{
    // The spaces around the name are deliberate: the row built from the summary must show it
    // trimmed, as \"Linus\".
    const QString id = seedDirect(QJsonObject{{"displayName", "  Linus  "}, {"avatarUrl", "https://cdn.test/l.png"}});
    pushOffTheFirstPage();
    ASSERT_TRUE(open(id));
    EXPECT_EQ(summaryRequests(id), 1);
    ASSERT_EQ(router.pushes, QStringList{QStringLiteral("/chat-detail")});
    const DirectChatRouteArgs args = lastDirectArgs();
    EXPECT_EQ(args.conversation->id, id);
    EXPECT_EQ(args.conversation->peer->displayName, QStringLiteral("Linus"));
    EXPECT_FALSE(args.conversation->peer->deleted);
    EXPECT_EQ(args.conversation->unreadCount, 0);
    EXPECT_TRUE(args.conversation->lastMessages.isEmpty());
    // The rows passed along are still those of the first page. The opened chat is not added to
    // them, or the size would be one more than the page.
    EXPECT_EQ(args.directRows.size(), NotificationChatOpener::kListPageSize);
}

TEST_F(OpenerTest, SummaryPeersThatAreDeletedOrMissingShowAsTheRulesSay)
{
    const QString deleted =
        seedDirect(QJsonObject{{"displayName", "Gone"}, {"avatarUrl", "https://cdn.test/g.png"}, {"deleted", true}});
    // Both chats are seeded before the page is filled, so a single push off the first page covers
    // the two of them.
    const QString alone = seedDirect({}, false);
    pushOffTheFirstPage();

    ASSERT_TRUE(open(deleted));
    DirectChatRouteArgs args = lastDirectArgs();
    // A deleted peer keeps its own id but loses the name and picture, although both were seeded.
    // The last check shows that the fallback to the conversation's id is not used for it.
    EXPECT_TRUE(args.conversation->peer->deleted);
    EXPECT_TRUE(args.conversation->peer->displayName.isEmpty());
    EXPECT_TRUE(args.conversation->peer->avatarUrl.isEmpty());
    EXPECT_NE(args.conversation->peer->id, deleted);

    // The placeholder name follows the locale at the time of opening, so the same chat is opened
    // once in each language.
    for (const char* language : {"en", "zh"}) {
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QString::fromLatin1(language)));
        // The chat opened in the previous pass would still be on screen and would not be pushed
        // again. No message id is given, so no served key interferes either.
        router.stack = QStringList{QStringLiteral("/chats")};
        ASSERT_TRUE(open(alone)) << language;
        args = lastDirectArgs();
        EXPECT_EQ(args.conversation->peer->id, alone) << "without another member the peer is the conversation";
        EXPECT_EQ(args.conversation->peer->displayName, QString::fromLatin1(language) == QLatin1String("zh")
                                                            ? QStringLiteral("未知联系人")
                                                            : QStringLiteral("Unknown"));
    }
}

TEST_F(OpenerTest, AGroupBeyondTheFirstPageOpensFromItsSummary)
{
    const QString group = seedGroup(QStringLiteral("Old friends"));
    pushOffTheFirstPage();
    ASSERT_TRUE(open(group));
    // The group is missing from the list, and a single summary request is enough to learn that it
    // is a group and needs the group route.
    EXPECT_EQ(summaryRequests(group), 1);
    ASSERT_EQ(router.pushes, QStringList{QStringLiteral("/group-chat")});
    const GroupChatRouteArgs args = router.pushExtras.last().value<GroupChatRouteArgs>();
    EXPECT_EQ(args.group->id, group);
    EXPECT_EQ(args.group->name, QStringLiteral("Old friends"));
}

TEST_F(OpenerTest, WithoutTheHomeScreenWithinTenSecondsNothingIsOpened)
{
    const auto clock = std::make_shared<ManualClock>();
    // Replaces the fixture's opener with one on a hand-driven clock, so the ten seconds pass
    // without real waiting.
    opener = std::make_unique<NotificationChatOpener>(ServiceLocator::instance().get<ConversationRepository>(),
                                                      &groupRow, ServiceLocator::instance().get<SecureStore>(),
                                                      wallpapers, clock.get());
    const QString id = seedDirect();
    // This location does not count as the home screen, so the open stays in its waiting loop.
    router.stack = QStringList{QStringLiteral("/")};
    auto opening = opener->open(id, QStringLiteral("late"));
    // The wait begins somewhat after the call, so the clock may not move until the first timer is
    // set; an earlier advance would not count towards the ten seconds.
    ASSERT_TRUE(waitUntil([&] { return clock->pendingCount() == 1; }));
    // The message id differs from the one being opened, so the mark is held per conversation and
    // not per request key.
    auto duplicate = opener->open(id, QStringLiteral("other"));
    EXPECT_TRUE(runTask(std::move(duplicate))) << "the conversation being opened answers true at once";
    // 9800 ms leaves a check outstanding, and the next 200 ms complete the 10000 ms at which the
    // opener gives up with false.
    clock->advance(std::chrono::milliseconds(9800));
    testing::drainEvents();
    EXPECT_EQ(clock->pendingCount(), 1) << "still checking every 200 ms";
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_FALSE(runTask(std::move(opening)));
    // The list is asked for only after the home screen is there, so a request that gives up costs
    // the server nothing.
    EXPECT_EQ(listRequests(), 0);
    EXPECT_EQ(opener->pendingConversationId(), std::nullopt) << "the request is not kept";
    EXPECT_TRUE(opener->openedRequestKeys().isEmpty());

    // The home screen comes up while a request waits.
    auto waiting = opener->open(id, QStringLiteral("late"));
    // The same id and message id as the failed request wait again, so giving up removed the mark
    // and left no served key behind.
    ASSERT_TRUE(waitUntil([&] { return clock->pendingCount() == 1; }));
    // Another tab counts as the home screen too. The next check, 200 ms later, sees it and the
    // chat opens.
    router.stack = QStringList{QStringLiteral("/contacts")};
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(runTask(std::move(waiting), std::chrono::seconds(20)));
    EXPECT_EQ(router.pushes, QStringList{QStringLiteral("/chat-detail")});
}

TEST_F(OpenerTest, ConversationsOpenedSideBySideKeepTheirOwnMarks)
{
    const auto clock = std::make_shared<ManualClock>();
    opener = std::make_unique<NotificationChatOpener>(ServiceLocator::instance().get<ConversationRepository>(),
                                                      &groupRow, ServiceLocator::instance().get<SecureStore>(),
                                                      wallpapers, clock.get());
    const QString first = seedDirect();
    const QString second = seedDirect(QJsonObject{{"displayName", "Grace"}});
    router.stack = QStringList{QStringLiteral("/")};
    // The first open waits from 0 to 10 s and the second from 5 to 15 s, so the first ends while
    // the second is still waiting.
    auto openingFirst = opener->open(first);
    ASSERT_TRUE(waitUntil([&] { return clock->pendingCount() == 1; }));
    clock->advance(std::chrono::seconds(5));
    auto openingSecond = opener->open(second);
    ASSERT_TRUE(waitUntil([&] { return clock->pendingCount() == 2; }));
    clock->advance(std::chrono::seconds(5));
    EXPECT_FALSE(runTask(std::move(openingFirst))) << "the first one gave up waiting";

    // The first one's end leaves the second one's mark.
    const int waiting = clock->pendingCount();
    // The second conversation is still marked, so this call answers true at once and sets no
    // timer. Had the end of the first one cleared a shared mark, a second wait would start here
    // and the count would rise.
    EXPECT_TRUE(runTask(opener->open(second)));
    EXPECT_EQ(clock->pendingCount(), waiting) << "no second open of the same conversation";
    // Five more seconds bring the clock to 15 s, which is ten after the second open began.
    clock->advance(std::chrono::seconds(5));
    EXPECT_FALSE(runTask(std::move(openingSecond)));
    EXPECT_TRUE(router.pushes.isEmpty());
}

TEST_F(OpenerTest, AFailedOpenReturnsFalseAndTheNextRequestTriesAgain)
{
    // The id is not on the first page, so the opener falls back to the summary, which fails for a
    // conversation the server does not know.
    EXPECT_FALSE(open(QStringLiteral("no-such-conversation"), QStringLiteral("x")));
    EXPECT_EQ(summaryRequests(QStringLiteral("no-such-conversation")), 1);
    EXPECT_TRUE(router.pushes.isEmpty());
    EXPECT_FALSE(open(QStringLiteral("no-such-conversation"), QStringLiteral("x")));
    // The same key was asked for twice and reached the server both times: a key counts as served
    // only after a successful open.
    EXPECT_EQ(summaryRequests(QStringLiteral("no-such-conversation")), 2);
}

TEST_F(OpenerTest, ClearingForgetsTheServedKeysAndThePendingRequest)
{
    const QString id = seedDirect();
    ASSERT_TRUE(open(id, QStringLiteral("k")));
    signOut();
    // Fills the pending slot next to the served key, so the clearing has both to forget. Being
    // signed out, it sends no list request.
    EXPECT_FALSE(open(id, QStringLiteral("other")));
    opener->clearPending();
    EXPECT_TRUE(opener->openedRequestKeys().isEmpty());
    EXPECT_EQ(opener->pendingConversationId(), std::nullopt);
    signIn();
    router.stack = QStringList{QStringLiteral("/chats")};
    ASSERT_TRUE(open(id, QStringLiteral("k")));
    // One request from the first open and one from the last. The key that was served before is no
    // longer known, so it goes to the server again.
    EXPECT_EQ(listRequests(), 2);
}

TEST_F(OpenerTest, ServedKeysKeepTheNewest200)
{
    const QString id = seedDirect();
    // The keys run from 0 to 200, which is 201 in total. Adding the last one drops the oldest, so
    // the list then begins with 1 and ends with 200.
    for (int i = 0; i < 201; ++i) {
        // Without this reset the chat would still be on screen after the first pass, and the later
        // requests would not go through a full open.
        router.stack = QStringList{QStringLiteral("/chats")};
        ASSERT_TRUE(open(id, QString::number(i)));
    }
    EXPECT_EQ(opener->openedRequestKeys().size(), 200);
    EXPECT_EQ(opener->openedRequestKeys().first(), id + QStringLiteral(":1"));
    EXPECT_EQ(opener->openedRequestKeys().last(), id + QStringLiteral(":200"));
}

TEST_F(OpenerTest, TheNativePendingChatIsSilentWithoutANativeSideAndOpensWhatOneGives)
{
    // No handler is set on the channel yet, so this call must end quietly without a push.
    runTask(consumeNativePendingChat());
    EXPECT_TRUE(router.pushes.isEmpty());

    const QString id = seedDirect();
    // Plays the native side within the test: the handler set here answers the question that
    // consumeNativePendingChat() sends over the channel.
    embedding::MethodChannel incoming(QStringLiteral("com.vesk.chat/incoming"));
    QVariant answer = QVariantMap{{"conversationId", id}, {"messageId", "native-1"}};
    // The answer is captured by reference, so assigning a new value below changes what the next
    // call receives without setting the handler again.
    incoming.setMethodCallHandler([&answer](const embedding::MethodCall& call, embedding::MethodResult result) {
        if (call.method == QLatin1String("consumePendingChat"))
            result.success(answer);
        else
            result.notImplemented();
    });
    runTask(consumeNativePendingChat(), std::chrono::seconds(20));
    ASSERT_EQ(router.pushes.size(), 1);
    // The native request is served by the registered opener, so the key has to be looked up there
    // and not in the fixture's.
    const auto registered = ServiceLocator::instance().get<NotificationChatOpener>();
    EXPECT_EQ(registered->openedRequestKeys(), QStringList{id + QStringLiteral(":native-1")});

    router.stack = QStringList{QStringLiteral("/chats")};
    answer = QVariant(42);
    runTask(consumeNativePendingChat());
    EXPECT_EQ(router.pushes.size(), 1) << "an answer of another kind opens nothing";
    // A plain string is accepted as a conversation id without a message. It therefore forms no
    // key, and the chat opens although it was served before as native-1.
    answer = QVariant(id);
    runTask(consumeNativePendingChat(), std::chrono::seconds(20));
    EXPECT_EQ(router.pushes.size(), 2);
    // The handler refers to a local variable, so it is removed before that variable goes out of
    // scope.
    incoming.setMethodCallHandler({});
}

}  // namespace
}  // namespace quillo
