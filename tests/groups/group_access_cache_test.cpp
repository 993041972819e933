// The group access cache over real preferences in memory: the stored texts
// and their key order, reading back after a restart, every broken text
// ignored, logged and deleted, the scope of the signed-in account, removal
// and the clearing at sign-out, failed preference writes, and a clearing that
// overtakes a lookup of the user id.
#include "lib/base/app_preferences.h"
#include "lib/base/completer.h"
#include "lib/groups/group_access_cache.h"
#include "tests/support/log_capture.h"
#include "tests/support/qt_printers.h"
#include "tests/support/run_task.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <stdexcept>

namespace quillo {
namespace {

using testing::runTask;

// The platform side in memory, keys with the store's prefix as a real
// platform keeps them; writes can be refused or fail, removals can be held.
class MemoryStorage : public PreferenceStorage {
public:
    // Keys are the full ones, such as `quillo.group_access.v1.u1.g1`; the preferences above this
    // layer use them without `quillo.`.
    QVariantMap entries;
    // The two ways a write can go wrong: refused answers false, failed throws. If both are set,
    // the throw wins. Neither changes `entries`.
    bool refuseWrites = false;
    bool failWrites = false;
    // While this has a value, removals wait for its completion. Without one they finish at once.
    std::optional<Completer<void>> holdRemovals;
    QStringList removalsStarted;

    QCoro::Task<QVariantMap> readAll() override
    {
        QVariantMap copy = entries;
        co_return copy;
    }
    QCoro::Task<bool> write(QString key, QVariant value) override
    {
        if (failWrites)
            throw PreferenceStorageError("disk full");
        if (refuseWrites)
            co_return false;
        entries.insert(key, value);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        // Noted before the wait, so a test can see that a removal has started although it has not
        // finished.
        removalsStarted << key;
        if (holdRemovals) {
            // The copy shares its state with the member, so completing the member releases this
            // wait. It lives in the coroutine, which keeps the gate alive even if the member is
            // reset meanwhile.
            const Completer<void> gate = *holdRemovals;
            co_await gate.future();
        }
        entries.remove(key);
        co_return true;
    }
};

// Who is signed in, as the test says; a held answer waits for its release.
struct Account {
    std::optional<QString> userId = QStringLiteral("u1");
    std::optional<Completer<void>> hold;
    int reads = 0;
};

// The account is passed by pointer and read again after a wait, so it must outlive the task.
QCoro::Task<std::optional<QString>> readAccount(Account* account)
{
    // Counted before the wait, so a held lookup counts as well.
    ++account->reads;
    if (account->hold) {
        const Completer<void> gate = *account->hold;
        co_await gate.future();
    }
    // Read after the wait: the answer is the id at the time of release, not at the time of the
    // call.
    const std::optional<QString> id = account->userId;
    co_return id;
}

// The 250 milliseconds are there to show that fractions survive storing: day 1 is written as
// `2024-03-01T12:30:15.250Z`.
QDateTime at(int day)
{
    return QDateTime(QDate(2024, 3, day), QTime(12, 30, 15, 250), Qt::UTC);
}

// The abilities alternate between true and false, and the two feature maps differ in key and
// value, so fields that got swapped on the way to the text or back would show.
GroupAccessSnapshot accessSnapshot(const QString& groupId, GroupRole role = GroupRole::Admin)
{
    GroupAccessSnapshot s;
    s.groupId = groupId;
    s.ownerId = QStringLiteral("u9");
    s.myRole = role;
    s.settings = GroupSettings::detailDefaults();
    s.settings.sendMessages = GroupPermission::Admins;
    s.settings.joinApproval = false;
    s.abilities = GroupAbilities{true, false, true, false};
    s.features = {{QStringLiteral("voiceMeeting"), true}};
    s.effectiveFeatures = QMap<QString, bool>{{QStringLiteral("checkins"), false}};
    s.cachedAtUtc = at(1);
    return s;
}

// The check-in is from day 1 and the caching time from day 2, so one time stored in place of the
// other would be noticed.
GroupCheckInSnapshot checkInSnapshot(const QString& groupId)
{
    GroupCheckInSnapshot s;
    s.groupId = groupId;
    s.today = QStringLiteral("2024-03-01");
    s.timezone = QStringLiteral("Asia/Shanghai");
    s.checkedInToday = true;
    s.currentStreak = 4;
    s.checkin = GroupCheckInRecord{QStringLiteral("ci1"), QStringLiteral("2024-03-01"), at(1), 4};
    s.cachedAtUtc = at(2);
    return s;
}

// QJsonObject sorts its keys, so these texts do not have the cache's own key order. They serve as
// input for reading, where the order does not matter.
QString compact(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Three layers are at work: `storage` plays the platform, `preferences` keeps the loaded copy, and
// `cache` adds its own memory on top. The tests look at each layer separately to tell what was
// remembered, stored or deleted.
class GroupAccessCacheTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }

