// How a group detail loads, against the reference server: the single-flight
// refresh with its one follow-up, the first load and its retry, access lost
// on 403 or 404 (with the cached snapshots) but not on a time-out, how a
// fresh record merges with the current one, the restore from the cache and
// the features it does or does not ask for.
#include "tests/groups/group_detail_fixture.h"

#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr auto kLong = kGroupWait;

// Sides follow the fixture's order: 0 is the owner, 1 the admin, 2 the member. Requests are
// counted by path, and the path holds the group id, so each loop round below adds a group of its
// own and starts counting from zero.
class GroupDetailLoadingTest : public GroupDetailTest {
protected:
    // The preference keys of this group's two cached snapshots on a side.
    QStringList cachedKeys(int side, const QString& id)
    {
        // Matches on the id as the key's last dot-separated part, then keeps only the first two
        // parts, so a key that starts with group_access.v1 and ends with this id comes back as
        // "group_access.v1". Keys of other groups on the same client are left out.
        QStringList found;
        for (const QString& key : sides[side].client->preferences->keys()) {
            if (isGroupCacheKey(key) && key.endsWith(QStringLiteral(".") + id))
                found << key.section(QLatin1Char('.'), 0, 1);
        }
        // Sorted, so a comparison with a fixed list does not depend on the order in which the
        // preferences return their keys.
        found.sort();
        return found;
    }

    GroupCheckInSnapshot checkInOf(const QString& id)
    {
        // The smallest check-in snapshot a test needs: the group id ties it to the group under
        // test, and the fixed dates keep it independent of the day the test runs.
        GroupCheckInSnapshot s;
        s.groupId = id;
        s.today = QStringLiteral("2027-01-01");
        s.timezone = QStringLiteral("UTC");
        s.cachedAtUtc = QDateTime(QDate(2027, 1, 1), QTime(8, 0), Qt::UTC);
        return s;
    }

    // A detail answer of the owner's view, shaped by hand: two members and no
    // member count unless given.
    QJsonObject handMadeDetail(const QString& id, std::optional<int> memberCount = std::nullopt)
    {
        // One members entry, with the user id both beside the role and inside the nested user
        // object.
        const auto entry = [](const QString& userId, const char* role, const char* name) {
            return QJsonObject{
                {QStringLiteral("userId"), userId},
                {QStringLiteral("role"), QLatin1String(role)},
                {QStringLiteral("user"),
                 QJsonObject{{QStringLiteral("id"), userId}, {QStringLiteral("displayName"), QLatin1String(name)}}}};
        };
        QJsonObject body{
            {QStringLiteral("id"), id},
            {QStringLiteral("type"), QStringLiteral("GROUP")},
            {QStringLiteral("name"), QStringLiteral("Crew")},
            {QStringLiteral("createdById"), ownerId},
            {QStringLiteral("myRole"), QStringLiteral("OWNER")},
            {QStringLiteral("members"), QJsonArray{entry(ownerId, "OWNER", "Olive"), entry(adminId, "ADMIN", "Adam")}}};
        // Without a count the key is absent rather than null or 0, which is what lets a test tell
        // "not told" from a real number.
        if (memberCount)
            body.insert(QStringLiteral("memberCount"), *memberCount);
        return body;
    }
};

