// The conversation repository and the direct-conversation cache against the
// reference server's chat world.
#include "lib/base/completer.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"
#include "lib/transport/repositories/conversation_repository.h"
#include "lib/transport/repositories/current_user_source.h"
#include "lib/transport/repositories/direct_conversation_cache.h"
#include "lib/transport/repositories/repository_errors.h"
#include "tests/support/run_task.h"
#include "tests/transport/repositories/chat_world.h"

#include <QJsonArray>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Builds the JSON chat description that the tests hand to world.addConversation. The name key is
// added just when a name was given, so a direct chat's spec has no name at all instead of an empty
// one.
QJsonObject conversationSpec(const char* type, const QStringList& members, const QJsonArray& messages = {},
                             const QString& name = {})
{
    QJsonObject spec{{QStringLiteral("type"), QString::fromLatin1(type)},
                     {QStringLiteral("members"), QJsonArray::fromStringList(members)},
                     {QStringLiteral("messages"), messages}};
    if (!name.isEmpty())
        spec.insert(QStringLiteral("name"), name);
    return spec;
}

// The default name "Peer" differs from the names given to the world's users. A test can therefore
// tell whether a resolved conversation shows the caller's peer or the one from the server's
// answer.
UserSummary peerNamed(const QString& id, const QString& name = QStringLiteral("Peer"))
{
    UserSummary::Fields f;
    f.id = id;
    f.displayName = name;
    return UserSummary(f);
}

class ConversationRepositoryTest : public ChatWorldTest {
protected:
    // The base SetUp runs first because api and store come from the base fixture. Each test gets a
    // new, empty cache, and that cache shares the repository the tests call directly.
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        repository = std::make_shared<ConversationRepository>(api);
        cache = std::make_unique<DirectConversationCache>(repository, std::make_shared<StoredCurrentUser>(store));
    }

    // Counts the requests made to the route that opens a direct chat. Comparing it before and
    // after a call tells a cache hit (unchanged) from a server trip (one more).
    int opens() { return countOf(QStringLiteral("/api/conversations/direct")); }

    std::shared_ptr<ConversationRepository> repository;
    std::unique_ptr<DirectConversationCache> cache;
};

TEST_F(ConversationRepositoryTest, ListSplitsDirectAndGroupRowsInTheAnswersOrder)
{
    const QStringList others = world.addUsers({QStringLiteral("Ann"), QStringLiteral("Bob")});
    // Each of the three chats gets one message from somebody other than the current user. That
    // makes the expected unread total 1 + 1 + 1 = 3.
    const auto first = world.addConversation(
        conversationSpec("DIRECT", {me, others[0]}, {textMessage(others[0], QStringLiteral("1"))}));
    const auto group = world.addConversation(conversationSpec(
        "GROUP", {others[1], me, others[0]}, {textMessage(others[1], QStringLiteral("2"))}, QStringLiteral("Team")));
    const auto second = world.addConversation(
        conversationSpec("DIRECT", {me, others[1]}, {textMessage(others[1], QStringLiteral("3"))}));

    // A limit of 20 is well above the three rows, so the page has no next cursor. The sizes are
    // asserted before indexing, because reading past the end of a list would crash the run instead
    // of failing the test.
    const ConversationListPage page = runTask(repository->listConversations(20));
    ASSERT_EQ(page.directConversations.size(), 2);
    ASSERT_EQ(page.groupConversations.size(), 1);
    // The direct chat added last comes first. The group was added between the two direct chats,
    // and moving it to its own list leaves their relative order as the server sent it.
    EXPECT_EQ(page.directConversations[0]->id, second.id);
    EXPECT_EQ(page.directConversations[1]->id, first.id);
    EXPECT_EQ(page.directConversations[1]->peer->id, others[0]);
    EXPECT_EQ(page.groupConversations[0]->id, group.id);
    EXPECT_EQ(page.groupConversations[0]->name, QStringLiteral("Team"));
    EXPECT_EQ(page.totalUnread, 3);
    EXPECT_EQ(page.nextCursor, std::nullopt);

    // One row out of three leaves more to fetch, so this page does carry a cursor.
    const ConversationListPage firstOnly = runTask(repository->listConversations(1));
    EXPECT_EQ(firstOnly.nextCursor, QStringLiteral("1"));
    // Two list requests have been made by now and last() picks the one with limit 1. Its query
    // holds nothing but the limit, which shows that omitted arguments are left out and not sent
    // empty, while the language header falls back to "en".
    const QJsonObject request = admin.requestsTo(scope, QStringLiteral("/api/conversations")).last().toObject();
    EXPECT_EQ(request.value(QStringLiteral("search")).toString(), QStringLiteral("?limit=1"));
    EXPECT_EQ(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("en"));
}