    // A new process: the preferences loaded from the platform again, a new cache.
    void restart()
    {
        QVariantMap loaded;
        const QString prefix = QString::fromLatin1(AppPreferences::kKeyPrefix);
        // Cuts the prefix off, as the preferences work with bare keys:
        // `quillo.group_access.v1.u1.g1` is loaded as `group_access.v1.u1.g1`.
        for (auto it = storage->entries.begin(); it != storage->entries.end(); ++it)
            loaded.insert(it.key().mid(prefix.size()), it.value());
        preferences = std::make_shared<AppPreferences>(storage, loaded);
        // The callback looks at `account` when it is called, so a test can change the user without
        // building a new cache.
        cache = std::make_unique<GroupAccessCache>(preferences, [this] { return readAccount(&account); });
    }

    // Writes below the cache, whose memory does not learn of it. That is how the tests plant
    // broken or changed texts.
    void storeText(const QString& key, const QString& text) { ASSERT_TRUE(runTask(preferences->setString(key, text))); }
    // Asks the platform's entries, while text() asks the loaded preferences. A deletion has to
    // show in both.
    bool onPlatform(const QString& key) const
    {
        return storage->entries.contains(QString::fromLatin1(AppPreferences::kKeyPrefix) + key);
    }
    std::optional<QString> text(const QString& key) const { return preferences->getString(key); }

