// A group detail following the server live, with three real clients: the
// owner and an admin count the join requests an outsider files through the
// owner's invite link, duplicates and strays change nothing, an approval
// counts down; the socket coming back refreshes once and then the meeting;
// after dispose no event, timer or reconnect reaches the view model.
#include "tests/groups/group_detail_fixture.h"

#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr auto kLong = kGroupWait;

class GroupDetailLiveTest : public GroupDetailTest {
protected:
    // A JSON answer of `method path` sent through a side's own HTTP client.
    QJsonObject send(int side, const QByteArray& method, const QString& path)
    {
        HttpClient& http = *sides[side].client->http;
        HttpRequestOptions options = http.newRequest(method, path);
        const HttpResponse response = runTask(http.fetch(options), kLong);
        return response.json().value_or(QJsonValue()).toObject();
    }

    // An event as the server would push it to one user.
    void push(const QString& userId, const QString& event, const QJsonObject& payload)
    {
        realtime.admin(QStringLiteral("emit"), QJsonObject{{QStringLiteral("userId"), userId},
                                                           {QStringLiteral("event"), event},
                                                           {QStringLiteral("payload"), payload}});
    }

    static QJsonObject joinEvent(const QString& requestId, const QString& groupId, const QString& status)
    {
        return QJsonObject{{QStringLiteral("id"), requestId},
                           {QStringLiteral("conversationId"), groupId},
                           {QStringLiteral("status"), status}};
    }

    RealtimeServer realtime;
};

TEST_F(GroupDetailLiveTest, JoinRequestsByInviteCountLiveForTheOwnerAndTheAdmin)
{
    // The owner and the admin; the third user is an outsider.
    const QString id = addGroup(QJsonObject{{QStringLiteral("joinByLink"), true}}, false);
    auto owner = liveDetailOf(0, id);
    auto helper = liveDetailOf(1, id);
    for (int side : {0, 1})
        connectSocket(side);
    runTask(owner->ensureLoaded(), kLong);
    runTask(helper->ensureLoaded(), kLong);
    settle();
    EXPECT_EQ(owner->pendingJoinRequestCount(), 0);
    EXPECT_TRUE(owner->joinRequestCountLoaded());
    runTask(owner->loadInviteLink(), kLong);
    ASSERT_TRUE(owner->inviteLink().has_value());
    const QString code = owner->inviteLink()->url.right(8);

    // The outsider asks to join while approval is on.
    const QJsonObject joined = send(2, "POST", QStringLiteral("/api/group-invites/%1/join").arg(code));
    EXPECT_EQ(joined.value(QStringLiteral("outcome")).toString(), QStringLiteral("REQUESTED"));
    const QString requestId = joined.value(QStringLiteral("request")).toObject().value(QStringLiteral("id")).toString();
    ASSERT_FALSE(requestId.isEmpty());
    ASSERT_TRUE(waitUntil(
        [&] { return owner->pendingJoinRequestCount() == 1 && helper->pendingJoinRequestCount() == 1; }, kLong));

    // The same event again, an approval nobody saw pending, another group's
    // request and one without an id: nothing changes.
    QSignalSpy ownerChanges(owner.get(), &ViewModelBase::changed);
    push(ownerId, QStringLiteral("group:join-request"), joinEvent(requestId, id, QStringLiteral("PENDING")));
    push(ownerId, QStringLiteral("group:join-request-updated"),
         joinEvent(QStringLiteral("jr-unknown"), id, QStringLiteral("APPROVED")));
    push(ownerId, QStringLiteral("group:join-request"),
         joinEvent(QStringLiteral("jr-elsewhere"), QStringLiteral("another-group"), QStringLiteral("PENDING")));
    push(ownerId, QStringLiteral("group:join-request"), joinEvent(QString(), id, QStringLiteral("PENDING")));
    push(ownerId, QStringLiteral("group:join-request"),
         joinEvent(QStringLiteral("jr-lower"), id, QStringLiteral("approved")));
    // A marker the test waits for: a pending request no server knows of.
    push(ownerId, QStringLiteral("group:join-request"),
         joinEvent(QStringLiteral("jr-ghost"), id, QStringLiteral("pending")));
    ASSERT_TRUE(waitUntil([&] { return owner->pendingJoinRequestCount() == 2; }, kLong));
    EXPECT_EQ(ownerChanges.count(), 1) << "only the ghost counted";

    // The server's own count (one) replaces the live one on a refresh.
    runTask(owner->refresh(), kLong);
    EXPECT_EQ(owner->pendingJoinRequestCount(), 1);

    // The admin approves: both count down; the ghost's update later cannot
    // take the count below 0.
    const QJsonObject approved =
        send(1, "POST", QStringLiteral("/api/groups/%1/join-requests/%2/approve").arg(id, requestId));
    EXPECT_EQ(approved.value(QStringLiteral("status")).toString(), QStringLiteral("APPROVED"));
    ASSERT_TRUE(waitUntil(
        [&] { return owner->pendingJoinRequestCount() == 0 && helper->pendingJoinRequestCount() == 0; }, kLong));
    push(ownerId, QStringLiteral("group:join-request-updated"),
         joinEvent(QStringLiteral("jr-ghost"), id, QStringLiteral("REJECTED")));
    push(ownerId, QStringLiteral("group:join-request-updated"), joinEvent(requestId, id, QStringLiteral("APPROVED")));
    runTask(owner->refresh(), kLong);
    EXPECT_EQ(owner->pendingJoinRequestCount(), 0);

    // The outsider is a member now and sees the group.
    auto newcomer = liveDetailOf(2, id);
    runTask(newcomer->ensureLoaded(), kLong);
    EXPECT_TRUE(newcomer->hasAccess());
    EXPECT_EQ(newcomer->memberCount(), 3);
    EXPECT_EQ(newcomer->pendingJoinRequestCount(), 0) << "a member is not told the managers' count";
}

