// The meeting actions of a group detail, over two signed-in clients (owner
// Alice, member Bob) against the reference server: a join that opens the
// room and one that waits for approval, one join per meeting id and a
// refused second meeting, a failed join's error; the group's meeting notices,
// ends and controller from the socket, this group's only, silent after the
// detail is disposed.
#include "lib/base/detached_task.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/chat/chat_clients.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>

using namespace quillo;
using namespace quillo::testing;

namespace {

// Upper bound passed to the waits in this file. It sets how long a test may hang before it fails;
// a wait that is met earlier returns earlier.
constexpr auto kLong = std::chrono::seconds(15);

// Owns the details the tests work on. detailOf hands out plain references, and these stay valid
// because the shared pointers sit in `details` until TearDown.
class GroupMeetingActionsTest : public TwoClientChatTest {
protected:
    // Disposes and releases the details before the base class tears down, because their
    // repositories were built from the clients' api, http and store.
    void TearDown() override
    {
        for (const auto& detail : details)
            detail->dispose();
        details.clear();
        TwoClientChatTest::TearDown();
    }
    // The settings key is left out of the seed when the argument is empty, so addGroup() sends a
    // group without settings rather than one with an empty object.
    QString addGroup(const QJsonObject& settings = {})
    {
        QJsonObject group{
            {"type", "GROUP"}, {"name", "Book club"}, {"members", QJsonArray{aliceId, bobId}}, {"owner", aliceId}};
        if (!settings.isEmpty())
            group.insert("settings", settings);
        return world.addConversation(group).id;
    }
    // Seeds one meeting through the server's admin route and returns its id, the first entry of
    // the answered array. An answer without meetings gives an empty string, as Qt reads a missing
    // array element as undefined.
    QString addMeeting(const QString& groupId, const QString& joinMode)
    {
        const QJsonObject answer =
            admin
                .call("POST", "/__admin/calls-meetings/seed",
                      QJsonObject{
                          {"meetings", QJsonArray{QJsonObject{{"conversationId", groupId},
                                                              {"joinMode", joinMode},
                                                              {"startedBy", QJsonObject{{"displayName", "Alice"}}}}}}})
                .toObject();
        return answer.value("meetings").toArray().first().toString();
    }
    // The client's detail of the group, loaded from the server.
    GroupDetailViewModel& detailOf(ChatClient& client, const QString& groupId)
    {
        // The starting record carries nothing but the id, so whatever else the detail knows
        // afterwards came from ensureLoaded.
        GroupConversation::Fields f;
        f.id = groupId;
        auto detail = std::make_shared<GroupDetailViewModel>(
            GroupConversation(f), std::make_shared<GroupRepository>(client.api, client.http, client.store), nullptr);
        // This copy of the pointer keeps the detail alive after the function returns; without it
        // the returned reference would dangle.
        details.push_back(detail);
        runTask(detail->ensureLoaded(), kLong);
        return *detail;
    }
    GroupMeetingActions& actionsOf(ChatClient& client, GroupDetailViewModel& detail)
    {
        // Attaches the actions to the detail with the client's api and socket. Later calls may
        // pass the detail alone and get the same object, as the first test checks.
        return GroupMeetingActions::of(detail, client.api, client.socket);
    }
    int requests(const QString& method, const QString& path) { return requestCount(method, path); }

