// The friend remark store over the app preferences with a platform storage
// in memory: what a write persists and when, the stored form and how a bad
// one loads, the writes before the first load and after a clear, the order
// of the write chain and the clear that waits for it, and the shared load.
#include "lib/base/app_preferences.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/json_bytes.h"
#include "lib/contacts/friend_remark_store.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The platform side of the preferences: entries under their stored keys;
// while `holdWrites` is set, each write waits until released.
class MemoryStorage : public PreferenceStorage {
public:
    // Keys here carry the platform prefix. The map belongs to the fixture's storage, so it
    // outlives any one store and plays the part of the disk across a restart.
    QVariantMap entries;
    QStringList writes;  // "key=value", in the order they reached the platform
    bool holdWrites = false;
    bool failWrites = false;
    // Gates of the writes now waiting, oldest first. Copies of a Completer share one state, so
    // completing the copy taken from here wakes the write that waits on its own `gate`.
    std::vector<Completer<void>> held;

    QCoro::Task<QVariantMap> readAll() override
    {
        QVariantMap snapshot = entries;
        co_return snapshot;
    }
    QCoro::Task<bool> write(QString key, QVariant value) override
    {
        // The flag is read once, on entry. Clearing it later does not wake a write that already
        // waits; that takes a releaseOne() for each.
        if (holdWrites) {
            Completer<void> gate;
            held.push_back(gate);
            auto waiting = gate.future();
            co_await std::move(waiting);
        }
        // Checked after the gate, so a held write fails or succeeds by the flag's value at its
        // release. A failed write leaves no trace in `writes` or `entries`.
        if (failWrites)
            throw PreferenceStorageError("disk full");
        writes << key + u'=' + value.toString();
        entries.insert(key, value);
        co_return true;
    }
    // A removal is neither held nor made to fail, and it is not recorded in `writes`. Tests see it
    // only through the missing entry.
    QCoro::Task<bool> remove(QString key) override
    {
        entries.remove(key);
        co_return true;
    }
    // Lets the oldest waiting write go on. The assertion leaves only this helper when nothing is
    // held; the calling test runs on.
    void releaseOne()
    {
        ASSERT_FALSE(held.empty());
        // The gate leaves the list before it completes, because completing it resumes the write
        // and the next one in the chain may add its own gate to `held` within this same call.
        Completer<void> gate = held.front();
        held.erase(held.begin());
        gate.complete();
    }
};

// The stored key of an account on the platform side.
QString platformKey(const QString& accountId)
{
    return QString::fromLatin1(AppPreferences::kKeyPrefix) + FriendRemarkStore::storageKey(accountId);
}

class FriendRemarkStoreTest : public ::testing::Test {
protected:
    // Work still running in the background could reach the fixture's members after they are
    // destroyed, so each test ends only when no detached task is left.
    void TearDown() override
    {
        EXPECT_TRUE(waitUntil([] { return runningDetachedTasks() == 0; }));
    }