TEST_F(GroupDetailLoadingTest, CallsDuringARunMakeExactlyOneFurtherRefresh)
{
    // Two and ten extra calls must cost the same, so the follow-up is shown to be one per run and
    // not one per call.
    for (const int calls : {2, 10}) {
        SCOPED_TRACE(calls);
        const QString id = addGroup();
        auto detail = detailOf(1, id);
        // The restore comes first and sends no detail request itself, so the GETs counted below
        // all come from the refreshes.
        runTask(detail->restoreCached(), kLong);
        hold("GET", detailPath(id), 400);
        auto first = detail->refresh();
        // The tasks are kept and awaited later. All these calls are made while the first answer is
        // held back for 400 ms, so they land inside the running refresh.
        std::vector<QCoro::Task<void>> more;
        for (int i = 0; i < calls; ++i)
            more.push_back(detail->refresh());
        runTask(std::move(first), kLong);
        for (auto& task : more)
            runTask(std::move(task), kLong);
        // Counted only after the run has ended and the detached work is done, so a surplus request
        // sent late would still show up.
        ASSERT_TRUE(waitUntil([&] { return !detail->isRefreshing(); }, kLong));
        settle();
        EXPECT_EQ(detailRequests(id), 2);
        // This counts calls, not requests: with 2 further calls it is 3, with 10 it is 11, while
        // the server sees 2 GETs in both rounds.
        EXPECT_EQ(detail->refreshCount(), calls + 1);
    }
}

TEST_F(GroupDetailLoadingTest, ASettledRefreshAnswersTheRecordAfterTheFollowUp)
{
    const QString id = addGroup();
    auto detail = detailOf(0, id);
    runTask(detail->restoreCached(), kLong);
    hold("GET", detailPath(id), 400);
    auto first = detail->refresh();
    // A follow-up is marked while the first answer is held back.
    auto follow = detail->refresh();
    // The lock is set on the server after both refresh calls were made, so the record answered
    // below can show it only if it comes from an answer produced after this change.
    changeGroup(id, QJsonObject{{QStringLiteral("locked"), true}});
    // A third caller during the run: it waits for the run to end instead of marking more work,
    // hence the two requests expected below.
    const GroupConversation settled = runTask(detail->refreshSettled(), kLong);
    EXPECT_TRUE(settled->lockedAt.has_value());
    EXPECT_FALSE(detail->isRefreshing()) << "answered once the follow-up ended too";
    EXPECT_EQ(detailRequests(id), 2) << "no refresh beyond the one follow-up";
    runTask(std::move(first), kLong);
    runTask(std::move(follow), kLong);
    settle();
}

TEST_F(GroupDetailLoadingTest, ASecondFirstLoadIsTheFinishedOneAndAFailedOneRetries)
{
    const QString id = addGroup();
    auto loaded = detailOf(0, id);
    runTask(loaded->ensureLoaded(), kLong);
    settle();
    ASSERT_TRUE(loaded->isLoaded());
    // The task is inspected without running the event loop, so being ready here means it was
    // complete when it was returned.
    auto again = loaded->ensureLoaded();
    EXPECT_TRUE(again.isReady()) << "the finished first load, nothing awaited";
    settle();
    EXPECT_EQ(detailRequests(id), 1) << "nothing sent";

    // Nothing cached on the admin's side and the first answer refused: the
    // next first load is a plain refresh.
    admin.respond(scope, QStringLiteral("GET"), detailPath(id), 404,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("CONVERSATION_NOT_FOUND")}});
    auto refused = detailOf(1, id);
    runTask(refused->ensureLoaded(), kLong);
    // The 404 both marks the refresh as failed and takes the access away. The second ensureLoaded
    // has to undo both, and it can because the prepared refusal answers one request only.
    EXPECT_TRUE(refused->refreshFailed());
    EXPECT_FALSE(refused->hasAccess());
    EXPECT_EQ(refused->refreshCount(), 1);
    runTask(refused->ensureLoaded(), kLong);
    EXPECT_EQ(refused->refreshCount(), 2) << "the retry";
    EXPECT_TRUE(refused->hasAccess());
    EXPECT_FALSE(refused->refreshFailed());
    EXPECT_EQ(refused->group().myRole(), GroupRole::Admin);
    // Counted over both clients: one from the owner's load, then the admin's refused request and
    // the retry.
    EXPECT_EQ(detailRequests(id), 3);
}

