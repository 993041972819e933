// The group detail view model against the reference server, with an owner,
// an admin and a member each on a client of their own: the refresh and its
// single flight with one follow-up, access confirmed and lost on 403 or 404,
// the first load from the access cache, the lock state of a socket map, and
// the send rules of admin-only and locked groups as all three clients see
// them, with the server refusing what they forbid.
#include "tests/groups/group_detail_fixture.h"
#include "tests/support/log_capture.h"

#include <QSignalSpy>
#include <QUuid>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr auto kLong = kGroupWait;

// The status and code the server refused a send with; none when it went.
std::optional<std::pair<int, QString>> refusalOf(ChatClient* client, const QString& id)
{
    // A text into the group through the client's real send path.
    const QString clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // runTask hands on the exception of a failed send. One that toApiError cannot read is thrown
    // again unchanged, so a timeout or a broken setup fails the test and is not mistaken for a
    // refusal.
    try {
        runTask(client->chat->sendMessage(clientId, QStringLiteral("hello"), id, std::nullopt, client->userId), kLong);
    } catch (...) {
        const std::optional<ApiError> error = toApiError(std::current_exception());
        if (!error)
            throw;
        // A status or code the error lacks becomes 0 or an empty text. The pair then simply
        // differs from an expected one such as 403 with FORBIDDEN, and no empty optional is read.
        return std::make_pair(error->statusCode().value_or(0), error->code().value_or(QString()));
    }
    return std::nullopt;
}

TEST_F(GroupDetailTest, ARefreshLoadsTheRecordConfirmsAccessAndFlagsItselfWhileItRuns)
{
    const QString id = addGroup();
    auto detail = detailOf(0, id);
    EXPECT_FALSE(detail->accessConfirmed());
    EXPECT_FALSE(detail->isLoaded());
    EXPECT_EQ(detail->memberCount(), std::nullopt);
    QList<bool> refreshingAtEachChange;
    QObject::connect(detail.get(), &ViewModelBase::changed, [&] { refreshingAtEachChange << detail->isRefreshing(); });

    runTask(detail->refresh(), kLong);
    settle();
    // The restore, the start, the new record at the end, the owner's
    // features and the check-in status; the last two load beside the refresh
    // and may land before its end.
    ASSERT_EQ(refreshingAtEachChange.size(), 5);
    // The fatal size check above guarantees that front() and at(1) exist.
    EXPECT_FALSE(refreshingAtEachChange.front()) << "the restore comes before the request";
    EXPECT_TRUE(refreshingAtEachChange.at(1)) << "the start";
    EXPECT_FALSE(refreshingAtEachChange.back());
    // The index just after the last true. For false, true, true, false, false it is 2 + 1 = 3:
    // entries 1 and 2 must then be true and entries 3 and 4 false. The split is computed because
    // the two side loads may land on either side of the refresh's end.
    const qsizetype ended = refreshingAtEachChange.lastIndexOf(true) + 1;
    EXPECT_EQ(refreshingAtEachChange.mid(1, ended - 1), QList<bool>(ended - 1, true)) << "one run while it runs";
    EXPECT_EQ(refreshingAtEachChange.mid(ended), QList<bool>(5 - ended, false))
        << ::testing::PrintToString(refreshingAtEachChange);
    EXPECT_TRUE(detail->cacheRestored());
    EXPECT_TRUE(detail->featuresResolved());
    EXPECT_TRUE(detail->accessConfirmed());
    EXPECT_TRUE(detail->isLoaded());
    EXPECT_EQ(detail->lastError(), std::nullopt);
    EXPECT_EQ(detail->memberCount(), 3);
    EXPECT_EQ(detail->group()->ownerId, ownerId);
    EXPECT_EQ(detail->group().myRole(), GroupRole::Owner);
    EXPECT_EQ(detail->group()->lockedAt, std::nullopt);

    // The confirmed access is remembered for the next page of this account.
    settle();
    // Read straight from the first client's cache and not through the view model, so this proves
    // that the entry was written. The settle() before it gives the write time to finish.
    const std::optional<GroupAccessSnapshot> cached = runTask(sides[0].cache->readAccess(id), kLong);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->ownerId, ownerId);
    EXPECT_EQ(cached->myRole, GroupRole::Owner);
}