    // A store as the app starts it: the preferences read from the platform.
    std::shared_ptr<FriendRemarkStore> startStore()
    {
        // AppPreferences takes keys without the prefix while `entries` holds them with it, so the
        // prefix is cut off here. This relies on each entry having been stored under a prefixed
        // key. The copy is made now: entries put into the storage later are not seen by this
        // store.
        QVariantMap bare;
        const QString prefix = QString::fromLatin1(AppPreferences::kKeyPrefix);
        for (auto it = storage->entries.begin(); it != storage->entries.end(); ++it)
            bare.insert(it.key().mid(prefix.size()), it.value());
        preferences = std::make_shared<AppPreferences>(storage, bare);
        // The callback captures the fixture, so an account lookup must not run after the test is
        // gone.
        return std::make_shared<FriendRemarkStore>(preferences, [this] { return readAccount(); });
    }
    QCoro::Task<std::optional<QString>> readAccount()
    {
        // Counted before the gate, so a lookup that is still waiting is already included.
        ++accountReads;
        if (accountGate) {
            // The local copy keeps the gate usable even if a test resets `accountGate` while the
            // lookup waits.
            const Completer<void> gate = *accountGate;
            auto waiting = gate.future();
            co_await std::move(waiting);
        }
        // The failure flag and the account are read after the gate, so a held lookup answers with
        // the values at its release, not at its start.
        if (accountFails)
            throw std::runtime_error("keychain locked");
        const std::optional<QString> id = account;
        co_return id;
    }
    // Puts text under the account's key without going through write(), so `writes` stays empty.
    // Call it before startStore(), which copies the entries.
    void storeRaw(const QString& accountId, const QString& text)
    {
        storage->entries.insert(platformKey(accountId), text);
    }
    // Null means the key is absent, which differs from a stored empty object: "{}" comes back as
    // text.
    std::optional<QString> storedText(const QString& accountId) const
    {
        const QString key = platformKey(accountId);
        return storage->entries.contains(key) ? std::optional<QString>(storage->entries.value(key).toString())
                                              : std::nullopt;
    }
    void settle(FriendRemarkStore& store) { runTask(store.writesSettled()); }

    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<AppPreferences> preferences;
    std::optional<QString> account = QStringLiteral("u1");
    std::optional<Completer<void>> accountGate;
    bool accountFails = false;
    int accountReads = 0;
    LogCapture logs;
};

TEST_F(FriendRemarkStoreTest, ARemarkOfSpacesMakesAnUnknownIdKnownWithoutARemarkAndPersistsOnce)
{
    auto store = startStore();
    runTask(store->ensureLoaded());
    QSignalSpy changes(store.get(), &FriendRemarkStore::changed);

    // Both arguments are trimmed: " p1 " becomes "p1", and three spaces become no remark. The id
    // was unknown before, so this still counts as a change.
    store->setRemark(QStringLiteral(" p1 "), QStringLiteral("   "));
    EXPECT_TRUE(store->hasRemarkEntry(QStringLiteral("p1")));
    EXPECT_EQ(store->remarkOf(QStringLiteral("p1")), std::nullopt);
    // p1 is already known without a remark, so this call changes nothing, and the blank id on the
    // next line is ignored. Hence one signal and one write below.
    store->setRemark(QStringLiteral("p1"), std::nullopt);
    store->setRemark(QStringLiteral("  "), QStringLiteral("nobody"));
    settle(*store);
    EXPECT_EQ(changes.size(), 1) << "the same call again changes nothing";
    EXPECT_EQ(storage->writes, QStringList{platformKey(QStringLiteral("u1")) + QStringLiteral("={}")});

    store->setRemark(QStringLiteral("p2"), QStringLiteral("  Boss  "));
    EXPECT_EQ(store->remarkOf(QStringLiteral(" p2")), QStringLiteral("Boss"));
    settle(*store);
    EXPECT_EQ(storedText(QStringLiteral("u1")), QStringLiteral(R"({"p2":"Boss"})"));
    EXPECT_EQ(changes.size(), 2);
}

TEST_F(FriendRemarkStoreTest, ACleanedRemarkIsKnownUntilARestartOnly)
{
    auto store = startStore();
    runTask(store->ensureLoaded());
    store->setRemark(QStringLiteral("p1"), QStringLiteral("Boss"));
    store->setRemark(QStringLiteral("p2"), QStringLiteral("Pal"));
    store->setRemark(QStringLiteral("p1"), std::nullopt);
    EXPECT_TRUE(store->hasRemarkEntry(QStringLiteral("p1")));
    settle(*store);
    EXPECT_EQ(storedText(QStringLiteral("u1")), QStringLiteral(R"({"p2":"Pal"})")) << "cleared ids are not stored";

    // A second store over the same storage stands for the restart. p1 was not in the stored text,
    // so only p2 comes back.
    auto restarted = startStore();
    runTask(restarted->ensureLoaded());
    EXPECT_FALSE(restarted->hasRemarkEntry(QStringLiteral("p1")));
    EXPECT_EQ(restarted->remarkOf(QStringLiteral("p2")), QStringLiteral("Pal"));
}

