// The account feature store against the reference server, over a real
// preference file.
#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/models/timestamp.h"
#include "lib/transport/stores/account_feature_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/transport/repositories/chat_world.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

using Flags = QMap<QString, bool>;

// The store under test sits between three real parts: the server reached through the API client,
// the secure store that names the current user, and a preference file in a temporary folder. The
// tests change those parts and then look at the flags in memory, the cache text, the notifications
// and the log.
class AccountFeatureStoreTest : public ChatWorldTest {
protected:
    void SetUp() override
    {
        ChatWorldTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        storage = std::make_shared<SettingsFilePreferenceStorage>(folder.filePath(QStringLiteral("prefs.json")));
        preferences = std::make_shared<AppPreferences>(storage, QVariantMap{});
        // A lambda cannot capture a member by name, so the pointer goes through a local. The user
        // id is read anew whenever the store calls the lambda, so a test can switch accounts
        // without rebuilding the store.
        auto secure = store;
        features = std::make_unique<AccountFeatureStore>(std::make_shared<FeatureSourceOverApi>(api), preferences,
                                                         [secure] { return readCurrentUserId(*secure); });
        // Counts every `changed` signal, so a test can tell a silent end from a notified one.
        QObject::connect(features.get(), &AccountFeatureStore::changed, [this] { ++notifications; });
    }

    void TearDown() override
    {
        // Work that outlives its caller may still use the store, so it has to finish before the
        // store is destroyed. The world below goes last, because the store uses its client.
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }, std::chrono::seconds(10)));
        features.reset();
        ChatWorldTest::TearDown();
    }

    void grant(const QString& userId, const QJsonObject& flags)
    {
        // The flags go in as raw JSON, not as booleans, so a test can also seed values the store
        // has to drop.
        world.seed(QJsonObject{
            {QStringLiteral("userFeatures"),
             QJsonArray{QJsonObject{{QStringLiteral("userId"), userId}, {QStringLiteral("features"), flags}}}}});
    }
    // The key as AppPreferences takes it. In the file the same entry carries a further `quillo.`
    // in front, which the checks on onDisk() add by hand.
    static QString keyOf(const QString& userId) { return QStringLiteral("account_features.v1.") + userId; }
    void putCache(const QString& userId, const QString& text)
    {
        // Written through the same AppPreferences object the store uses, so the store sees the
        // text at once. A failed assertion leaves just this helper, not the calling test.
        ASSERT_TRUE(runTask(preferences->setString(keyOf(userId), text)));
    }
    // What the preference file itself holds, read afresh.
    QVariantMap onDisk() { return runTask(storage->readAll()); }
    void holdFeatures(int ms)
    {
        // Delays the answer, in milliseconds, so that a test can act while a refresh is still
        // running. The rule belongs to this test's scope.
        admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                         {QStringLiteral("path"), QStringLiteral("/api/me/features")},
                                         {QStringLiteral("delayMs"), ms}});
    }
    int fetches() { return countOf(QStringLiteral("/api/me/features")); }

    // Declared before the storage that uses it, so it is destroyed after the members below.
    QTemporaryDir folder;
    std::shared_ptr<SettingsFilePreferenceStorage> storage;
    std::shared_ptr<AppPreferences> preferences;
    std::unique_ptr<AccountFeatureStore> features;
    int notifications = 0;
    LogCapture logs;
};

