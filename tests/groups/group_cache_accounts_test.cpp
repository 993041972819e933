// Two accounts signing in one after the other on one wired client against
// the reference server: the first account's group snapshots are written
// under its own id, its sign-out takes them out of memory and the
// preferences, and the second account starts empty under its own scope.
#include "lib/app/session_flags.h"
#include "lib/app/startup/wiring_options.h"
#include "lib/groups/group_access_cache.h"
#include "lib/session/sign_out.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>

namespace quillo {
namespace {

using testing::runTask;

// Runs account creation, sign-in, caching and sign-out through the services the locator holds once
// wire() has run. newAccount() keeps each session by user id, and signIn() copies one of them into
// the stored session keys. cacheGroup() then fetches and writes as whoever is signed in.
// groupKeys() goes past the cache to the platform's entries, so what is stored and what is in
// memory are checked separately.
class GroupCacheAccountsTest : public testing::WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        wire(testing::testWiringOptions(admin.urlText()));
        // Needs wire() to have run first, since the client comes out of the locator.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        setRouterHooks(&router);
    }
    void TearDown() override
    {
        // The hooks hold a bare pointer to the router member, so it is cleared while that member
        // still exists.
        setRouterHooks(nullptr);
        WiredAppTest::TearDown();
    }

    QString newAccount(const QString& name)
    {
        const QJsonObject session = admin.createSession(QJsonObject{{QStringLiteral("displayName"), name}});
        const QString id = session.value("user").toObject().value("id").toString();
        // The whole session is kept because signIn() needs its tokens and device id, not just the
        // id returned here.
        sessions.insert(id, session);
        return id;
    }
    void signIn(const QString& userId)
    {
        // An id that newAccount() did not return gives an empty object here, and with it empty
        // tokens.
        const QJsonObject session = sessions.value(userId);
        store(session_key::kAccessToken, session.value("accessToken").toString());
        store(session_key::kRefreshToken, session.value("refreshToken").toString());
        store(session_key::kDeviceId, session.value("deviceId").toString());
        store(session_key::kUserId, userId);
        // Set last, so that code which sees the flag finds the tokens and the user id already
        // stored.
        setSignedIn(true);
    }
    // The group cache's keys on the platform, without the store's prefix.
    QStringList groupKeys() const
    {
        QStringList keys;
        const QString prefix = QString::fromLatin1(AppPreferences::kKeyPrefix);
        for (const QString& key : preferences->entries.keys()) {
            if (isGroupCacheKey(key.mid(prefix.size())))
                keys << key.mid(prefix.size());
        }
        return keys;
    }
    // The group's detail as the signed-in user sees it, cached with a check-in.
    GroupConversation cacheGroup(const QString& groupId)
    {
        const auto repository = ServiceLocator::instance().get<GroupRepository>();
        const GroupConversation group = runTask(repository->getDetail(groupId));
        runTask(cache()->writeAccess(GroupAccessSnapshot::fromConversation(group, QDateTime::currentDateTimeUtc())));
        // Built by hand instead of fetched: the test looks at whether a check-in is there, not at
        // its content.
        GroupCheckInSnapshot checkIn;
        checkIn.groupId = groupId;
        checkIn.today = QStringLiteral("2024-03-01");
        checkIn.timezone = QStringLiteral("UTC");
        checkIn.cachedAtUtc = QDateTime::currentDateTimeUtc();
        runTask(cache()->writeCheckIn(checkIn));
        // This is the server's answer, not the cached copy, so the test reads the snapshot back
        // separately.
        return group;
    }
    std::shared_ptr<GroupAccessCache> cache() { return ServiceLocator::instance().get<GroupAccessCache>(); }

    testing::ServerAdmin admin;
    QString scope = testing::ServerAdmin::newScope();
    testing::RecordingRouter router;
    QMap<QString, QJsonObject> sessions;
};

TEST_F(GroupCacheAccountsTest, SignOutTakesTheFirstAccountsSnapshotsAndTheNextStartsEmptyUnderItsOwnScope)
{
    const QString ann = newAccount(QStringLiteral("Ann"));
    const QString bob = newAccount(QStringLiteral("Bob"));
    // Both accounts belong to the same group, so the account id is the one part of the keys that
    // differs between them.
    const QJsonObject world{
        {"conversations",
         QJsonArray{
             QJsonObject{{"type", "GROUP"}, {"name", "Crew"}, {"members", QJsonArray{ann, bob}}, {"owner", ann}}}}};
    const QString group = admin.seedChat(world).value("conversations").toArray()[0].toObject().value("id").toString();

    signIn(ann);
    EXPECT_EQ(cacheGroup(group).myRole(), GroupRole::Owner);
    // Comparing whole lists also rules out extra keys. For user u1 and group g1 they are
    // group_access.v1.u1.g1 and group_checkin.v1.u1.g1.
    EXPECT_EQ(groupKeys(), (QStringList{QStringLiteral("group_access.v1.") + ann + QLatin1Char('.') + group,
                                        QStringLiteral("group_checkin.v1.") + ann + QLatin1Char('.') + group}));
    EXPECT_EQ(cache()->accessEntries(), 1);
    EXPECT_EQ(cache()->checkInEntries(), 1);
    const auto annsAccess = runTask(cache()->readAccess(group));
    ASSERT_TRUE(annsAccess.has_value());
    EXPECT_EQ(annsAccess->myRole, GroupRole::Owner);

    runTask(signOut(), std::chrono::seconds(20));
    EXPECT_FALSE(isSignedIn());
    EXPECT_TRUE(groupKeys().isEmpty()) << groupKeys().join(", ").toStdString();
    EXPECT_EQ(cache()->accessEntries(), 0);
    EXPECT_EQ(cache()->checkInEntries(), 0);
    EXPECT_FALSE(runTask(cache()->accountScope()).has_value()) << "nobody is signed in";
    // A sign-out that emptied the cache but logged a line with this prefix would still fail.
    EXPECT_TRUE(logs.startingWith(QStringLiteral("[SessionReset] GroupAccessCache")).isEmpty());

    signIn(bob);
    // Read before Bob caches anything, so a hit could only come from what Ann left behind.
    EXPECT_FALSE(runTask(cache()->readAccess(group)).has_value()) << "Ann's snapshot left with her";
    EXPECT_FALSE(runTask(cache()->readCheckIn(group)).has_value());
    EXPECT_EQ(runTask(cache()->accountScope()), bob);
    EXPECT_EQ(cacheGroup(group).myRole(), GroupRole::Member);
    EXPECT_EQ(groupKeys(), (QStringList{QStringLiteral("group_access.v1.") + bob + QLatin1Char('.') + group,
                                        QStringLiteral("group_checkin.v1.") + bob + QLatin1Char('.') + group}));
    const auto bobsAccess = runTask(cache()->readAccess(group));
    ASSERT_TRUE(bobsAccess.has_value());
    EXPECT_EQ(bobsAccess->myRole, GroupRole::Member);
    // The role is the viewer's and the owner is the group's, so Bob's snapshot says Member and
    // still names Ann.
    EXPECT_EQ(bobsAccess->ownerId, ann);
}

}  // namespace
}  // namespace quillo