TEST_F(GroupDetailTest, CallsWhileARefreshRunsMakeOneFollowUpThatSeesWhatChangedMeanwhile)
{
    const QString id = addGroup();
    auto detail = detailOf(1, id);
    // Restoring first takes that step out of the refresh below. The refresh then flags itself
    // before the call returns, which the isRefreshing() check right after it relies on.
    runTask(detail->restoreCached(), kLong);
    admin.addRule(scope, QJsonObject{{QStringLiteral("method"), QStringLiteral("GET")},
                                     {QStringLiteral("path"), detailPath(id)},
                                     {QStringLiteral("delayMs"), 400}});
    // A QCoro task starts running when it is called, not when it is awaited. The request is
    // therefore already under way when the second and third calls arrive, and those two have a run
    // to join.
    auto first = detail->refresh();
    EXPECT_TRUE(detail->isRefreshing());
    auto second = detail->refresh();
    auto third = detail->refresh();
    // Locked while the first answer is still held back.
    changeGroup(id, QJsonObject{{QStringLiteral("locked"), true}});

    // The second call is awaited before the first on purpose: it ends with the first run, at a
    // moment when the follow-up has been sent but not answered. That is why two fetches are
    // counted while the detail still refreshes.
    runTask(std::move(second), kLong);
    EXPECT_EQ(detail->fetchCount(), 2) << "a waiting caller completes with the run it joined; the follow-up is sent";
    EXPECT_TRUE(detail->isRefreshing());
    runTask(std::move(first), kLong);
    runTask(std::move(third), kLong);
    // The three tasks can all be done while the follow-up is still running, so its end has to be
    // awaited separately before the counts and the record are final.
    ASSERT_TRUE(waitUntil([&] { return !detail->isRefreshing(); }, kLong));
    EXPECT_EQ(detail->fetchCount(), 2);
    // Three calls but two requests: the first call made one, and the two that came during it share
    // the other.
    EXPECT_EQ(detail->refreshCount(), 3);
    EXPECT_EQ(detailRequests(id), 2);
    // The follow-up leaves after the lock was set, so its answer must carry the lock whatever the
    // delayed first answer contained.
    EXPECT_TRUE(detail->group()->lockedAt.has_value());

    // Once idle, a refresh is a request of its own again.
    runTask(detail->refresh(), kLong);
    EXPECT_EQ(detailRequests(id), 3);
}

TEST_F(GroupDetailTest, ForbiddenOrMissingClearsTheAccessOtherFailuresKeepIt)
{
    struct Case {
        int status;
        bool accessAfter;
    };
    for (const Case c : {Case{403, false}, Case{404, false}, Case{500, true}}) {
        SCOPED_TRACE(c.status);
        // Each status gets a group and a view model of its own, so neither the prepared answer nor
        // the error of one case can reach the next.
        const QString id = addGroup();
        auto detail = detailOf(2, id);
        runTask(detail->refresh(), kLong);
        ASSERT_TRUE(detail->accessConfirmed());
        const GroupConversation before = detail->group();

        admin.respond(scope, QStringLiteral("GET"), detailPath(id), c.status,
                      QJsonObject{{QStringLiteral("code"), QStringLiteral("NOPE")},
                                  {QStringLiteral("message"), QStringLiteral("no")}});
        // Opened after the successful refresh, so the count below covers the failing one alone:
        // one failure writes one line.
        LogCapture log;
        runTask(detail->refresh(), kLong);
        EXPECT_EQ(detail->accessConfirmed(), c.accessAfter);
        ASSERT_TRUE(detail->lastError().has_value());
        EXPECT_EQ(detail->lastError()->statusCode(), c.status);
        EXPECT_EQ(detail->group(), before) << "a failure keeps the record";
        EXPECT_FALSE(detail->isRefreshing());
        EXPECT_EQ(log.startingWith(QStringLiteral("[GroupDetailViewModel] refresh of ") + id).size(), 1);

        // The next success confirms it again and clears the error.
        runTask(detail->refresh(), kLong);
        EXPECT_TRUE(detail->accessConfirmed());
        EXPECT_EQ(detail->lastError(), std::nullopt);
        // A 403 also opens a dialog of the transport, which must not stay open into the next case.
        hooks.closeDialogs();
    }
}

TEST_F(GroupDetailTest, AMemberWhoLeftLosesTheAccessOnTheNextRefresh)
{
    const QString id = addGroup();
    auto detail = detailOf(2, id);
    runTask(detail->refresh(), kLong);
    ASSERT_TRUE(detail->accessConfirmed());
    // The member leaves through the repository, behind the view model's back. The detail keeps its
    // confirmed access until the next refresh brings the 403.
    EXPECT_EQ(runTask(sides[2].client->conversations->deleteConversation(id), kLong), DeleteConversationOutcome::Left);
    runTask(detail->refresh(), kLong);
    EXPECT_FALSE(detail->accessConfirmed());
    EXPECT_EQ(detail->lastError()->statusCode(), 403) << "a group refuses a non-member";
}