TEST_F(ConversationRepositoryTest, TypeInAnyCaseMakesAGroupAndAMissingTypeADirectChat)
{
    // The rows alternate between group and direct so that a split that lost the order would show.
    // They carry no unread counts, and the total of 0 checked below shows that a missing count
    // adds nothing.
    const QJsonArray items{
        QJsonObject{{QStringLiteral("id"), QStringLiteral("g1")}, {QStringLiteral("type"), QStringLiteral("group")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("d1")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("g2")}, {QStringLiteral("type"), QStringLiteral("GROUP")}},
        QJsonObject{{QStringLiteral("id"), QStringLiteral("d2")}, {QStringLiteral("type"), QStringLiteral("DIRECT")}}};
    admin.respond(scope, "GET", "/api/conversations", 200,
                  QJsonObject{{QStringLiteral("items"), items}, {QStringLiteral("nextCursor"), QStringLiteral("n")}});
    // The arguments are limit, cursor, filter, type and language. The query is compared as one
    // string, so the order of its parameters matters too: cursor, limit, type, filter. The
    // language travels in the lang header and not in the query.
    const ConversationListPage page = runTask(repository->listConversations(
        4, QStringLiteral("c"), QStringLiteral("unread"), QStringLiteral("ALL"), QStringLiteral("zh-CN")));
    QStringList groups, directs;
    for (const auto& g : page.groupConversations)
        groups << g->id;
    for (const auto& d : page.directConversations)
        directs << d->id;
    EXPECT_EQ(groups, (QStringList{QStringLiteral("g1"), QStringLiteral("g2")}));
    EXPECT_EQ(directs, (QStringList{QStringLiteral("d1"), QStringLiteral("d2")}));
    EXPECT_EQ(page.totalUnread, 0);
    const QJsonObject request = admin.requestsTo(scope, QStringLiteral("/api/conversations")).last().toObject();
    EXPECT_EQ(request.value(QStringLiteral("search")).toString(),
              QStringLiteral("?cursor=c&limit=4&type=ALL&filter=unread"));
    EXPECT_EQ(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("zh-CN"));
}

TEST_F(ConversationRepositoryTest, DeletingAnOwnedGroupWithMembersAsksForAHandOver)
{
    const QStringList others = world.addUsers({QStringLiteral("Ann")});
    // The member listed first acts as the group's owner: {me, Ann} is a group the current user
    // owns, {Ann, me} one they merely joined. Swapping the two names changes the expected outcome.
    const auto owned = world.addConversation(conversationSpec("GROUP", {me, others[0]}, {}, QStringLiteral("Mine")));
    EXPECT_THROW(runTask(repository->deleteConversation(owned.id)), OwnerMustTransferError);

    // The same delete call has three successful outcomes: a joined group is left, an owned group
    // without other members is dissolved, and a direct chat is cleared. The hand-over is demanded
    // just when an owner would leave others behind.
    const auto joined = world.addConversation(conversationSpec("GROUP", {others[0], me}, {}, QStringLiteral("Theirs")));
    EXPECT_EQ(runTask(repository->deleteConversation(joined.id)), DeleteConversationOutcome::Left);
    const auto alone = world.addConversation(conversationSpec("GROUP", {me}, {}, QStringLiteral("Alone")));
    EXPECT_EQ(runTask(repository->deleteConversation(alone.id)), DeleteConversationOutcome::Dissolved);
    const auto direct = world.addConversation(conversationSpec("DIRECT", {me, others[0]}));
    EXPECT_EQ(runTask(repository->deleteConversation(direct.id)), DeleteConversationOutcome::Cleared);
}