TEST_F(FriendRemarkStoreTest, AStoredValueLoadsOnlyItsNonEmptyPairs)
{
    struct Case {
        const char* name;
        QString stored;
        QMap<QString, QString> expected;
        bool logged;
    };
    // In the first case 5 and true load as the text "5" and "true", and " c " with " Cee " is
    // trimmed to c and Cee. The empty key, the blank remark and null are dropped. A list or a
    // number is valid JSON and loads as empty without a log line; only text that cannot be parsed
    // is logged.
    const std::vector<Case> cases{
        {"an object with bad members",
         QStringLiteral(R"({"": "x", "a": "   ", "b": 5, " c ": " Cee ", "d": null, "e": true})"),
         {{QStringLiteral("b"), QStringLiteral("5")},
          {QStringLiteral("c"), QStringLiteral("Cee")},
          {QStringLiteral("e"), QStringLiteral("true")}},
         false},
        {"a list", QStringLiteral("[1, 2]"), {}, false},
        {"a number", QStringLiteral("12"), {}, false},
        {"text that is not JSON", QStringLiteral("{remarks"), {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log is emptied for each case so that the count below belongs to this case alone.
        logs.clear();
        storeRaw(QStringLiteral("u1"), c.stored);
        auto store = startStore();
        runTask(store->ensureLoaded());
        for (const QString& id : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                                  QStringLiteral("e"), QString()}) {
            EXPECT_EQ(store->remarkOf(id),
                      c.expected.contains(id) ? std::optional<QString>(c.expected.value(id)) : std::nullopt)
                << id.toStdString();
            EXPECT_EQ(store->hasRemarkEntry(id), c.expected.contains(id)) << id.toStdString();
        }
        EXPECT_EQ(logs.startingWith(QStringLiteral("[FriendRemarkStore] ignored invalid cache: ")).size(),
                  c.logged ? 1 : 0)
            << logs.lines().join('\n').toStdString();
        EXPECT_TRUE(storage->writes.isEmpty()) << "a load writes nothing of its own";
    }

    // A value of another type under the key is as bad as text that is not JSON.
    logs.clear();
    // Inserted directly because storeRaw() takes only text.
    storage->entries.insert(platformKey(QStringLiteral("u1")), QStringList{QStringLiteral("a")});
    auto store = startStore();
    runTask(store->ensureLoaded());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[FriendRemarkStore] ignored invalid cache: ")).size(), 1);
}

TEST_F(FriendRemarkStoreTest, AWriteBeforeTheFirstLoadIsKeptAndWrittenOnceTheAccountIsKnown)
{
    storeRaw(QStringLiteral("u1"), QStringLiteral(R"({"p1":"Old","p2":"Stored","p3":"Kept"})"));
    auto store = startStore();
    store->setRemark(QStringLiteral("p1"), QStringLiteral("Early"));
    store->setRemark(QStringLiteral("p2"), std::nullopt);
    store->setRemark(QStringLiteral("p4"), QStringLiteral("New"));
    EXPECT_EQ(store->remarkOf(QStringLiteral("p1")), QStringLiteral("Early")) << "answered from memory";
    settle(*store);
    EXPECT_TRUE(storage->writes.isEmpty()) << "nothing is written before the account is known";

    runTask(store->ensureLoaded());
    // The early calls win over the stored pairs: p1 is Early instead of Old, and p2 loses Stored
    // but stays known. p3 was not touched early, so its stored remark survives.
    EXPECT_EQ(store->remarkOf(QStringLiteral("p1")), QStringLiteral("Early"));
    EXPECT_EQ(store->remarkOf(QStringLiteral("p2")), std::nullopt);
    EXPECT_TRUE(store->hasRemarkEntry(QStringLiteral("p2")));
    EXPECT_EQ(store->remarkOf(QStringLiteral("p3")), QStringLiteral("Kept"));
    settle(*store);
    // Parsed before comparing, so the check does not depend on the order of members in the text.
    const std::optional<QJsonValue> written = parseJsonBytes(storedText(QStringLiteral("u1")).value_or("").toUtf8());
    ASSERT_TRUE(written);
    EXPECT_EQ(written->toObject(), (QJsonObject{{QStringLiteral("p1"), QStringLiteral("Early")},
                                                {QStringLiteral("p3"), QStringLiteral("Kept")},
                                                {QStringLiteral("p4"), QStringLiteral("New")}}));
    // Three early calls end in a single write of the merged result.
    EXPECT_EQ(storage->writes.size(), 1);
}

TEST_F(FriendRemarkStoreTest, AWriteAfterAClearIsDroppedByTheNextAccountsLoad)
{
    storeRaw(QStringLiteral("u1"), QStringLiteral(R"({"p1":"Boss"})"));
    auto store = startStore();
    runTask(store->ensureLoaded());
    runTask(store->clear());
    EXPECT_FALSE(storedText(QStringLiteral("u1"))) << "the account's key is gone";
    EXPECT_FALSE(store->hasRemarkEntry(QStringLiteral("p1")));

    // This call falls between two accounts: u1 has been cleared and u2 is not loaded yet. Unlike a
    // write before the very first load, it must not end up under the next account.
    store->setRemark(QStringLiteral("p9"), QStringLiteral("Late event"));
    EXPECT_EQ(store->remarkOf(QStringLiteral("p9")), QStringLiteral("Late event"));
    account = QStringLiteral("u2");
    runTask(store->ensureLoaded());
    EXPECT_FALSE(store->hasRemarkEntry(QStringLiteral("p9")));
    EXPECT_EQ(store->accountId(), QStringLiteral("u2"));
    settle(*store);
    EXPECT_TRUE(storage->writes.isEmpty());
    EXPECT_FALSE(storedText(QStringLiteral("u2")));
}

TEST_F(FriendRemarkStoreTest, WritesReachThePlatformInOrderAndAClearWaitsForThem)
{
    auto store = startStore();
    runTask(store->ensureLoaded());
    // Set after the load, so that the writes below stop at their gates and their order can be
    // observed.
    storage->holdWrites = true;
    store->setRemark(QStringLiteral("p1"), QStringLiteral("First"));
    store->setRemark(QStringLiteral("p1"), QStringLiteral("Second"));
    ASSERT_EQ(storage->held.size(), 1u) << "the second write waits behind the first";
    storage->releaseOne();
    // Releasing the first write lets the second one reach the platform, which adds a new gate.
    ASSERT_EQ(storage->held.size(), 1u);
    storage->releaseOne();
    settle(*store);
    // Each write carries the remarks as they stood at its own call, so First is stored before
    // Second rather than Second twice.
    EXPECT_EQ(storage->writes,
              (QStringList{platformKey(QStringLiteral("u1")) + QStringLiteral(R"(={"p1":"First"})"),
                           platformKey(QStringLiteral("u1")) + QStringLiteral(R"(={"p1":"Second"})")}));
    EXPECT_EQ(storedText(QStringLiteral("u1")), QStringLiteral(R"({"p1":"Second"})"));

    store->setRemark(QStringLiteral("p2"), QStringLiteral("Queued"));
    // Started but not awaited, because `holdWrites` is still set and the write of p2 is waiting.
    // The clear can finish only after the release below. If it removed the key without waiting,
    // that write would insert it again.
    auto clearing = store->clear();
    EXPECT_EQ(store->remarkOf(QStringLiteral("p2")), std::nullopt) << "memory empties at once";
    storage->releaseOne();
    runTask(std::move(clearing));
    EXPECT_FALSE(storedText(QStringLiteral("u1"))) << "the queued write did not bring the key back";
    // First, Second and the queued write; the removal is not counted.
    EXPECT_EQ(storage->writes.size(), 3);
}

TEST_F(FriendRemarkStoreTest, AFailedWriteIsLoggedAndTheChainGoesOn)
{
    auto store = startStore();
    runTask(store->ensureLoaded());
    storage->failWrites = true;
    store->setRemark(QStringLiteral("p1"), QStringLiteral("Lost"));
    settle(*store);
    EXPECT_EQ(logs.startingWith(QStringLiteral("[FriendRemarkStore] persist failed: disk full")).size(), 1)
        << logs.lines().join('\n').toStdString();
    EXPECT_EQ(store->remarkOf(QStringLiteral("p1")), QStringLiteral("Lost")) << "memory keeps it";
    storage->failWrites = false;
    store->setRemark(QStringLiteral("p2"), QStringLiteral("Kept"));
    settle(*store);
    // A write stores all remarks, not just the changed one, so the next success also saves p1,
    // whose own write failed.
    EXPECT_EQ(storedText(QStringLiteral("u1")), QStringLiteral(R"({"p1":"Lost","p2":"Kept"})"));
}

TEST_F(FriendRemarkStoreTest, MergingWritesAndNotifiesOnceForManyEntries)
{
    auto store = startStore();
    runTask(store->ensureLoaded());
    QSignalSpy changes(store.get(), &FriendRemarkStore::changed);
    runTask(store->mergeRemarks({{QStringLiteral("a"), QStringLiteral("A")},
                                 {QStringLiteral("b"), std::nullopt},
                                 {QStringLiteral(" "), QStringLiteral("skipped")}}));
    settle(*store);
    EXPECT_EQ(changes.size(), 1);
    EXPECT_EQ(storage->writes.size(), 1);
    EXPECT_TRUE(store->hasRemarkEntry(QStringLiteral("b")));
    // " A " is trimmed to the A already held, and an empty remark equals none, so both entries
    // match what is in memory.
    runTask(store->mergeRemarks({{QStringLiteral("a"), QStringLiteral(" A ")}, {QStringLiteral("b"), QString()}}));
    settle(*store);
    EXPECT_EQ(changes.size(), 1) << "nothing changed";
    EXPECT_EQ(storage->writes.size(), 1);
}

TEST_F(FriendRemarkStoreTest, CallersShareOneLoadAndAFailingLookupLeavesNoAccount)
{
    auto store = startStore();
    // The gate keeps the first load inside its account lookup, so the second call overlaps with
    // it. It must be completed before either task is run to its end, or the wait would not finish.
    accountGate = Completer<void>();
    auto first = store->ensureLoaded();
    auto second = store->ensureLoaded();
    accountGate->complete();
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(accountReads, 1);
    accountGate.reset();
    runTask(store->ensureLoaded());
    EXPECT_EQ(accountReads, 2) << "a finished load is not joined";

    accountFails = true;
    auto failing = startStore();
    QSignalSpy changes(failing.get(), &FriendRemarkStore::changed);
    // The failed lookup does not reach the caller: the task ends normally, the store counts as
    // loaded and `changed` is still emitted once.
    runTask(failing->ensureLoaded());
    EXPECT_EQ(logs.startingWith(QStringLiteral("[FriendRemarkStore] account lookup failed: keychain locked")).size(),
              1);
    EXPECT_TRUE(failing->isLoaded());
    EXPECT_EQ(failing->accountId(), std::nullopt);
    EXPECT_EQ(changes.size(), 1);
    // Without an account there is no key to write under, so the remark stays in memory.
    failing->setRemark(QStringLiteral("p1"), QStringLiteral("Memory only"));
    settle(*failing);
    EXPECT_TRUE(storage->writes.isEmpty());
}

TEST_F(FriendRemarkStoreTest, ALoadStillReadingTheAccountWhenItLeavesLoadsNothing)
{
    // u2 has a stored remark so that a load wrongly applied after the clear would show up as a
    // known p1.
    storeRaw(QStringLiteral("u2"), QStringLiteral(R"({"p1":"Boss"})"));
    auto store = startStore();
    runTask(store->ensureLoaded());
    account = QStringLiteral("u2");
    accountGate = Completer<void>();
    auto loading = store->ensureLoaded();
    // The clear runs while the second load waits at the gate. When the lookup then answers u2, the
    // load must notice that it was overtaken and set neither the remarks nor the account id.
    runTask(store->clear());
    accountGate->complete();
    runTask(std::move(loading));
    EXPECT_FALSE(store->hasRemarkEntry(QStringLiteral("p1")));
    EXPECT_EQ(store->accountId(), std::nullopt);
}

}  // namespace