    // Created with the fixture, since restart() already reads it in SetUp.
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<AppPreferences> preferences;
    Account account;
    // Declared after `account`, which its callback reads, so it is destroyed before it.
    std::unique_ptr<GroupAccessCache> cache;
    testing::LogCapture logs;
};

TEST_F(GroupAccessCacheTest, SnapshotsAreStoredInTheirKeyOrderAndSurviveARestart)
{
    runTask(cache->writeAccess(accessSnapshot(QStringLiteral("g1"))));
    runTask(cache->writeCheckIn(checkInSnapshot(QStringLiteral("g1"))));
    // The whole text is compared, as parsing it would hide a change in the key order. The key is
    // made of the kind, the version, the user and the group: `group_access.v1.u1.g1`.
    EXPECT_EQ(
        text(QStringLiteral("group_access.v1.u1.g1")),
        QStringLiteral("{\"version\":1,\"groupId\":\"g1\",\"ownerId\":\"u9\",\"myRole\":\"admin\",\"settings\":{"
                       "\"addMembersPermission\":\"EVERYONE\",\"sendMessagesPermission\":\"ADMINS\","
                       "\"editInfoPermission\":\"EVERYONE\",\"historyVisibleToNewMembers\":true,"
                       "\"redPacketPermission\":\"ADMINS\",\"transferPermission\":\"ADMINS\","
                       "\"inviteLinkPermission\":\"ADMINS\",\"autoCheckin\":true,\"joinByLink\":false,"
                       "\"joinApproval\":false,\"inviteLinksAllowed\":false},\"abilities\":{"
                       "\"shareInviteLink\":true,\"sendLinks\":false,\"manageJoining\":true,"
                       "\"viewCheckins\":false},\"features\":{\"voiceMeeting\":true},"
                       "\"effectiveFeatures\":{\"checkins\":false},\"cachedAtUtc\":\"2024-03-01T12:30:15.250Z\"}"));
    EXPECT_EQ(text(QStringLiteral("group_checkin.v1.u1.g1")),
              QStringLiteral("{\"version\":1,\"groupId\":\"g1\",\"today\":\"2024-03-01\",\"timezone\":"
                             "\"Asia/Shanghai\",\"checkedInToday\":true,\"currentStreak\":4,\"checkin\":{\"id\":"
                             "\"ci1\",\"checkinDate\":\"2024-03-01\",\"checkedInAt\":\"2024-03-01T12:30:15.250Z\","
                             "\"streak\":4},\"cachedAtUtc\":\"2024-03-02T12:30:15.250Z\"}"));
    EXPECT_TRUE(onPlatform(QStringLiteral("group_access.v1.u1.g1"))) << "awaited on the platform too";

    // From here on the cache starts with empty memory, so the reads below must parse the stored
    // texts.
    restart();
    const auto access = runTask(cache->readAccess(QStringLiteral("g1")));
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(*access, accessSnapshot(QStringLiteral("g1")));
    EXPECT_EQ(access->myRole, GroupRole::Admin) << "the lower-case name reads back";
    const auto checkIn = runTask(cache->readCheckIn(QStringLiteral("g1")));
    ASSERT_TRUE(checkIn.has_value());
    EXPECT_EQ(*checkIn, checkInSnapshot(QStringLiteral("g1")));
    EXPECT_EQ(cache->accessEntries(), 1) << "the read fills memory";
    EXPECT_TRUE(logs.lines().isEmpty()) << logs.lines().join("\n").toStdString();

    // Memory answers first: a text changed on disk meanwhile is not read.
    storeText(QStringLiteral("group_access.v1.u1.g1"), QStringLiteral("[]"));
    EXPECT_EQ(runTask(cache->readAccess(QStringLiteral("g1"))), accessSnapshot(QStringLiteral("g1")));
}

TEST_F(GroupAccessCacheTest, WhatAStoredTextLacksReadsAsItsDefault)
{
    // A version of 1.0 counts as 1 and the lower-case "admins" is understood. Parts of the wrong
    // kind do not spoil the rest: `features` as a number and `abilities` as a number read as
    // missing.
    storeText(QStringLiteral("group_access.v1.u1.g1"),
              QStringLiteral(R"({"version": 1.0, "groupId": "g1", "settings": {"redPacketPermission": "admins",
                  "joinByLink": true}, "effectiveFeatures": {"a": true, "b": 2}, "features": 5, "abilities": 7})"));
    const auto access = runTask(cache->readAccess(QStringLiteral("g1")));
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(access->cachedAtUtc, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) << "no cachedAtUtc: the epoch";
    EXPECT_EQ(access->cachedAtUtc.timeSpec(), Qt::UTC);
    EXPECT_EQ(access->myRole, GroupRole::Member);
    EXPECT_EQ(access->ownerId, QString());
    EXPECT_TRUE(access->features.isEmpty()) << "features not an object: empty";
    // Entries are judged one by one: "a" is a boolean and stays, "b" is the number 2 and is
    // dropped.
    EXPECT_EQ(access->effectiveFeatures, (QMap<QString, bool>{{QStringLiteral("a"), true}}));
    EXPECT_FALSE(access->abilities.has_value());
    GroupSettings expected;
    // Spelled out in full, because the defaults for reading need not be those of a new
    // GroupSettings. Only what the text names, the red packets and joining by link, differs from
    // them.
    expected.addMembers = expected.sendMessages = expected.editInfo = GroupPermission::Everyone;
    expected.redPackets = GroupPermission::Admins;
    expected.pointsGifts = expected.inviteLinks = GroupPermission::Everyone;
    expected.joinByLink = true;
    EXPECT_EQ(access->settings, expected) << "each missing permission reads as everyone";