TEST_F(AccountFeatureStoreTest, ARefreshKeepsTruthValuesWritesTheCacheAndNotifies)
{
    // Two booleans and one string. The text "true" must be dropped, not converted, which leaves
    // two entries in memory and in the cache.
    grant(me, QJsonObject{{QStringLiteral("wallet"), true},
                          {QStringLiteral("wallet.transfer"), false},
                          {QStringLiteral("text"), QStringLiteral("true")}});
    runTask(features->refresh());
    EXPECT_EQ(features->features(),
              (Flags{{QStringLiteral("wallet"), true}, {QStringLiteral("wallet.transfer"), false}}));
    EXPECT_TRUE(features->isEnabled(QStringLiteral("wallet")));
    // A flag the server did not name counts as off, even though its parent name `wallet` is on.
    EXPECT_FALSE(features->isEnabled(QStringLiteral("wallet.redPacket")));
    // Stops the test here if there is no time, since the next line dereferences the optional.
    ASSERT_TRUE(features->cachedAtUtc());
    EXPECT_EQ(features->cachedAtUtc()->timeSpec(), Qt::UTC);
    EXPECT_EQ(notifications, 2) << "when it begins and when it ends";

    // The start is compared as raw text because a parsed QJsonObject sorts its keys and would hide
    // the order in which they were written.
    const QString text = onDisk().value(QStringLiteral("quillo.") + keyOf(me)).toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("{\"version\":1,\"features\":{"))) << text.toStdString();
    const QJsonObject cache = QJsonDocument::fromJson(text.toUtf8()).object();
    EXPECT_EQ(cache.value(QStringLiteral("features")).toObject(),
              (QJsonObject{{QStringLiteral("wallet"), true}, {QStringLiteral("wallet.transfer"), false}}));
    // The time must survive the trip through text without loss: the parsed value equals the one in
    // memory.
    EXPECT_EQ(parseTimestampOrNull(cache.value(QStringLiteral("cachedAtUtc")).toString()), features->cachedAtUtc());
    const QJsonObject request = admin.requestsTo(scope, QStringLiteral("/api/me/features")).last().toObject();
    EXPECT_EQ(request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("lang")).toString(),
              QStringLiteral("en"))
        << "no lang of its own: the UI language";
}

TEST_F(AccountFeatureStoreTest, TheCacheAnswersAtOnceThenTheServer)
{
    // The number under `n` is not a truth value, so this cache yields one flag, `old`. It also
    // carries a time of its own, which must be shown instead of the time of reading.
    putCache(me, QStringLiteral(
                     "{\"version\":1,\"features\":{\"old\":true,\"n\":1},\"cachedAtUtc\":\"2024-03-01T08:00:00Z\"}"));
    grant(me, QJsonObject{{QStringLiteral("fresh"), true}});
    // Without the delay the server's answer could replace the cached flags before the wait below
    // sees them.
    holdFeatures(600);
    // The task runs from here on and is awaited further down, so the state in between can be
    // observed.
    auto reload = features->reloadForAccount();
    ASSERT_TRUE(waitUntil([&] { return features->features().has_value(); }));
    EXPECT_EQ(features->features(), (Flags{{QStringLiteral("old"), true}}));
    EXPECT_EQ(features->cachedAtUtc(), QDateTime(QDate(2024, 3, 1), QTime(8, 0), Qt::UTC));
    runTask(std::move(reload));
    // The answer replaces the cached map and is not merged into it: `old` is gone.
    EXPECT_EQ(features->features(), (Flags{{QStringLiteral("fresh"), true}}));

    // Loaded: ensureLoaded asks nothing more.
    runTask(features->ensureLoaded());
    // The one request is the reload's own.
    EXPECT_EQ(fetches(), 1);
}

// Sign-out while the flags are on their way: the late answer must neither
// bring the flags back nor write them into the preferences.
TEST_F(AccountFeatureStoreTest, ARefreshThatEndsAfterForgetWritesNothing)
{
    grant(me, QJsonObject{{QStringLiteral("wallet"), true}});
    // The cached value differs from the server's, and its presence gives forgetAccount() a key to
    // remove.
    putCache(me, QStringLiteral("{\"version\":1,\"features\":{\"wallet\":false}}"));
    holdFeatures(500);
    // The refresh is started but not awaited, so the forget on the next line overtakes its answer.
    auto late = features->refresh();
    runTask(features->forgetAccount());
    EXPECT_EQ(preferences->getString(keyOf(me)), std::nullopt);
    // Taken after the forget, so that whatever the forget itself signals is not counted against
    // the late refresh.
    const int afterForget = notifications;
    runTask(std::move(late));
    // Any write still under way has to end before the memory and the file are checked, or it would
    // be missed.
    EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    EXPECT_EQ(features->features(), std::nullopt);
    EXPECT_EQ(preferences->getString(keyOf(me)), std::nullopt);
    EXPECT_FALSE(onDisk().contains(QStringLiteral("quillo.") + keyOf(me)));
    EXPECT_EQ(notifications, afterForget) << "a stale refresh notifies nobody";
    // Dropping a late answer is normal and must not be logged as a failure.
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[AccountFeatureStore]")).isEmpty());
}