TEST_F(GroupDetailTest, TheFirstLoadRestoresTheCachedAccessOnceAndRefreshesOnce)
{
    const QString id = addGroup();
    // This detail exists to fill the admin's cache with a successful refresh. The settle() after
    // it lets the write land before another view model reads it.
    runTask(detailOf(1, id)->refresh(), kLong);
    settle();

    // A later page of the same account, while the server fails.
    admin.respond(scope, QStringLiteral("GET"), detailPath(id), 500, QJsonValue(QJsonValue::Null), 1);
    auto detail = detailOf(1, id);
    // Neither call is awaited before the other is made, so both share a single load.
    auto first = detail->ensureLoaded();
    auto second = detail->ensureLoaded();
    runTask(std::move(first), kLong);
    runTask(std::move(second), kLong);
    EXPECT_TRUE(detail->accessConfirmed()) << "from the cache";
    EXPECT_EQ(detail->group().myRole(), GroupRole::Admin);
    EXPECT_EQ(detail->group()->ownerId, ownerId);
    EXPECT_EQ(detail->lastError()->statusCode(), 500);
    // Restored access does not count as loaded; that takes an answer from the server. A page can
    // thus have confirmed access, an error and no loaded record at the same time.
    EXPECT_FALSE(detail->isLoaded());
    // The first load is not repeated even though it failed: the count stays at 1. Trying again
    // takes a refresh().
    runTask(detail->ensureLoaded(), kLong);
    EXPECT_EQ(detail->fetchCount(), 1) << "one first load, whoever asks";

    // Another account has nothing cached: without the server no access.
    admin.respond(scope, QStringLiteral("GET"), detailPath(id), 404, QJsonValue(QJsonValue::Null), 1);
    // The third client never refreshed this group, so its own cache holds no entry, and the
    // admin's entry must not help it.
    auto stranger = detailOf(2, id);
    runTask(stranger->ensureLoaded(), kLong);
    EXPECT_FALSE(stranger->accessConfirmed());
}

TEST_F(GroupDetailTest, TheLockStateOfASocketMapAppliesOnlyWhenItNamesTheLock)
{
    const QDateTime lockTime = QDateTime(QDate(2026, 12, 31), QTime(10, 0), Qt::UTC);
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.lockedAt = lockTime;
    struct Case {
        const char* name;
        QJsonObject map;
        std::optional<QDateTime> lockedAfter;
        int changes;
    };
    const Case cases[] = {
        {"no key", QJsonObject{{QStringLiteral("name"), QStringLiteral("x")}}, lockTime, 0},
        {"null clears", QJsonObject{{QStringLiteral("lockedAt"), QJsonValue::Null}}, std::nullopt, 1},
        {"a time sets", QJsonObject{{QStringLiteral("lockedAt"), QStringLiteral("2027-01-01T08:30:00Z")}},
         QDateTime(QDate(2027, 1, 1), QTime(8, 30), Qt::UTC), 1},
        {"unreadable text", QJsonObject{{QStringLiteral("lockedAt"), QStringLiteral("soon")}}, lockTime, 0},
        {"not a text", QJsonObject{{QStringLiteral("lockedAt"), 12}}, lockTime, 0},
    };
    // Each case starts again from the same locked record, without repository or cache. Only null
    // clears the lock. A missing key, a text that is no time and the number 12 leave it as it was
    // and notify nobody, so a malformed update cannot unlock a group.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GroupDetailViewModel detail{GroupConversation(f)};
        QSignalSpy changes(&detail, &ViewModelBase::changed);
        detail.applyLockedAt(c.map);
        EXPECT_EQ(detail.group()->lockedAt, c.lockedAfter);
        EXPECT_EQ(changes.count(), c.changes);
    }
}

TEST_F(GroupDetailTest, ThePinnedCountNotifiesAndADisposedDetailTakesNoLateAnswer)
{
    const QString id = addGroup();
    auto detail = detailOf(0, id);
    // Done before the spy is attached, so the restore's own notification is not counted.
    runTask(detail->restoreCached(), kLong);
    QSignalSpy changes(detail.get(), &ViewModelBase::changed);
    EXPECT_EQ(detail->pinnedMessageCount(), std::nullopt);
    detail->setPinnedMessageCount(0);
    EXPECT_EQ(detail->pinnedMessageCount(), 0) << "known, even as none";
    EXPECT_EQ(changes.count(), 1);

    // One request is running and one caller waits for a follow-up when the detail is disposed.
    // Both tasks must still complete, or runTask would wait in vain.
    auto running = detail->refresh();
    auto waiting = detail->refresh();
    detail->dispose();
    runTask(std::move(running), kLong);
    runTask(std::move(waiting), kLong);
    EXPECT_EQ(detail->fetchCount(), 1) << "no follow-up after dispose";
    EXPECT_FALSE(detail->isLoaded());
    // The late answer was dropped: the owner is still the empty one of the row the detail was
    // built from.
    EXPECT_EQ(detail->group()->ownerId, QString());
    // One for the pinned count set above and one for the start of the refresh make two.
    EXPECT_EQ(changes.count(), 2) << "only the refresh's start, before dispose";
}