    // An empty settings object is enough for a valid entry. The time is present here but cannot be
    // parsed, and it falls back like a missing one.
    storeText(QStringLiteral("group_access.v1.u1.g2"),
              QStringLiteral(R"({"version": 1, "groupId": "g2", "settings": {}, "cachedAtUtc": "yesterday"})"));
    const auto bare = runTask(cache->readAccess(QStringLiteral("g2")));
    ASSERT_TRUE(bare.has_value());
    // The two maps differ when absent: `effectiveFeatures` has no value at all, while `features`
    // is an empty map.
    EXPECT_FALSE(bare->effectiveFeatures.has_value()) << "no effectiveFeatures: none";
    EXPECT_EQ(bare->features, (QMap<QString, bool>{})) << "no features: an empty map";
    EXPECT_EQ(bare->cachedAtUtc, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)) << "no time: the epoch";

    // The record's id is lenient, the number 7 reads as the text "7". The group id of an access
    // snapshot is strict: the next test has a number there refused.
    storeText(QStringLiteral("group_checkin.v1.u1.g1"),
              QStringLiteral(R"({"version": 1, "groupId": "g1", "checkedInToday": "yes", "checkin": {"id": 7}})"));
    const auto checkIn = runTask(cache->readCheckIn(QStringLiteral("g1")));
    ASSERT_TRUE(checkIn.has_value());
    EXPECT_FALSE(checkIn->checkedInToday) << "true only for the JSON true";
    EXPECT_EQ(checkIn->currentStreak, 0);
    EXPECT_EQ(checkIn->today, QString());
    ASSERT_TRUE(checkIn->checkin.has_value());
    EXPECT_EQ(checkIn->checkin->id, QStringLiteral("7"));
    EXPECT_EQ(checkIn->checkin->streak, 0) << "no streak: 0";
    EXPECT_FALSE(checkIn->checkin->checkedInAt.has_value());

    GroupCheckInSnapshot none = checkInSnapshot(QStringLiteral("g3"));
    // A record that exists but is empty is written out, with null for its texts and time and 0 for
    // the streak.
    none.checkin = GroupCheckInRecord{};
    runTask(cache->writeCheckIn(none));
    EXPECT_TRUE(text(QStringLiteral("group_checkin.v1.u1.g3"))
                    ->contains(QStringLiteral("\"checkin\":{\"id\":null,\"checkinDate\":null,\"checkedInAt\":null,"
                                              "\"streak\":0}")));
    none.checkin.reset();
    runTask(cache->writeCheckIn(none));
    // Without a record the key is left out altogether rather than written as null, so the two
    // states stay apart in the text.
    EXPECT_FALSE(text(QStringLiteral("group_checkin.v1.u1.g3"))->contains(QStringLiteral("checkin\":")));
}