TEST_F(GroupDetailLiveTest, TheSocketComingBackRefreshesOnceThenTheMeeting)
{
    const QString id = addGroup();
    auto detail = liveDetailOf(0, id);
    connectSocket(0);
    runTask(detail->ensureLoaded(), kLong);
    settle();
    ASSERT_EQ(detailRequests(id), 1);
    EXPECT_EQ(detail->meetingRefreshCount(), 0) << "connected from the start: no comeback";

    realtime.admin(QStringLiteral("kick"), QJsonObject{{QStringLiteral("userId"), ownerId}});
    ASSERT_TRUE(waitUntil([&] { return detail->meetingRefreshCount() == 1; }, kLong));
    settle();
    EXPECT_EQ(detailRequests(id), 2) << "one refresh, before the meeting's";
    EXPECT_TRUE(sides[0].client->socket->isConnected());
}

TEST_F(GroupDetailLiveTest, AfterDisposeNoEventTimerOrReconnectReachesIt)
{
    const QString id = addGroup();
    auto detail = liveDetailOf(0, id);
    connectSocket(0);
    runTask(detail->ensureLoaded(), kLong);
    settle();
    const QString membersPath = QStringLiteral("/api/groups/%1/members").arg(id);
    detail->setMemberSearch(QStringLiteral("mia"));
    QSignalSpy changes(detail.get(), &ViewModelBase::changed);
    detail->dispose();

    clock.advance(std::chrono::milliseconds(400));
    push(ownerId, QStringLiteral("group:join-request"),
         joinEvent(QStringLiteral("jr-late"), id, QStringLiteral("PENDING")));
    realtime.admin(QStringLiteral("kick"), QJsonObject{{QStringLiteral("userId"), ownerId}});
    ASSERT_TRUE(waitUntil([&] { return sides[0].client->socket->isConnected(); }, kLong));
    // A second user's live detail of the same group sees the same kind of
    // event, so the first one's silence is not a lost delivery.
    auto other = liveDetailOf(1, id);
    connectSocket(1);
    push(adminId, QStringLiteral("group:join-request"),
         joinEvent(QStringLiteral("jr-late"), id, QStringLiteral("PENDING")));
    ASSERT_TRUE(waitUntil([&] { return other->pendingJoinRequestCount() == 1; }, kLong));
    settle();

    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(detail->pendingJoinRequestCount(), 0);
    EXPECT_EQ(detail->meetingRefreshCount(), 0);
    EXPECT_EQ(detailRequests(id), 1);
    EXPECT_TRUE(requestsOf("GET", membersPath).isEmpty()) << "the search timer was cut";
    runTask(detail->refresh(), kLong);
    EXPECT_EQ(detailRequests(id), 1) << "a refresh after dispose sends nothing";
}

}  // namespace