    std::vector<std::shared_ptr<GroupDetailViewModel>> details;
};

TEST_F(GroupMeetingActionsTest, AJoinOpensTheRoomOrWaitsForApproval)
{
    const QString groupId = addGroup();
    const QString free = addMeeting(groupId, "FREE");
    GroupDetailViewModel& detail = detailOf(*bob, groupId);
    GroupMeetingActions& actions = actionsOf(*bob, detail);
    EXPECT_EQ(&GroupMeetingActions::of(detail), &actions) << "one set of actions per detail";
    // Created before the first join, so the single controller change counted below is the one that
    // join makes.
    QSignalSpy controllers(&actions, &GroupMeetingActions::meetingControllerStream);

    const VoiceMeetingLaunch ready = runTask(actions.joinMeeting(free), kLong);
    EXPECT_EQ(ready.status, VoiceMeetingLaunchStatus::roomReady);
    ASSERT_NE(ready.meeting, nullptr);
    EXPECT_EQ(ready.meeting->meetingId(), free);
    EXPECT_EQ(ready.meeting->conversationId(), groupId);
    EXPECT_TRUE(ready.meeting->isActive());
    EXPECT_EQ(actions.meeting(), ready.meeting);
    EXPECT_EQ(controllers.count(), 1);
    EXPECT_FALSE(actions.lastError().has_value());

    // The first room is still open here but its join has finished, so this second join goes to the
    // server instead of being refused as in the next test.
    const QString approval = addMeeting(groupId, "APPROVAL");
    const VoiceMeetingLaunch waiting = runTask(actions.joinMeeting(approval), kLong);
    EXPECT_EQ(waiting.status, VoiceMeetingLaunchStatus::awaitingApproval);
    EXPECT_EQ(waiting.meeting, nullptr);
    EXPECT_EQ(actions.meeting(), ready.meeting) << "a waiting join keeps the open controller";
    EXPECT_FALSE(actions.joining());
}

TEST_F(GroupMeetingActionsTest, OneJoinPerMeetingAndAnotherMeetingIsRefusedMeanwhile)
{
    const QString groupId = addGroup();
    const QString first = addMeeting(groupId, "FREE");
    const QString second = addMeeting(groupId, "FREE");
    GroupDetailViewModel& detail = detailOf(*bob, groupId);
    GroupMeetingActions& actions = actionsOf(*bob, detail);
    // Holding the answer keeps the first join running while the two calls after it are made. An
    // immediate answer could end it before the refusal is provoked.
    hold("POST", "/api/meetings/" + first + "/join", 400);

    // Neither task is awaited yet. The two checks that follow run without the event loop turning,
    // so joinMeeting must record the meeting id before it first suspends.
    auto one = actions.joinMeeting(first);
    auto again = actions.joinMeeting(first);
    EXPECT_TRUE(actions.joining());
    EXPECT_EQ(actions.joiningMeetingId(), first);
    // This call finishes while the first join is still held. The refusal is made on the client:
    // the request count for the second meeting stays 0 at the end.
    const VoiceMeetingLaunch other = runTask(actions.joinMeeting(second), kLong);
    EXPECT_EQ(other.status, VoiceMeetingLaunchStatus::failed);
    ASSERT_TRUE(actions.lastError().has_value());
    EXPECT_EQ(actions.lastError()->code(), "MEETING_JOIN_IN_PROGRESS");

    const VoiceMeetingLaunch a = runTask(std::move(one), kLong);
    const VoiceMeetingLaunch b = runTask(std::move(again), kLong);
    EXPECT_EQ(a.status, VoiceMeetingLaunchStatus::roomReady);
    // Both callers get the same controller pointer, and the server saw one request for the two
    // calls.
    EXPECT_EQ(a.meeting, b.meeting) << "the second caller joined the running join";
    EXPECT_EQ(requests("POST", "/api/meetings/" + first + "/join"), 1);
    EXPECT_EQ(requests("POST", "/api/meetings/" + second + "/join"), 0);
    EXPECT_FALSE(actions.lastError().has_value()) << "the successful join clears the error";
}

TEST_F(GroupMeetingActionsTest, AFailedJoinKeepsTheServersError)
{
    const QString groupId = addGroup();
    GroupDetailViewModel& detail = detailOf(*bob, groupId);
    GroupMeetingActions& actions = actionsOf(*bob, detail);
    // No meeting was seeded under this id, so the 404 comes from the server and its status has to
    // survive into lastError.
    const VoiceMeetingLaunch launch = runTask(actions.joinMeeting("no-such-meeting"), kLong);
    EXPECT_EQ(launch.status, VoiceMeetingLaunchStatus::failed);
    ASSERT_TRUE(actions.lastError().has_value());
    EXPECT_EQ(actions.lastError()->statusCode(), 404);
    EXPECT_EQ(actions.meeting(), nullptr);
}

TEST_F(GroupMeetingActionsTest, TheGroupsNoticesEndsAndControllerComeFromTheSocket)
{
    const QString groupId = addGroup();
    const QString otherGroup = addGroup();
    const QString meetingId = addMeeting(groupId, "FREE");
    // The events below reach Bob through his socket, so it is connected before anything is
    // emitted.
    runTask(bob->chat->ensureSocketConnected(), kLong);
    GroupDetailViewModel& detail = detailOf(*bob, groupId);
    GroupMeetingActions& actions = actionsOf(*bob, detail);
    const VoiceMeetingLaunch launch = runTask(actions.joinMeeting(meetingId), kLong);
    ASSERT_NE(launch.meeting, nullptr);
    // The spies start after the join. The controller change made by opening the room is therefore
    // not counted, and the one expected below belongs to the end.
    QSignalSpy notices(&actions, &GroupMeetingActions::noticeStream);
    QSignalSpy exits(&actions, &GroupMeetingActions::meetingExitStream);
    QSignalSpy controllers(&actions, &GroupMeetingActions::meetingControllerStream);
    const auto emitToBob = [&](const char* event, const QJsonObject& payload) {
        realtime.admin("emit", {{"userId", bobId}, {"event", event}, {"payload", payload}});
    };
    // The first two of these four events must be dropped, one for its group and one for its
    // unknown action. If either got through, it would take the place of SPEAK_APPROVED at index 0.
    emitToBob("meeting:me", {{"conversationId", otherGroup}, {"meetingId", "m"}, {"action", "MUTED"}});
    emitToBob("meeting:me", {{"conversationId", groupId}, {"meetingId", meetingId}, {"action", "NOT_A_CODE"}});
    // Sent in lower case and expected in upper case, so the action is normalised before it is
    // matched.
    emitToBob("meeting:me", {{"conversationId", groupId}, {"meetingId", meetingId}, {"action", "speak_approved"}});
    emitToBob("meeting:muted-all", {{"conversationId", groupId}, {"meetingId", meetingId}});
    ASSERT_TRUE(waitUntil([&] { return notices.count() == 2; }, kLong));
    EXPECT_EQ(notices.at(0).at(0).toString(), "SPEAK_APPROVED");
    EXPECT_EQ(notices.at(1).at(0).toString(), "MUTED_ALL");

    const int refreshes = detail.refreshCount();
    // The payload has no duration, so the notice must leave durationSec unset instead of reporting
    // 0, while the count of 4 is carried over.
    emitToBob(
        "meeting:ended",
        {{"conversationId", groupId}, {"meetingId", meetingId}, {"messageId", "card-1"}, {"participantCount", 4}});
    ASSERT_TRUE(waitUntil([&] { return exits.count() == 1; }, kLong));
    const auto notice = exits.at(0).at(0).value<MeetingExitNotice>();
    EXPECT_EQ(notice.messageId, "card-1");
    EXPECT_FALSE(notice.durationSec.has_value());
    EXPECT_EQ(notice.participantCount, 4);
    EXPECT_TRUE(launch.meeting->closed());
    EXPECT_EQ(actions.meeting(), nullptr);
    EXPECT_EQ(controllers.count(), 1) << "the controller went";
    EXPECT_GT(detail.refreshCount(), refreshes) << "the group's record follows the end";
    settle();

    // A disposed detail's streams are closed.
    detail.dispose();
    emitToBob("meeting:me", {{"conversationId", groupId}, {"meetingId", meetingId}, {"action", "MUTED"}});
    emitToBob("meeting:ended", {{"conversationId", groupId}, {"messageId", "card-2"}});
    runTask(bob->chat->ensureSocketConnected(), kLong);
    settle();
    // The counts are still those from before the dispose, 2 notices and 1 exit, so neither of the
    // two events just sent got through.
    EXPECT_EQ(notices.count(), 2);
    EXPECT_EQ(exits.count(), 1);
}

}  // namespace