TEST_F(GroupAccessCacheTest, ABrokenStoredTextIsIgnoredLoggedAndDeleted)
{
    // One valid object is the base of the cases. Most change a single key of it, so the logged
    // error can come from that change alone.
    QJsonObject valid = accessSnapshot(QStringLiteral("g1")).toJson().toObject();
    // Both helpers work on a copy and leave `valid` as it is for the next case.
    const auto with = [&valid](const char* key, const QJsonValue& value) {
        QJsonObject changed = valid;
        changed.insert(QLatin1String(key), value);
        return compact(changed);
    };
    const auto without = [&valid](const char* key) {
        QJsonObject changed = valid;
        changed.remove(QLatin1String(key));
        return compact(changed);
    };
    // The version must be a number: the text "1" is refused although 1.0 passes in the test above.
    // A group id of the wrong kind gives the parser's message, not "Group mismatch", and is
    // handled like the other errors.
    const struct {
        const char* name;
        QString text;
        QString error;
    } cases[] = {
        {"version 2", with("version", 2), QStringLiteral("Unsupported group access cache version")},
        {"no version", without("version"), QStringLiteral("Unsupported group access cache version")},
        {"version as text", with("version", QStringLiteral("1")),
         QStringLiteral("Unsupported group access cache version")},
        {"a JSON list", QStringLiteral("[1, 2]"), QStringLiteral("Invalid cache")},
        {"no JSON", QStringLiteral("{\"version\": 1"), QStringLiteral("Invalid cache")},
        {"another group's id", with("groupId", QStringLiteral("g2")), QStringLiteral("Group mismatch")},
        {"no settings", without("settings"), QStringLiteral("Missing group settings")},
        {"settings as text", with("settings", QStringLiteral("{}")), QStringLiteral("Missing group settings")},
        {"a group id of the wrong kind", with("groupId", 5),
         QStringLiteral("Malformed JSON at GroupAccessSnapshot.groupId: expected a string, got number")},
    };
    const QString key = QStringLiteral("group_access.v1.u1.g1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture collects over the whole test, so it is emptied for the exact comparison
        // below.
        logs.clear();
        storeText(key, c.text);
        EXPECT_FALSE(runTask(cache->readAccess(QStringLiteral("g1"))).has_value());
        EXPECT_EQ(logs.lines(), QStringList{QStringLiteral("[GroupAccessCache] ignored access cache: ") + c.error});
        EXPECT_FALSE(text(key).has_value()) << "deleted";
        EXPECT_FALSE(onPlatform(key));
        // A broken text must not reach memory, or the next case would be answered from there
        // without reading its own text.
        EXPECT_EQ(cache->accessEntries(), 0);
    }

    // Check-in entries go through the same steps but have their own version message and their own
    // log line.
    const QJsonObject checkIn = checkInSnapshot(QStringLiteral("g1")).toJson().toObject();
    QJsonObject other = checkIn;
    other.insert(QStringLiteral("groupId"), QStringLiteral("g2"));
    QJsonObject newer = checkIn;
    newer.insert(QStringLiteral("version"), 3);
    const struct {
        const char* name;
        QString text;
        QString error;
    } checkInCases[] = {
        {"version 3", compact(newer), QStringLiteral("Unsupported check-in cache version")},
        {"a JSON list", QStringLiteral("[]"), QStringLiteral("Invalid cache")},
        {"another group's id", compact(other), QStringLiteral("Group mismatch")},
    };
    const QString checkInKey = QStringLiteral("group_checkin.v1.u1.g1");
    for (const auto& c : checkInCases) {
        SCOPED_TRACE(c.name);
        logs.clear();
        storeText(checkInKey, c.text);
        EXPECT_FALSE(runTask(cache->readCheckIn(QStringLiteral("g1"))).has_value());
        EXPECT_EQ(logs.lines(), QStringList{QStringLiteral("[GroupAccessCache] ignored check-in cache: ") + c.error});
        EXPECT_FALSE(text(checkInKey).has_value());
    }

    // A value that is no text at all is as broken as a bad text.
    logs.clear();
    // The key now holds a boolean, so there is no text to parse, and the error is the one for
    // content of the wrong shape.
    ASSERT_TRUE(runTask(preferences->setBool(key, true)));
    EXPECT_FALSE(runTask(cache->readAccess(QStringLiteral("g1"))).has_value());
    EXPECT_EQ(logs.lines(), QStringList{QStringLiteral("[GroupAccessCache] ignored access cache: Invalid cache")});
    // Looks for the key itself, as the entry was not a text.
    EXPECT_FALSE(preferences->keys().contains(key));

    // An empty text is no entry: nothing logged, nothing deleted.
    logs.clear();
    storeText(key, QString());
    EXPECT_FALSE(runTask(cache->readAccess(QStringLiteral("g1"))).has_value());
    EXPECT_TRUE(logs.lines().isEmpty());
    // The entry is still there, unlike after a broken text.
    EXPECT_TRUE(text(key).has_value());
}