TEST_F(ConversationRepositoryTest, OtherConflictsAndFailuresPassThroughUnchanged)
{
    // The body is a QJsonValue, not an object, because one case answers with an array.
    struct Case {
        const char* name;
        int status;
        QJsonValue body;
    };
    // The hand-over error needs status 409 together with a body object whose code is
    // OWNER_MUST_TRANSFER. Each case breaks one of these conditions: another code, the right
    // object wrapped in an array, or the right object under status 403.
    const QJsonObject transfer{{QStringLiteral("code"), QStringLiteral("OWNER_MUST_TRANSFER")}};
    for (const Case& c :
         {Case{"another code", 409, QJsonObject{{QStringLiteral("code"), QStringLiteral("GROUP_LOCKED")}}},
          Case{"no body object", 409, QJsonArray{transfer}}, Case{"the code under another status", 403, transfer}}) {
        SCOPED_TRACE(c.name);
        admin.respond(scope, "DELETE", "/api/conversations/c1", c.status, c.body);
        // A try block is used because EXPECT_THROW would not give access to the status code.
        // ADD_FAILURE records the problem without leaving the test, so the remaining cases still
        // run.
        try {
            runTask(repository->deleteConversation(QStringLiteral("c1")));
            ADD_FAILURE() << "the delete succeeded";
        } catch (const HttpError& error) {
            EXPECT_EQ(error.statusCode(), c.status);
        }
    }
}

TEST_F(ConversationRepositoryTest, PinMuteAndTheirUndoAgainstTheServer)
{
    const QStringList others = world.addUsers({QStringLiteral("Ann")});
    const auto chat = world.addConversation(conversationSpec("DIRECT", {me, others[0]}));
    // Starting five seconds in the past leaves room for small differences between the test's clock
    // and the pin time in the answer.
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-5);
    const auto pinned = runTask(repository->pin(chat.id));
    ASSERT_TRUE(pinned);
    EXPECT_GE(*pinned, before);
    EXPECT_EQ(runTask(repository->unpin(chat.id)), std::nullopt);

    const auto hour = runTask(repository->mute(MuteDuration::OneHour, chat.id));
    ASSERT_TRUE(hour);
    // The reference time lies five seconds back, so an exact hour measures about 3605 seconds plus
    // the time the calls took. The tolerance of 30 absorbs both.
    EXPECT_NEAR(static_cast<double>(before.secsTo(*hour)), 3600.0, 30.0);
    // An endless mute is a real date in the year 9999, not a missing one. A missing mutedUntil
    // means the chat is not muted, as the unmute below returns.
    const auto endless = runTask(repository->mute(MuteDuration::Forever, chat.id));
    ASSERT_TRUE(endless);
    EXPECT_EQ(endless->date().year(), 9999);
    EXPECT_EQ(runTask(repository->unmute(chat.id)).mutedUntil, std::nullopt);
    // Both the one-hour and the endless mute were sent to this path, so first() is needed to pick
    // the one-hour request.
    const QJsonObject muteRequest =
        admin.requestsTo(scope, QStringLiteral("/api/conversations/") + chat.id + QStringLiteral("/mute"))
            .first()
            .toObject();
    EXPECT_EQ(muteRequest.value(QStringLiteral("body")).toObject(),
              (QJsonObject{{QStringLiteral("duration"), QStringLiteral("ONE_HOUR")}}));

    const ConversationDetailDto summary = runTask(repository->fetchSummary(chat.id));
    EXPECT_EQ(summary.id, chat.id);
    EXPECT_EQ(summary.members.size(), 2);
    EXPECT_EQ(runTask(repository->getConversation(chat.id)).mutedUntil, std::nullopt);
}