TEST_F(GroupDetailTest, AdminOnlyLetsOwnersAndAdminsSendAndTheServerRefusesAMember)
{
    const QString id = addGroup(QJsonObject{{QStringLiteral("sendMessagesPermission"), QStringLiteral("ADMINS")}});
    // Indexed by side: owner, admin, member. The loop checks the rule as each client computes it;
    // the sends after it check that the server decides the same.
    const bool expected[] = {true, true, false};
    for (int side = 0; side < 3; ++side) {
        SCOPED_TRACE(side);
        auto detail = detailOf(side, id);
        runTask(detail->refresh(), kLong);
        EXPECT_EQ(detail->group()->settings.sendMessages, GroupPermission::Admins);
        EXPECT_EQ(groupCanSendMessages(detail->group()), expected[side]);
    }
    EXPECT_EQ(refusalOf(sides[0].client, id), std::nullopt);
    EXPECT_EQ(refusalOf(sides[1].client, id), std::nullopt);
    EXPECT_EQ(refusalOf(sides[2].client, id), std::make_pair(403, QStringLiteral("FORBIDDEN")));
    QStringList senders;
    for (const QJsonValue& message : world.storedMessages(id))
        senders << message.toObject().value(QStringLiteral("senderId")).toString();
    // The stored messages confirm the refusal: the member's text was not kept, and the other two
    // are in sending order.
    EXPECT_EQ(senders, (QStringList{ownerId, adminId}));
}

TEST_F(GroupDetailTest, ALiveLockReachesAllThreeAndStopsEveryoneUntilTheUnlock)
{
    const QString id = addGroup();
    QList<int> updates = {0, 0, 0};
    for (int side = 0; side < 3; ++side) {
        auto detail = detailOf(side, id);
        runTask(detail->refresh(), kLong);
        ASSERT_TRUE(groupCanSendMessages(detail->group()));
        ChatClient* client = sides[side].client;
        // As an open group chat follows it: the map's lock, then a refresh.
        QObject::connect(client->socket.get(), &SocketService::conversationUpdatedStream, detail.get(),
                         [&updates, side, raw = detail.get()](const QJsonObject& payload) {
                             // The connection has the detail as its context and captures it as a
                             // raw pointer. A captured shared_ptr would make the connection keep
                             // its own receiver alive.
                             ++updates[side];
                             const QJsonValue inner = payload.value(QStringLiteral("conversation"));
                             // The map may sit under "conversation" or be the payload itself; both
                             // shapes are read.
                             raw->applyLockedAt(inner.isObject() ? inner.toObject() : payload);
                             startDetached(raw->refresh(), QStringLiteral("test"), QStringLiteral("refresh"));
                         });
        runTask(client->chat->ensureSocketConnected(), kLong);
        ASSERT_TRUE(client->socket->isConnected());
    }

    changeGroup(id, QJsonObject{{QStringLiteral("locked"), true}});
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& detail : details) {
                // The lock alone is not enough to wait for: it can come from the socket map while
                // the refresh it started is still running. The checks below need all three details
                // idle.
                if (!detail->group()->lockedAt || detail->isRefreshing())
                    return false;
            }
            return true;
        },
        kLong));
    EXPECT_EQ(updates, (QList<int>{1, 1, 1}));
    for (int side = 0; side < 3; ++side) {
        SCOPED_TRACE(side);
        EXPECT_FALSE(groupCanSendMessages(details[side]->group())) << "the owner neither";
        EXPECT_EQ(refusalOf(sides[side].client, id), std::make_pair(403, QStringLiteral("GROUP_LOCKED")));
    }

    changeGroup(id, QJsonObject{{QStringLiteral("locked"), false}});
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const auto& detail : details) {
                if (detail->group()->lockedAt || detail->isRefreshing())
                    return false;
            }
            return true;
        },
        kLong));
    // The counters run on from the lock, so the unlock brings each from 1 to 2: one event per
    // change and client.
    EXPECT_EQ(updates, (QList<int>{2, 2, 2}));
    EXPECT_TRUE(groupCanSendMessages(details[2]->group()));
    EXPECT_EQ(refusalOf(sides[2].client, id), std::nullopt);
    // The three sends refused during the lock left nothing behind; the one message is the member's
    // after the unlock.
    EXPECT_EQ(world.storedMessages(id).size(), 1);
}

}  // namespace