TEST_F(GroupAccessCacheTest, WithoutASignedInUserOrAGroupIdNothingIsReadOrWritten)
{
    // An entry of u1 that must neither be read nor removed while nobody is signed in.
    storeText(QStringLiteral("group_access.v1.u1.g1"),
              compact(accessSnapshot(QStringLiteral("g1")).toJson().toObject()));
    // A missing id and an empty one both mean that nobody is signed in.
    for (const std::optional<QString>& nobody : {std::optional<QString>(), std::optional<QString>(QString())}) {
        account.userId = nobody;
        // A new cache for each round, so that no scope or snapshot from before can answer.
        restart();
        EXPECT_FALSE(runTask(cache->accountScope()).has_value());
        EXPECT_FALSE(runTask(cache->readAccess(QStringLiteral("g1"))).has_value());
        EXPECT_FALSE(runTask(cache->readCheckIn(QStringLiteral("g1"))).has_value());
        runTask(cache->writeAccess(accessSnapshot(QStringLiteral("g2"))));
        runTask(cache->writeCheckIn(checkInSnapshot(QStringLiteral("g2"))));
        runTask(cache->remove(QStringLiteral("g1")));
        EXPECT_EQ(cache->accessEntries() + cache->checkInEntries(), 0);
    }
    // The one key left is the planted one, so remove() without a user has deleted nothing either.
    EXPECT_EQ(preferences->keys(), QSet<QString>{QStringLiteral("group_access.v1.u1.g1")}) << "nothing written";

    account.userId = QStringLiteral("u1");
    restart();
    // Now somebody is signed in and the group id is empty, which stops reads, writes and removal
    // in the same way.
    EXPECT_FALSE(runTask(cache->scopedKey(QString())).has_value());
    EXPECT_FALSE(runTask(cache->readAccess(QString())).has_value());
    runTask(cache->writeAccess(accessSnapshot(QString())));
    runTask(cache->remove(QString()));
    EXPECT_EQ(preferences->keys().size(), 1);
    // User and group are joined with a dot; the kind and the version come in front of this for the
    // stored key.
    EXPECT_EQ(runTask(cache->scopedKey(QStringLiteral("g1"))), QStringLiteral("u1.g1"));
}

TEST_F(GroupAccessCacheTest, TheScopeIsRememberedByReadsAndWritesButNotByRemove)
{
    // Looks up u1 for its keys. Had it been remembered, the lookup after the change to u2 would
    // still answer u1.
    runTask(cache->remove(QStringLiteral("g1")));
    account.userId = QStringLiteral("u2");
    // The argument false asks for the scope without remembering it, so the next lookup goes to the
    // account again.
    EXPECT_EQ(runTask(cache->accountScope(false)), QStringLiteral("u2")) << "remove remembered nothing";
    EXPECT_EQ(runTask(cache->accountScope(false)), QStringLiteral("u2"));
    account.userId = QStringLiteral("u3");
    EXPECT_EQ(runTask(cache->accountScope(false)), QStringLiteral("u3")) << "nor did a lookup that was told not to";
    // Finds no entry, yet it remembers the scope it looked up, which is u3.
    EXPECT_FALSE(runTask(cache->readAccess(QStringLiteral("g1"))).has_value());
    account.userId = QStringLiteral("u4");
    // The account says u4 by now, but the remembered u3 answers. A scope is kept until it is
    // cleared, so a change of account has to go through clearAll().
    EXPECT_EQ(runTask(cache->accountScope()), QStringLiteral("u3")) << "the read remembered u3";
    const int reads = account.reads;
    runTask(cache->writeAccess(accessSnapshot(QStringLiteral("g1"))));
    EXPECT_EQ(account.reads, reads) << "a remembered scope asks no more";
    // Stored under u3, the remembered scope, not under the current u4.
    EXPECT_TRUE(text(QStringLiteral("group_access.v1.u3.g1")).has_value());
}

TEST_F(GroupAccessCacheTest, RemoveDropsBothSnapshotsOfTheGroupDeletingBothKeysAtOnce)
{
    // The second group shows that removal keeps to the group it is given.
    for (const char* group : {"g1", "g2"}) {
        runTask(cache->writeAccess(accessSnapshot(QString::fromLatin1(group))));
        runTask(cache->writeCheckIn(checkInSnapshot(QString::fromLatin1(group))));
    }
    storage->holdRemovals = Completer<void>();
    // The task runs up to its first wait when it is called, so the removals it has started can be
    // checked right away.
    auto removing = cache->remove(QStringLiteral("g1"));
    // With the gate closed, a removal that waited for the one before it would be missing here.
    EXPECT_EQ(storage->removalsStarted, (QStringList{QStringLiteral("quillo.group_access.v1.u1.g1"),
                                                     QStringLiteral("quillo.group_checkin.v1.u1.g1")}))
        << "both deletions run together";
    EXPECT_FALSE(removing.isReady());
    // One completion releases both removals, as they wait on the same gate.
    storage->holdRemovals->complete();
    runTask(std::move(removing));
    EXPECT_EQ(cache->accessEntries(), 1);
    EXPECT_EQ(cache->checkInEntries(), 1);
    EXPECT_FALSE(onPlatform(QStringLiteral("group_access.v1.u1.g1")));
    EXPECT_FALSE(onPlatform(QStringLiteral("group_checkin.v1.u1.g1")));
    EXPECT_TRUE(onPlatform(QStringLiteral("group_access.v1.u1.g2")));
    EXPECT_FALSE(runTask(cache->readAccess(QStringLiteral("g1"))).has_value());
    EXPECT_TRUE(runTask(cache->readCheckIn(QStringLiteral("g2"))).has_value());
}