TEST_F(ConversationRepositoryTest, ConcurrentOpensForOnePeerShareOneRequest)
{
    const QString peer = world.addUsers({QStringLiteral("Ann")}).value(0);
    // The three calls are made before any of them is awaited. The count of one in flight right
    // after them shows that a call starts its request at once, and that later calls for the same
    // peer join it.
    auto first = cache->openWithPeer(peerNamed(peer));
    auto second = cache->openWithPeer(peerNamed(peer));
    auto third = cache->openWithPeer(peerNamed(peer));
    EXPECT_EQ(cache->requestsInFlight(), 1);
    // Each task is moved into runTask, so it can be awaited once. All three must yield an equal
    // conversation, and since they shared a request the server has still seen a single open.
    const auto a = runTask(std::move(first));
    const auto b = runTask(std::move(second));
    const auto c = runTask(std::move(third));
    EXPECT_EQ(opens(), 1);
    ASSERT_FALSE(a.conversation->id.isEmpty());
    EXPECT_EQ(a.conversation, b.conversation);
    EXPECT_EQ(a.conversation, c.conversation);
    // The detail is present because this result came from a server answer. The cached open further
    // down returns the same conversation without one, so callers must be ready for either.
    EXPECT_TRUE(a.detail.has_value());
    EXPECT_EQ(a.conversation->peer->id, peer);
    EXPECT_EQ(a.conversation->peer->displayName, QStringLiteral("Ann")) << "the peer comes from the detail's members";
    EXPECT_EQ(cache->requestsInFlight(), 0);

    // Answered from the cache, without a request and without a detail.
    EXPECT_EQ(cache->byPeer(peer), a.conversation);
    // One open makes the conversation findable under both keys, the peer's id and the
    // conversation's own id.
    EXPECT_EQ(cache->byConversationId(a.conversation->id), a.conversation);
    const auto cached = runTask(cache->openWithPeer(peerNamed(peer)));
    EXPECT_EQ(cached.conversation, a.conversation);
    EXPECT_FALSE(cached.detail.has_value());
    EXPECT_EQ(opens(), 1);

    // After clear() the peer is unknown again, so the next open costs a second request.
    cache->clear();
    EXPECT_EQ(cache->byPeer(peer), std::nullopt);
    const auto again = runTask(cache->openWithPeer(peerNamed(peer)));
    EXPECT_EQ(opens(), 2);
    EXPECT_EQ(again.conversation->id, a.conversation->id) << "the server keeps one chat per pair";
}

TEST_F(ConversationRepositoryTest, AnEmptyPeerIdIsAnArgumentErrorBeforeAnyRequest)
{
    // Both the call and the awaiting of its task sit inside the try block, so the error is caught
    // whichever of the two raises it.
    try {
        runTask(cache->openWithPeer(peerNamed(QString())));
        FAIL() << "the open succeeded";
    } catch (const ArgumentError& error) {
        EXPECT_EQ(error.name(), QStringLiteral("peer.id"));
        EXPECT_EQ(error.invalidValue(), QString());
    }
    EXPECT_EQ(opens(), 0);
    // Lookups are more lenient than opening: an empty or absent peer id simply finds nothing,
    // where openWithPeer reports an error.
    EXPECT_EQ(cache->byPeer(QString()), std::nullopt);
    EXPECT_EQ(cache->byPeer(std::nullopt), std::nullopt);
}

