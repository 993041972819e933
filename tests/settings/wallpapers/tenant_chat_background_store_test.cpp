// The organization chat background store of real client instances against
// the reference server: the organization record's URL and the
// "tenant:chat-background" event with the cache written through, an event
// that beats a fetch on its way, the remembered background first, single
// flight, the refetch after a socket drop, and stop.
#include "tests/settings/wallpapers/wallpaper_clients.h"
#include "tests/support/log_capture.h"

#include <QSignalSpy>

namespace quillo::testing {
namespace {

const QString kTenantPath = QStringLiteral("/api/tenants/me");

// The tests look at the first side's store and cache. The other two sides exist too, but their
// stores are not started here.
class TenantChatBackgroundStoreTest : public WallpaperClientsTest {
protected:
    TenantChatBackgroundStore& store() { return *sides[0].organization; }
    ChatWallpaperCache& cache() { return *sides[0].cache; }
    // Counts over the whole scope, not just the first side, so a test that started a second store
    // would see its fetches here too.
    int tenantFetches() { return requestCount(QStringLiteral("GET"), kTenantPath); }
    // Replaces the server's real organization record with the given one. Tests call this more than
    // once for the same path and rely on the latest rule being the one that answers.
    void answerTenant(const QJsonObject& record, int delayMs = 0)
    {
        hold(QStringLiteral("GET"), kTenantPath, delayMs, 200, record);
    }
};

TEST_F(TenantChatBackgroundStoreTest, TheRecordsUrlIsTakenAsItsKeyAndRememberedEvenWhenNone)
{
    struct Case {
        const char* name;
        QJsonObject record;
        std::optional<QString> key;
    };
    const std::vector<Case> cases{
        {"a stored file", QJsonObject{{QStringLiteral("chatBackgroundUrl"), QStringLiteral("/api/files/bg1")}},
         QStringLiteral("/api/files/bg1")},
        {"a signed address keeps no query",
         QJsonObject{{QStringLiteral("chatBackgroundUrl"), QStringLiteral("https://cdn.test/bg.jpg?sig=1#x")}},
         QStringLiteral("https://cdn.test/bg.jpg")},
        {"an empty URL is none", QJsonObject{{QStringLiteral("chatBackgroundUrl"), QString()}}, std::nullopt},
        {"a missing URL is none", QJsonObject{{QStringLiteral("name"), QStringLiteral("Demo")}}, std::nullopt},
        {"null is none", QJsonObject{{QStringLiteral("chatBackgroundUrl"), QJsonValue::Null}}, std::nullopt},
    };
    // An empty record gives the first fetch a fixed answer, independent of what the server holds
    // for the organization.
    answerTenant(QJsonObject{});
    runTask(store().start(), kLong);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Something else first, so that each case is a change.
        cache().rememberTenantBackground(QStringLiteral("/api/files/before"));
        store().applyUrl(QStringLiteral("/api/files/before"), false);
        // The last three cases all expect none. Without the value put in between, a refresh that
        // did nothing would still pass the second and third of them.
        answerTenant(c.record);
        runTask(store().refresh(), kLong);
        EXPECT_EQ(store().chatBackgroundUrl(), c.key);
        EXPECT_TRUE(store().isKnown());
        EXPECT_FALSE(store().isLoading());
        // The URL alone can't tell "remembered as none" from "nothing remembered yet", as both
        // read as empty. This flag makes the difference.
        EXPECT_TRUE(cache().tenantBackgroundKnown());
        EXPECT_EQ(cache().tenantBackgroundUrl(), c.key) << "written through to the cache";
    }
}

TEST_F(TenantChatBackgroundStoreTest, EventsSetAndClearTheBackgroundAndOneWithoutTheKeyChangesNothing)
{
    // The second user uploads the file, so the download counted for the first side below comes
    // from its cache fetching the background.
    const QString file = uploadImage(1, Qt::darkCyan);
    const QString key = QStringLiteral("/api/files/") + file;
    runTask(store().start(), kLong);
    // Background events arrive over the socket, so it must be connected before the first one is
    // sent.
    connectSocket(0);
    EXPECT_EQ(store().chatBackgroundUrl(), std::nullopt);

    setBackground(key);
    ASSERT_TRUE(waitUntil([&] { return store().chatBackgroundUrl() == key; }, kLong));
    EXPECT_EQ(cache().tenantBackgroundUrl(), key);
    // The image is fetched into the cache.
    ASSERT_TRUE(waitUntil([&] { return cache().cachedFileFor(key).has_value(); }, kLong));
    EXPECT_EQ(downloadsBy(0, file), 1);

    // An event without the key says nothing; the one after it still counts.
    QSignalSpy changed(&store(), &TenantChatBackgroundStore::changed);
    // Sent by hand because setBackground always includes the chatBackgroundUrl key, even for null.
    // A missing key must leave the background alone, while a null one clears it.
    admin.call("POST", QStringLiteral("/__admin/tenant/chat-background"),
               QJsonObject{{QStringLiteral("scope"), scope}, {QStringLiteral("userIds"), QJsonArray{userIds[0]}}});
    // Also serves as the end mark: once its effect shows, the keyless event sent before it has had
    // its turn, so the count of 1 speaks for both.
    setBackground(QJsonValue::Null);
    ASSERT_TRUE(waitUntil([&] { return !store().chatBackgroundUrl().has_value(); }, kLong));
    EXPECT_EQ(changed.count(), 1) << "only the clearing event changed something";
    EXPECT_TRUE(cache().tenantBackgroundKnown());
    EXPECT_EQ(cache().tenantBackgroundUrl(), std::nullopt) << "the cache remembers none";
    EXPECT_EQ(tenantFetches(), 1) << "events need no fetch";
}

TEST_F(TenantChatBackgroundStoreTest, AnEventDuringTheFetchWinsOverTheFetchsAnswer)
{
    connectSocket(0);
    answerTenant(QJsonObject{{QStringLiteral("chatBackgroundUrl"), QStringLiteral("/api/files/older")}}, 800);
    auto starting = store().start();
    // The event must come after the fetch has started and before its answer, which is held for 800
    // ms. Waiting for the loading state fixes the first half of that order.
    ASSERT_TRUE(waitUntil([&] { return store().isLoading(); }, kLong));
    setBackground(QStringLiteral("/api/files/newer"));
    ASSERT_TRUE(waitUntil([&] { return store().chatBackgroundUrl() == QStringLiteral("/api/files/newer"); }, kLong));
    // Runs the fetch to its end, so "/api/files/older" has really arrived before the checks that
    // it changed neither the store nor the cache.
    runTask(std::move(starting), kLong);
    EXPECT_EQ(tenantFetches(), 1);
    EXPECT_EQ(store().chatBackgroundUrl(), QStringLiteral("/api/files/newer"));
    EXPECT_EQ(cache().tenantBackgroundUrl(), QStringLiteral("/api/files/newer"));
    EXPECT_FALSE(store().isLoading());
}

TEST_F(TenantChatBackgroundStoreTest, ARememberedBackgroundShowsBeforeTheFetchEndsAndStaysWhenItFails)
{
    runTask(cache().initialize(), kLong);
    // Put into the cache before the store starts, and the fetch is set to fail, so the store can
    // get this URL from the cache alone.
    cache().rememberTenantBackground(QStringLiteral("/api/files/remembered"));
    // The delay leaves time to see the remembered background while loading; the 503 then ends the
    // fetch with a failure.
    hold(QStringLiteral("GET"), kTenantPath, 800, 503,
         QJsonObject{{QStringLiteral("code"), QStringLiteral("UNAVAILABLE")},
                     {QStringLiteral("message"), QStringLiteral("down")}});
    LogCapture log;
    auto starting = store().start();
    ASSERT_TRUE(waitUntil([&] { return store().isKnown(); }, kLong));
    EXPECT_TRUE(store().isLoading()) << "shown while the fetch still runs";
    EXPECT_EQ(store().chatBackgroundUrl(), QStringLiteral("/api/files/remembered"));
    runTask(std::move(starting), kLong);
    EXPECT_EQ(store().chatBackgroundUrl(), QStringLiteral("/api/files/remembered"));
    EXPECT_FALSE(store().isLoading());
    const QStringList failed =
        log.startingWith(QStringLiteral("[TenantChatBackgroundStore] refresh failed, keep cache: "));
    EXPECT_EQ(failed.size(), 1) << log.lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TenantChatBackgroundStoreTest, RefreshesShareOneRequestAndADropAndReconnectFetchOnce)
{
    runTask(store().start(), kLong);
    EXPECT_EQ(tenantFetches(), 1);
    // The store is already listening when the socket connects for the first time. It must tell
    // this from a reconnect, or it would fetch again right after the start.
    connectSocket(0);
    EXPECT_EQ(tenantFetches(), 1) << "the first connection is no reconnect";

    // With no status given, the rule only slows the real answer down, which makes the two
    // refreshes overlap. Together they add one request to the one from the start.
    hold(QStringLiteral("GET"), kTenantPath, 300);
    auto first = store().refresh();
    auto second = store().refresh();
    runTask(std::move(first), kLong);
    runTask(std::move(second), kLong);
    EXPECT_EQ(tenantFetches(), 2);

    // The server drops the socket; the client comes back.
    RealtimeServer realtime;
    const auto& socket = sides[0].client->socket;
    EXPECT_EQ(realtime.admin(QStringLiteral("kick"), QJsonObject{{QStringLiteral("userId"), userIds[0]}})
                  .value(QStringLiteral("count"))
                  .toInt(),
              1);
    ASSERT_TRUE(waitUntil([&] { return !socket->isConnected(); }, kLong));
    // The client may come back by itself within three seconds; if not, the test connects it.
    // Either way the store sees a connection after a drop.
    if (!waitUntil([&] { return socket->isConnected(); }, std::chrono::seconds(3)))
        connectSocket(0);
    ASSERT_TRUE(waitUntil([&] { return tenantFetches() == 3; }, kLong));
    // Waits until no background task is left, so a surplus fetch would show in the count: one from
    // the start, one shared by the refreshes, one after the reconnect.
    settle();
    EXPECT_EQ(tenantFetches(), 3);
}

TEST_F(TenantChatBackgroundStoreTest, AfterStopTheUrlIsNoneAndALateAnswerIsDropped)
{
    answerTenant(QJsonObject{{QStringLiteral("chatBackgroundUrl"), QStringLiteral("/api/files/first")}});
    runTask(store().start(), kLong);
    ASSERT_EQ(store().chatBackgroundUrl(), QStringLiteral("/api/files/first"));

    answerTenant(QJsonObject{{QStringLiteral("chatBackgroundUrl"), QStringLiteral("/api/files/late")}}, 600);
    QSignalSpy changed(&store(), &TenantChatBackgroundStore::changed);
    auto late = store().refresh();
    // The refresh is still held by the 600 ms delay, so its answer comes back to a store that has
    // stopped.
    store().stop();
    EXPECT_FALSE(store().isActive());
    EXPECT_FALSE(store().isKnown());
    EXPECT_FALSE(store().isLoading());
    EXPECT_EQ(store().chatBackgroundUrl(), std::nullopt);
    // Taken after the stop, so a notice sent by the stop itself is left out and only what the late
    // answer causes would raise it.
    const int afterStop = changed.count();
    runTask(std::move(late), kLong);
    EXPECT_EQ(store().chatBackgroundUrl(), std::nullopt);
    EXPECT_EQ(changed.count(), afterStop) << "the late answer is dropped";
    // Checks only that the late URL was not written; the cache may go on remembering an earlier
    // background after a stop.
    EXPECT_NE(cache().tenantBackgroundUrl(), QStringLiteral("/api/files/late"));

    // Stopped: a refresh sends nothing; a second stop does nothing.
    const int fetches = tenantFetches();
    runTask(store().refresh(), kLong);
    store().stop();
    EXPECT_EQ(tenantFetches(), fetches);
    EXPECT_EQ(changed.count(), afterStop);
}

}  // namespace
}  // namespace quillo::testing