TEST_F(GroupAccessCacheTest, ClearAllDeletesEveryAccountsKeysAndTheNextAccountUsesItsOwnScope)
{
    runTask(cache->writeAccess(accessSnapshot(QStringLiteral("g1"))));
    runTask(cache->writeCheckIn(checkInSnapshot(QStringLiteral("g1"))));
    // The two keys of u2 must go although u1 is signed in. The others only resemble cache keys:
    // `group_access.v1x` and `group_checkin.v1` lack the dot after the version,
    // `group_accessv1.a.b` the one before it, and the last two belong to other features.
    for (const char* key : {"group_access.v1.u2.g9", "group_checkin.v1.u2.g9", "group_access.v1x", "group_accessv1.a.b",
                            "group_checkin.v1", "friend_remarks_v1", "account_features.v1.u1"})
        storeText(QString::fromLatin1(key), QStringLiteral("{}"));
    runTask(cache->clearAll());
    EXPECT_EQ(preferences->keys(),
              (QSet<QString>{QStringLiteral("group_access.v1x"), QStringLiteral("group_accessv1.a.b"),
                             QStringLiteral("group_checkin.v1"), QStringLiteral("friend_remarks_v1"),
                             QStringLiteral("account_features.v1.u1")}));
    // Nine keys were stored, two by the cache and seven planted; four are deleted and five stay.
    EXPECT_EQ(storage->entries.size(), 5) << "deleted on the platform too";
    EXPECT_EQ(cache->accessEntries() + cache->checkInEntries(), 0);

    account.userId = QStringLiteral("u2");
    // Without the clearing, the scope of u1 would still be remembered and this would be stored
    // under the wrong user.
    runTask(cache->writeAccess(accessSnapshot(QStringLiteral("g1"))));
    EXPECT_TRUE(text(QStringLiteral("group_access.v1.u2.g1")).has_value()) << "the next account's own scope";
    EXPECT_EQ(runTask(cache->accountScope()), QStringLiteral("u2"));

    // The prefix alone is enough, with nothing after its last dot. It must stand at the start of
    // the key, as the last line shows.
    EXPECT_TRUE(isGroupCacheKey(QStringLiteral("group_access.v1.")));
    EXPECT_TRUE(isGroupCacheKey(QStringLiteral("group_checkin.v1.u.g")));
    EXPECT_FALSE(isGroupCacheKey(QStringLiteral("group_checkin.v1x.u.g")));
    EXPECT_FALSE(isGroupCacheKey(QStringLiteral("x.group_access.v1.u.g")));
}

TEST_F(GroupAccessCacheTest, MemoryIsFilledFirstAndAFailedPreferenceWriteReachesTheCaller)
{
    storage->refuseWrites = true;
    // The platform answers false instead of throwing, and the caller still gets an exception, so a
    // refusal cannot pass unnoticed.
    EXPECT_THROW(runTask(cache->writeAccess(accessSnapshot(QStringLiteral("g1")))), std::runtime_error);
    // Memory was filled before the write failed, so this account goes on with the new value until
    // the next start.
    EXPECT_EQ(runTask(cache->readAccess(QStringLiteral("g1"))), accessSnapshot(QStringLiteral("g1")))
        << "memory holds it";
    storage->refuseWrites = false;
    storage->failWrites = true;
    // An error thrown by the platform arrives with its own type.
    EXPECT_THROW(runTask(cache->writeCheckIn(checkInSnapshot(QStringLiteral("g1")))), PreferenceStorageError);
    EXPECT_TRUE(runTask(cache->readCheckIn(QStringLiteral("g1"))).has_value());
    // Drops the memory and leaves what the platform holds, which is nothing.
    restart();
    EXPECT_FALSE(runTask(cache->readAccess(QStringLiteral("g1"))).has_value()) << "the platform never took it";
}