TEST_F(ConversationRepositoryTest, AFailedOpenReachesEveryCallerAndLeavesNothingBehind)
{
    const QString peer = world.addUsers({QStringLiteral("Ann")}).value(0);
    // The rule holds the answer back for 200 ms and then returns status 500. It covers the first
    // request alone: the last open of this test goes to the same route and succeeds.
    admin.addRule(scope,
                  QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                              {QStringLiteral("path"), QStringLiteral("/api/conversations/direct")},
                              {QStringLiteral("delayMs"), 200},
                              {QStringLiteral("respond"),
                               QJsonObject{{QStringLiteral("status"), 500}, {QStringLiteral("body"), QJsonObject{}}}}});
    auto first = cache->openWithPeer(peerNamed(peer));
    auto second = cache->openWithPeer(peerNamed(peer));
    // Both callers joined one request, so its single failure has to be delivered twice.
    EXPECT_THROW(runTask(std::move(first)), HttpError);
    EXPECT_THROW(runTask(std::move(second)), HttpError);
    EXPECT_EQ(opens(), 1);
    // The failed request must leave the in-flight table. If it stayed, the next open would join
    // the old failure and not send a request of its own, and the count would not reach 2.
    EXPECT_EQ(cache->requestsInFlight(), 0);
    EXPECT_EQ(cache->byPeer(peer), std::nullopt);
    EXPECT_NO_THROW(runTask(cache->openWithPeer(peerNamed(peer))));
    EXPECT_EQ(opens(), 2);
}

// Sign-out clears the cache while a chat is being opened: the late answer
// still reaches its caller, but the next account never finds it cached.
TEST_F(ConversationRepositoryTest, AnOpenThatOutlivesAClearLeavesNothingInTheEmptiedCache)
{
    const QString peer = world.addUsers({QStringLiteral("Ann")}).value(0);
    // This rule has a delay but no response, so the server gives its normal answer 300 ms late.
    // That keeps the open unfinished while the cache is cleared.
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("POST")},
                                     {QStringLiteral("path"), QStringLiteral("/api/conversations/direct")},
                                     {QStringLiteral("delayMs"), 300}});
    auto late = cache->openWithPeer(peerNamed(peer));
    cache->clear();
    // clear() forgets requests under way as well as stored conversations. An open made after it
    // therefore does not join one begun before it.
    EXPECT_EQ(cache->requestsInFlight(), 0);
    const auto resolved = runTask(std::move(late));
    EXPECT_FALSE(resolved.conversation->id.isEmpty());
    // Both indexes are checked, since a late answer stored under either key would bring the old
    // conversation back.
    EXPECT_EQ(cache->byPeer(peer), std::nullopt);
    EXPECT_EQ(cache->byConversationId(resolved.conversation->id), std::nullopt);
    runTask(cache->openWithPeer(peerNamed(peer)));
    EXPECT_EQ(opens(), 2);
}

TEST_F(ConversationRepositoryTest, PutAndForPeerKeepOnlyConversationsWithAnId)
{
    // These fields have a peer but no id. put() drops such a conversation, so byPeer still finds
    // nothing for p1.
    DirectConversation::Fields unsaved;
    unsaved.peer = peerNamed(QStringLiteral("p1"));
    cache->put(DirectConversation(unsaved));
    EXPECT_EQ(cache->byPeer(QStringLiteral("p1")), std::nullopt);

    // With nothing cached, forPeer returns an unsaved conversation built from the caller's peer:
    // empty id, no unread messages and no flags set.
    const DirectConversation fresh = cache->forPeer(peerNamed(QStringLiteral("p1"), QStringLiteral("Pat")));
    EXPECT_TRUE(fresh->id.isEmpty());
    EXPECT_EQ(fresh->peer->displayName, QStringLiteral("Pat"));
    EXPECT_EQ(fresh->unreadCount, 0);
    EXPECT_FALSE(fresh->pinned || fresh->muted || fresh->blocked);
    EXPECT_EQ(cache->byPeer(QStringLiteral("p1")), std::nullopt) << "forPeer stores nothing";

    DirectConversation::Fields older;
    older.id = QStringLiteral("c-old");
    older.peer = peerNamed(QStringLiteral("p1"));
    cache->put(DirectConversation(older));
    // Copying the fields keeps the same peer under a different conversation id. The later put wins
    // the lookup by peer, so both byPeer and forPeer now give c-new.
    DirectConversation::Fields newer = older;
    newer.id = QStringLiteral("c-new");
    cache->put(DirectConversation(newer));
    EXPECT_EQ(cache->byPeer(QStringLiteral("p1"))->fields().id, QStringLiteral("c-new"));
    EXPECT_EQ(cache->forPeer(peerNamed(QStringLiteral("p1")))->id, QStringLiteral("c-new"));
    // Replacing the peer's entry does not remove the older conversation from the index by
    // conversation id.
    EXPECT_TRUE(cache->byConversationId(QStringLiteral("c-old")).has_value());
}