TEST_F(AccountFeatureStoreTest, AForeignOrDamagedCacheIsIgnored)
{
    // With the server refusing throughout, the cache is the one possible source of flags, so an
    // empty result proves that the cache was not used.
    admin.addRule(scope,
                  QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                              {QStringLiteral("path"), QStringLiteral("/api/me/features")},
                              {QStringLiteral("times"), -1},
                              {QStringLiteral("respond"),
                               QJsonObject{{QStringLiteral("status"), 503}, {QStringLiteral("body"), QJsonObject{}}}}});
    struct Case {
        const char* name;
        QString text;
        QString line;  // empty: nothing logged about the cache
    };
    const QString invalid = QStringLiteral("[AccountFeatureStore] cached features ignored: Invalid feature cache");
    // The first four texts are objects with a missing or different version or without a usable
    // feature map, and they are passed over silently. The last three cannot be read as a cache at
    // all: two are not JSON objects, and one has its version as text, whose type is named in the
    // log.
    const std::vector<Case> cases{
        {"another version", QStringLiteral("{\"version\":2,\"features\":{\"a\":true}}"), QString()},
        {"no version", QStringLiteral("{\"features\":{\"a\":true}}"), QString()},
        {"no features", QStringLiteral("{\"version\":1}"), QString()},
        {"features not an object", QStringLiteral("{\"version\":1,\"features\":[true]}"), QString()},
        {"not an object", QStringLiteral("[1,2]"), invalid},
        {"not JSON", QStringLiteral("{oops"), invalid},
        {"a version that is text", QStringLiteral("{\"version\":\"1\",\"features\":{\"a\":true}}"),
         QStringLiteral("[AccountFeatureStore] cached features ignored: Invalid feature cache version: string")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case counts its own lines, so those of the case before have to go.
        logs.clear();
        putCache(me, c.text);
        // A reload reads the cache first and then asks the server, so both kinds of log line can
        // appear.
        runTask(features->reloadForAccount());
        EXPECT_EQ(features->features(), std::nullopt);
        const QStringList ignored =
            logs.startingWith(QStringLiteral("[AccountFeatureStore] cached features ignored: "));
        // The whole list is compared, so a second line about the same cache fails the case too.
        EXPECT_EQ(ignored, c.line.isEmpty() ? QStringList() : QStringList{c.line});
        EXPECT_EQ(logs.startingWith(QStringLiteral("[AccountFeatureStore] refresh failed: ")).size(), 1)
            << "the server's refusal is logged, never thrown";
    }
}

TEST_F(AccountFeatureStoreTest, AFailedRefreshKeepsThePreviousFlags)
{
    grant(me, QJsonObject{{QStringLiteral("wallet"), true}});
    runTask(features->refresh());
    admin.respond(scope, "GET", "/api/me/features", 500, QJsonObject{{QStringLiteral("code"), QStringLiteral("DOWN")}});
    EXPECT_NO_THROW(runTask(features->refresh()));
    // The flags of the first refresh stay in place, and the error shows up in the log alone.
    EXPECT_EQ(features->features(), (Flags{{QStringLiteral("wallet"), true}}));
    EXPECT_EQ(logs.startingWith(QStringLiteral("[AccountFeatureStore] refresh failed: ")).size(), 1);

    // Here the flags stand at the top level. The number under `x` is dropped as it would be inside
    // `features`, and `wallet` disappears because a successful answer replaces the map.
    admin.respond(scope, "GET", "/api/me/features", 200,
                  QJsonObject{{QStringLiteral("calls"), true}, {QStringLiteral("x"), 3}});
    runTask(features->refresh());
    EXPECT_EQ(features->features(), (Flags{{QStringLiteral("calls"), true}}))
        << "an answer without `features` is the map itself";
}