TEST_F(GroupAccessCacheTest, AClearingThatOvertakesTheUserIdLookupLeavesNothingOfTheAccountThatLeft)
{
    // Both calls below stop in the lookup of the user id, before they know which key to use.
    account.hold = Completer<void>();
    auto writing = cache->writeAccess(accessSnapshot(QStringLiteral("g1")));
    auto reading = cache->readCheckIn(QStringLiteral("g1"));
    // Finishes while the lookups are still held, so clearing does not wait for them.
    runTask(cache->clearAll());
    // Both lookups now answer u1, the user who has left. The calls must notice that a clearing
    // came in between and give up: the write stores nothing and the read returns nothing.
    account.hold->complete();
    runTask(std::move(writing));
    EXPECT_FALSE(runTask(std::move(reading)).has_value());
    EXPECT_TRUE(preferences->keys().isEmpty()) << "nothing written after sign-out";
    EXPECT_EQ(cache->accessEntries(), 0);
    account.hold.reset();
    // The account changes without another clearing, so a remembered u1 would show in the next
    // line.
    account.userId = QStringLiteral("u2");
    EXPECT_EQ(runTask(cache->accountScope()), QStringLiteral("u2")) << "the old id was not remembered";
}

TEST_F(GroupAccessCacheTest, SnapshotFromAConversationAndBackOntoOne)
{
    // No role is given explicitly. It has to be found by matching `myUserId` with the member entry
    // of the same id.
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.ownerId = QStringLiteral("u9");
    f.myUserId = QStringLiteral("u1");
    UserSummary::Fields me;
    me.id = QStringLiteral("u1");
    f.members = {GroupMember{UserSummary(me), GroupRole::Admin}};
    f.settings = GroupSettings::detailDefaults();
    f.myAbilities = GroupAbilities{false, true, false, true};
    f.features = {{QStringLiteral("gifts"), true}};
    const GroupConversation group(f);
    // 20:00 at eight hours ahead of UTC, which the snapshot must turn into 12:00 UTC.
    const QDateTime local = QDateTime(QDate(2024, 3, 1), QTime(20, 0), QTimeZone(8 * 3600));
    const GroupAccessSnapshot snapshot = GroupAccessSnapshot::fromConversation(group, local);
    EXPECT_EQ(snapshot.groupId, QStringLiteral("g1"));
    EXPECT_EQ(snapshot.ownerId, QStringLiteral("u9"));
    EXPECT_EQ(snapshot.myRole, GroupRole::Admin) << "my role by the member entry";
    EXPECT_EQ(snapshot.abilities, f.myAbilities);
    EXPECT_EQ(snapshot.features, f.features);
    // The conversation carries no such map, and the snapshot keeps that as no value instead of an
    // empty map.
    EXPECT_FALSE(snapshot.effectiveFeatures.has_value());
    EXPECT_EQ(snapshot.cachedAtUtc.timeSpec(), Qt::UTC);
    EXPECT_EQ(snapshot.cachedAtUtc, QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC));

    // Has only an id and a name, so everything else checked on the result must come from the
    // snapshot.
    GroupConversation::Fields bare;
    bare.id = QStringLiteral("g1");
    bare.name = QStringLiteral("Crew");
    const GroupConversation applied =
        accessSnapshot(QStringLiteral("g1"), GroupRole::Owner).applyTo(GroupConversation(bare));
    EXPECT_EQ(applied->ownerId, QStringLiteral("u9"));
    EXPECT_EQ(applied->explicitMyRole, GroupRole::Owner);
    EXPECT_EQ(applied.myRole(), GroupRole::Owner);
    EXPECT_EQ(applied->settings, accessSnapshot(QStringLiteral("g1")).settings);
    EXPECT_EQ(applied->myAbilities, (GroupAbilities{true, false, true, false}));
    EXPECT_EQ(applied->features, accessSnapshot(QStringLiteral("g1")).features);
    EXPECT_EQ(applied->name, QStringLiteral("Crew")) << "the rest is kept";
}

}  // namespace
}  // namespace quillo