// The parts of a wallpaper controller the load step reads and changes.
class FakeWallpaperController : public WallpaperLoadTarget {
public:
    bool disposed = false;
    QString conversationId;
    // Stands for the current binding. A load that finds a different value when its answer arrives
    // belongs to an earlier binding and must not apply, even if the conversation id is the same.
    quint64 generation = 1;
    // Goes up when a wallpaper is set during a load, so that an older answer does not overwrite
    // the newer choice.
    quint64 changes = 0;
    // When this is left empty, the load uses the wallpaper repository passed to it. When it is
    // set, that repository may be null, as the binding test shows.
    WallpaperLoader ownLoader;
    // The id of the load being waited for, with 0 for none. A finishing load clears it just when
    // it still holds that load's own id.
    quint64 pending = 0;
    bool loaded = false;
    // Counters, not flags, so that applying or notifying twice would also fail a test.
    int applied = 0;
    int notified = 0;
    std::optional<QString> wallpaperId;
    std::optional<QString> wallpaperUrl;

    bool isDisposed() const override { return disposed; }
    QString boundConversationId() const override { return conversationId; }
    quint64 bindingGeneration() const override { return generation; }
    quint64 wallpaperChangeCounter() const override { return changes; }
    WallpaperLoader loader() const override { return ownLoader; }
    quint64 pendingLoadId() const override { return pending; }
    void clearPendingLoad() override { pending = 0; }
    void markWallpaperLoaded() override { loaded = true; }
    void applyWallpaper(const std::optional<QString>& id, const std::optional<QString>& url) override
    {
        ++applied;
        wallpaperId = id;
        wallpaperUrl = url;
    }
    // Counts without looking at disposed, so a notification sent after disposal would show up in
    // the count.
    void notifyIfActive() override { ++notified; }
};

TEST_F(ConversationRepositoryTest, TheWallpaperLoadStepAppliesTheConversationsWallpaper)
{
    const QString peer = world.addUsers({QStringLiteral("Ann")}).value(0);
    const auto chat = world.addConversation(conversationSpec("DIRECT", {me, peer}));
    auto wallpapers = std::make_shared<ChatWallpaperRepository>(repository);
    // The change is checked both in the returned value and in the server's stored conversation, so
    // an answer that merely echoed the request would not be enough.
    const ConversationWallpaperChange set =
        runTask(wallpapers->setConversationWallpaper(chat.id, QStringLiteral("wp-2")));
    EXPECT_EQ(set.wallpaperId, QStringLiteral("wp-2"));
    EXPECT_EQ(world.stored(chat.id).value(QStringLiteral("wallpaperId")).toString(), QStringLiteral("wp-2"));

    auto controller = std::make_shared<FakeWallpaperController>();
    controller->conversationId = chat.id;
    // Matches the load id 7 passed below, so the load recognises itself as the pending one and
    // resets this to 0.
    controller->pending = 7;
    QStringList remembered;
    runTask(runConversationWallpaperLoad(
        controller, 7, wallpapers,
        [&](const QString& id, const std::optional<QString>& wallpaper, const std::optional<QString>&) {
            remembered << id + QLatin1Char('=') + wallpaper.value_or(QString());
        }));
    EXPECT_TRUE(controller->loaded);
    EXPECT_EQ(controller->wallpaperId, QStringLiteral("wp-2"));
    // The test never supplied an address. This path comes from the server's side for wp-2 and has
    // to reach the controller along with the id.
    EXPECT_EQ(controller->wallpaperUrl, QStringLiteral("/static/wallpapers/wp-2.jpg"));
    EXPECT_EQ(controller->notified, 1);
    EXPECT_EQ(controller->pending, 0u);
    EXPECT_EQ(remembered, QStringList{chat.id + QStringLiteral("=wp-2")});

    // Passing nullopt removes the wallpaper, after which a fetch gives an empty change with
    // neither id nor address.
    runTask(wallpapers->setConversationWallpaper(chat.id, std::nullopt));
    EXPECT_EQ(runTask(wallpapers->fetchConversationWallpaper(chat.id)), ConversationWallpaperChange{});
}