TEST_F(GroupDetailLoadingTest, ForbiddenAndMissingDropTheSnapshotsATimeOutKeepsThem)
{
    struct Case {
        const char* name;
        int status;  // 0: the server stalls past the receive time-out
        bool accessAfter;
        QStringList keysAfter;
    };
    // In the sorted order that cachedKeys returns, since the lists are compared as a whole.
    const QStringList both{QStringLiteral("group_access.v1"), QStringLiteral("group_checkin.v1")};
    const Case cases[] = {
        {"404", 404, false, {}},
        {"403", 403, false, {}},
        {"time-out", 0, true, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addGroup();
        auto detail = detailOf(0, id);
        runTask(detail->ensureLoaded(), kLong);
        // The load leaves only the access snapshot behind, so the check-in one is written by hand;
        // otherwise the case could not show that both are dropped or kept together.
        runTask(sides[0].cache->writeCheckIn(checkInOf(id)), kLong);
        settle();
        ASSERT_TRUE(detail->isLoaded());
        ASSERT_EQ(cachedKeys(0, id), both);
        // Taken before the failing refresh, to prove that even losing access leaves the shown
        // record equal to the old one.
        const GroupConversation before = detail->group();

        if (c.status == 0) {
            // The receive time-out of 300 ms runs out well before the 1500 ms the answer is held,
            // so the client gives up without any status from the server.
            sides[0].client->http->setTimeouts(std::chrono::seconds(15), std::chrono::seconds(15),
                                               std::chrono::milliseconds(300));
            hold("GET", detailPath(id), 1500);
        } else {
            // With a message: a bare 403 would sign the client out.
            admin.respond(scope, QStringLiteral("GET"), detailPath(id), c.status,
                          QJsonObject{{QStringLiteral("code"), QStringLiteral("NOPE")},
                                      {QStringLiteral("message"), QStringLiteral("no")}});
        }
        runTask(detail->refresh(), kLong);
        // The client is shared by all cases, so the normal limits return before anything else is
        // sent through it.
        sides[0].client->http->setTimeouts(std::chrono::seconds(15), std::chrono::seconds(15),
                                           std::chrono::seconds(15));
        EXPECT_TRUE(detail->refreshFailed());
        EXPECT_EQ(detail->hasAccess(), c.accessAfter);
        EXPECT_EQ(cachedKeys(0, id), c.keysAfter);
        EXPECT_EQ(detail->group(), before) << "the record stays on screen";
        EXPECT_FALSE(detail->isRefreshing());
        settle();
        hooks.closeDialogs();
    }
}

TEST_F(GroupDetailLoadingTest, AFreshRecordMergesWithTheCurrentOne)
{
    const QDateTime lockTime(QDate(2026, 12, 30), QTime(9, 0), Qt::UTC);
    ChatMessage::Fields last;
    last.id = QStringLiteral("m-last");
    last.content = QStringLiteral("see you");
    // Each case changes the starting row, may load a members page, and then refreshes against
    // either a hand-made answer or, with nullopt, the reference server's own.
    struct Case {
        const char* name;
        std::function<void(GroupConversation::Fields&)> row;
        bool pageFirst;  // a members page before the refresh
        std::optional<QJsonObject> answer;
        std::function<void(const GroupDetailViewModel&)> check;
    };
    // The cases are built before their groups exist, so the answers carry this text until the loop
    // puts the real id in its place.
    const QString placeholder = QStringLiteral("{id}");
    const Case cases[] = {
        {"no member count keeps the previous one", [](GroupConversation::Fields& f) { f.memberCount = 7; }, false,
         handMadeDetail(placeholder),
         [](const GroupDetailViewModel& d) {
             // The answer lists two members but gives no count, so a result of 2 here would mean
             // the summaries had replaced the known 7.
             EXPECT_EQ(d.memberCount(), 7);
             EXPECT_EQ(d.group()->memberCount, 7);
         }},
        {"no count before either counts the summaries", [](GroupConversation::Fields&) {}, false,
         handMadeDetail(placeholder), [](const GroupDetailViewModel& d) { EXPECT_EQ(d.memberCount(), 2); }},
        {"the server's count wins", [](GroupConversation::Fields& f) { f.memberCount = 7; }, false,
         handMadeDetail(placeholder, 41), [](const GroupDetailViewModel& d) { EXPECT_EQ(d.memberCount(), 41); }},
        {"paged members stay", [](GroupConversation::Fields&) {}, true, handMadeDetail(placeholder, 2),
         [](const GroupDetailViewModel& d) {
             EXPECT_EQ(d.group()->members.size(), 3) << "the page's three, not the detail's two";
             EXPECT_EQ(d.group()->memberUsers.size(), 3);
             EXPECT_TRUE(d.membersFromPaging());
         }},
        {"pins, mute, unread and last messages stay",
         [&](GroupConversation::Fields& f) {
             f.pinned = true;
             f.pinnedAt = lockTime;
             f.muted = true;
             f.unreadCount = 5;
             f.lastMessages = {ChatMessage(last)};
         },
         false, std::nullopt,
         [&](const GroupDetailViewModel& d) {
             EXPECT_TRUE(d.group()->pinned);
             EXPECT_EQ(d.group()->pinnedAt, lockTime);
             EXPECT_TRUE(d.group()->muted);
             EXPECT_EQ(d.group()->unreadCount, 5);
             // An ASSERT leaves only this lambda, which is enough to keep first() from being
             // called on an empty list.
             ASSERT_EQ(d.group()->lastMessages.size(), 1);
             EXPECT_EQ(d.group()->lastMessages.first()->content, QStringLiteral("see you"));
             EXPECT_EQ(d.group()->members.size(), 3) << "the server's members";
         }},
        {"a record without a lock clears it", [&](GroupConversation::Fields& f) { f.lockedAt = lockTime; }, false,
         std::nullopt, [](const GroupDetailViewModel& d) { EXPECT_EQ(d.group()->lockedAt, std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addGroup();
        GroupConversation::Fields f = row(id).fields();
        f.myUserId = ownerId;
        // Applied last, so a case can override anything the plain row sets.
        c.row(f);
        auto detail = liveDetailOf(0, id, GroupConversation(f));
        runTask(detail->restoreCached(), kLong);
        if (c.pageFirst) {
            runTask(detail->loadMembersPage(), kLong);
            ASSERT_EQ(detail->group()->members.size(), 3);
        }
        if (c.answer) {
            QJsonObject body = *c.answer;
            // Replaces the placeholder, as insert overwrites an existing key.
            body.insert(QStringLiteral("id"), id);
            admin.respond(scope, QStringLiteral("GET"), detailPath(id), 200, body);
        }
        runTask(detail->refresh(), kLong);
        ASSERT_TRUE(detail->isLoaded());
        c.check(*detail);
        settle();
    }
}

TEST_F(GroupDetailLoadingTest, TheFirstNotificationShowsTheCachedOwnerRoleAndSettings)
{
    // The list row carries neither owner nor settings, so when these values show up before the
    // server has answered, they can only come from the snapshot.
    const QString id = addGroup(QJsonObject{{QStringLiteral("sendMessagesPermission"), QStringLiteral("ADMINS")},
                                            {QStringLiteral("autoCheckin"), false}});
    runTask(detailOf(1, id)->ensureLoaded(), kLong);
    settle();

    // The next opening of the group, while the server takes its time.
    hold("GET", detailPath(id), 800);
    auto detail = detailOf(1, id);
    std::optional<GroupConversation> firstShown;
    // Both flags start at the opposite of what is expected, so the checks below cannot pass on
    // values that were never captured.
    bool accessAtFirst = false;
    bool refreshingAtFirst = true;
    QObject::connect(detail.get(), &ViewModelBase::changed, [&] {
        // Only the first notification counts; later ones, such as those of the refresh, must not
        // overwrite what was captured.
        if (firstShown)
            return;
        firstShown = detail->group();
        accessAtFirst = detail->hasAccess();
        refreshingAtFirst = detail->isRefreshing();
    });
    auto loading = detail->ensureLoaded();
    ASSERT_TRUE(waitUntil([&] { return firstShown.has_value(); }, kLong));
    EXPECT_FALSE(refreshingAtFirst) << "before the request";
    EXPECT_TRUE(accessAtFirst);
    // The first dereference opens the optional, the arrow then reaches the record's fields;
    // myRole() belongs to the conversation itself and needs only one step.
    EXPECT_EQ((*firstShown)->ownerId, ownerId);
    EXPECT_EQ(firstShown->myRole(), GroupRole::Admin);
    EXPECT_EQ((*firstShown)->settings.sendMessages, GroupPermission::Admins);
    EXPECT_FALSE((*firstShown)->settings.autoCheckin);
    EXPECT_TRUE(detail->cacheRestored());
    runTask(std::move(loading), kLong);
    EXPECT_TRUE(detail->isLoaded());
}

TEST_F(GroupDetailLoadingTest, AnOwnersSnapshotAsksForFeaturesOnlyWithoutTheirAnswer)
{
    const QString featuresPath = QStringLiteral("/api/groups/%1/features");
    struct Case {
        const char* name;
        std::optional<QMap<QString, bool>> effective;
        int featureRequests;
        bool resolvedAfterRestore;
    };
    const Case cases[] = {
        {"with effective features", QMap<QString, bool>{{QStringLiteral("redPackets"), false}}, 0, true},
        {"without", std::nullopt, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addGroup();
        GroupConversation::Fields f = row(id).fields();
        f.ownerId = ownerId;
        f.myUserId = ownerId;
        f.explicitMyRole = GroupRole::Owner;
        // Written straight to the cache, without a load, so the presence of the effective features
        // is the only difference between the two cases.
        const GroupAccessSnapshot snapshot = GroupAccessSnapshot::fromConversation(
            GroupConversation(f), QDateTime(QDate(2027, 1, 1), QTime(7, 0), Qt::UTC), c.effective);
        runTask(sides[0].cache->writeAccess(snapshot), kLong);

        auto detail = detailOf(0, id);
        runTask(detail->restoreCached(), kLong);
        // The features request may outlive the restore as detached work, so it has to finish
        // before requests are counted and the answer is read.
        settle();
        EXPECT_EQ(requestsOf("GET", featuresPath.arg(id)).size(), c.featureRequests);
        EXPECT_EQ(detail->featuresResolved(), c.resolvedAfterRestore);
        EXPECT_EQ(detailRequests(id), 0) << "a restore alone fetches no detail";
        // An empty map and nullopt differ: the first is an answer that names no feature, the
        // second means no answer was obtained, as in the failed request at the end.
        if (c.effective)
            EXPECT_EQ(detail->featuresAnswer(), c.effective);
        else
            EXPECT_EQ(detail->featuresAnswer(), (QMap<QString, bool>{})) << "the server's (empty) answer";
    }

    // A failed features request still counts as resolved.
    const QString id = addGroup();
    admin.respond(scope, QStringLiteral("GET"), featuresPath.arg(id), 500,
                  QJsonObject{{QStringLiteral("code"), QStringLiteral("BROKEN")}});
    auto detail = detailOf(0, id);
    QSignalSpy changes(detail.get(), &ViewModelBase::changed);
    runTask(detail->loadFeatures(), kLong);
    EXPECT_TRUE(detail->featuresResolved());
    EXPECT_EQ(detail->featuresAnswer(), std::nullopt);
    // The failure is still announced, exactly once, so a listener waiting for the features to
    // resolve is not left hanging.
    EXPECT_EQ(changes.count(), 1);
}

}  // namespace