TEST_F(AccountFeatureStoreTest, ClearAllRemovesEveryAccountsKey)
{
    // Neither of these accounts ever signs in here, so clearAll() has to find their keys by prefix
    // and not through the current user id.
    putCache(QStringLiteral("someone-else"), QStringLiteral("{\"version\":1,\"features\":{}}"));
    putCache(QStringLiteral("a-third"), QStringLiteral("{\"version\":1,\"features\":{}}"));
    ASSERT_TRUE(runTask(preferences->setString(QStringLiteral("app_locale"), QStringLiteral("en"))));
    grant(me, QJsonObject{{QStringLiteral("wallet"), true}});
    runTask(features->refresh());
    // Makes sure there is a key of the current account to remove, or its absence below would prove
    // nothing.
    ASSERT_TRUE(preferences->getString(keyOf(me)));

    runTask(features->clearAll());
    for (const QString& key : preferences->keys())
        EXPECT_FALSE(key.startsWith(QStringLiteral("account_features.v1."))) << key.toStdString();
    // The file is checked as well as the keys in memory, since the two could differ.
    const QVariantMap disk = onDisk();
    for (auto it = disk.begin(); it != disk.end(); ++it)
        EXPECT_FALSE(it.key().startsWith(QStringLiteral("quillo.account_features.v1."))) << it.key().toStdString();
    EXPECT_EQ(preferences->getString(QStringLiteral("app_locale")), QStringLiteral("en")) << "other preferences stay";
    EXPECT_EQ(features->features(), std::nullopt);
}

TEST_F(AccountFeatureStoreTest, AReloadJoinsTheRunningRefreshAndDiscardsItsResult)
{
    const QString next = world.addUsers({QStringLiteral("Next")}).value(0);
    grant(me, QJsonObject{{QStringLiteral("mine"), true}});
    grant(next, QJsonObject{{QStringLiteral("theirs"), true}});
    // The cached flag has a name of its own, so `mine`, `theirs` and `cached` tell which source
    // the flags came from.
    putCache(next, QStringLiteral("{\"version\":1,\"features\":{\"cached\":true}}"));
    holdFeatures(500);
    // Started for the first account and still held when the sign-in changes the current user.
    auto previous = features->refresh();
    signInAs(next);
    runTask(features->reloadForAccount());
    EXPECT_EQ(fetches(), 1) << "the reload joined the previous account's refresh";
    // The joined answer belonged to the first account, so what remains is the second account's
    // cache: neither `mine` nor `theirs`.
    EXPECT_EQ(features->features(), (Flags{{QStringLiteral("cached"), true}}));
    EXPECT_EQ(preferences->getString(keyOf(next)), QStringLiteral("{\"version\":1,\"features\":{\"cached\":true}}"))
        << "the previous account's flags are not written for the next one";
    runTask(std::move(previous));
    // With the old refresh over, a new one sends its own request and brings the flags of the
    // account now signed in.
    runTask(features->refresh());
    EXPECT_EQ(features->features(), (Flags{{QStringLiteral("theirs"), true}}));
}

// A refresh forgotten by a sign-out ends while the next account's refresh
// runs: it must not take that one's place, or a third caller would start a
// second request.
TEST_F(AccountFeatureStoreTest, AForgottenRefreshDoesNotEndTheNextOne)
{
    grant(me, QJsonObject{{QStringLiteral("wallet"), true}});
    runTask(features->refresh());  // the encryption session is agreed, so requests leave at once
    holdFeatures(300);
    auto forgotten = features->refresh();
    // Gives the request time to leave before the forget, so that it is among the three counted
    // below.
    drainEvents(20);
    runTask(features->forgetAccount());
    // Much longer than the first delay: the forgotten refresh ends after about 300 ms, while the
    // current one still has most of its 1200 ms to go.
    holdFeatures(1200);
    auto current = features->refresh();
    runTask(std::move(forgotten));
    // Asked after the forgotten refresh has ended and while the current one runs. It must join the
    // current one; a fourth request would mean that the ending had removed the wrong entry.
    auto joined = features->refresh();
    runTask(std::move(current));
    runTask(std::move(joined));
    EXPECT_EQ(fetches(), 3) << "the warm-up, the forgotten refresh and the current one";
    EXPECT_EQ(features->features(), (Flags{{QStringLiteral("wallet"), true}}));
}

}  // namespace