TEST_F(ConversationRepositoryTest, AWallpaperLoadThatOutlivesItsBindingAppliesNothing)
{
    struct Case {
        const char* name;
        // Runs after the load has started and before its answer arrives.
        std::function<void(FakeWallpaperController&)> meanwhile;
        bool fails;
        bool applies;
        bool clearsPending;
    };
    // Being superseded and being stale are separate matters. With 99 pending, load 5 still
    // applies, because conversation, generation and change counter are untouched, but it leaves 99
    // in place. The stale and failed loads apply nothing, yet they clear the pending id, which is
    // still 5.
    const std::vector<Case> cases{
        {"nothing changed", [](FakeWallpaperController&) {}, false, true, true},
        {"switched conversations", [](FakeWallpaperController& c) { c.conversationId = QStringLiteral("other"); },
         false, false, true},
        {"rebound", [](FakeWallpaperController& c) { ++c.generation; }, false, false, true},
        {"a wallpaper was set", [](FakeWallpaperController& c) { ++c.changes; }, false, false, true},
        {"disposed", [](FakeWallpaperController& c) { c.disposed = true; }, false, false, true},
        {"a newer load is pending", [](FakeWallpaperController& c) { c.pending = 99; }, false, true, false},
        {"the loader failed", [](FakeWallpaperController&) {}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The completer holds the answer back until the test releases it, which makes the order of
        // events certain without any delays.
        auto result = std::make_shared<Completer<ConversationWallpaperChange>>();
        auto controller = std::make_shared<FakeWallpaperController>();
        controller->conversationId = QStringLiteral("c1");
        controller->pending = 5;
        controller->ownLoader = [result](QString) { return result->future(); };
        int remembered = 0;
        // The load has to start before the controller is altered, so that it works from generation
        // 1 and change count 0. Altered first, the new values would be its starting point and the
        // stale cases would apply.
        auto load = runConversationWallpaperLoad(
            controller, 5, nullptr,
            [&](const QString&, const std::optional<QString>&, const std::optional<QString>&) { ++remembered; });
        c.meanwhile(*controller);
        if (c.fails)
            result->completeError(std::make_exception_ptr(std::runtime_error("offline")));
        else
            result->complete(
                ConversationWallpaperChange{QStringLiteral("wp-1"), QStringLiteral("https://cdn.test/1.jpg")});
        // A failed loader must not surface here: the "offline" error ends inside the load step,
        // and the controller is left without a wallpaper.
        EXPECT_NO_THROW(runTask(std::move(load)));
        EXPECT_EQ(controller->applied, c.applies ? 1 : 0);
        EXPECT_EQ(controller->loaded, c.applies);
        EXPECT_EQ(remembered, c.applies ? 1 : 0);
        EXPECT_EQ(controller->notified, c.applies ? 1 : 0);
        // Compares two booleans. In the newer-load case pending is 99, so both sides are false.
        EXPECT_EQ(controller->pending == 0, c.clearsPending);
    }

    // A controller that is gone by the time the answer arrives is left alone.
    auto result = std::make_shared<Completer<ConversationWallpaperChange>>();
    auto controller = std::make_shared<FakeWallpaperController>();
    controller->ownLoader = [result](QString) { return result->future(); };
    auto load = runConversationWallpaperLoad(controller, 1, nullptr, {});
    // The loader's copy of the completer pointer belongs to the controller. The local result keeps
    // the completer alive, so the answer can still be given after this reset.
    controller.reset();
    result->complete(ConversationWallpaperChange{});
    EXPECT_NO_THROW(runTask(std::move(load)));
}

}  // namespace
