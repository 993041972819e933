// The voice meeting controller against the reference server on the sealed
// transport and its meetings' rooms on the test SFU, inside the test network
// namespace: owner Alice with members Bob and Carol, each signed in with a
// client of their own; where a live room matters Bob and Carol are SDK
// participants (tests/calls/sfu/support/participants.js). The connect-error
// timer and the participants timer run on the manual clock; a native side of
// the call service is faked on its channel where the service must run.
#include "embedding/method_channel.h"
#include "lib/base/detached_task.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/in_call_notifier.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/sfu/sfu_room.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/meetings/meeting_media.h"
#include "lib/meetings/meeting_repository.h"
#include "lib/meetings/meetings_registration.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/transport/repositories/group_repository.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/chat/chat_clients.h"
#include "tests/meetings/live_meeting_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include <QJsonArray>
#include <QSignalSpy>

#include <cmath>

using namespace quillo;
using namespace quillo::testing;

namespace {

using namespace std::chrono_literals;
// Upper bound handed to waits and tasks that depend on the reference server or the test SFU. It
// has nothing to do with the manual clock, which the tests move themselves.
constexpr auto kLong = 20s;

// Drives the scripted SDK participants; each operation is a JSON object handed to the helper
// through call().
class RoomMembers : public Participants {
public:
    RoomMembers() : Participants(QStringLiteral(QUILLO_NODE), QStringLiteral(QUILLO_PARTICIPANTS_JS))
    {
        // ADD_FAILURE marks the test failed but does not return, so a helper error shows up even
        // where the caller ignores the result of call().
        failed = [](const QString& what) { ADD_FAILURE() << what.toStdString(); };
    }
    // The identity has to be the user's server id: the controller's rows are looked up by that id
    // whether they come from the room or from the server.
    void joinAs(const QString& identity, const QString& room, const QString& name, const QJsonObject& attributes)
    {
        call({{"op", "join"}, {"identity", identity}, {"name", name}, {"room", room}, {"attributes", attributes}});
    }
};

// The native side of the call service: it answers every invocation.
struct FakeCallServiceNative {
    // The handler captures this, so the fake must outlive whatever invokes the channel. Tests
    // declare it before the CallService, which means it is also destroyed after the test's own
    // pointer to the service.
    FakeCallServiceNative()
    {
        channel().setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodResult result) {
            calls.append(call.method);
            arguments.append(call.arguments.toMap());
            result.success(QVariant());
        });
    }
    // Replaces the handler that captured this, so a later invocation cannot reach a destroyed
    // fake.
    ~FakeCallServiceNative() { channel().setMethodCallHandler({}); }
    // Returns a fresh channel object each time; constructor, destructor and tests meet through the
    // channel name alone. Being static, it also lets a test invoke the app's side.
    static embedding::MethodChannel channel()
    {
        return embedding::MethodChannel(QString::fromLatin1(kCallServiceChannel));
    }

    // Parallel to arguments: entry i of both lists belongs to the same invocation, so an index
    // found by method name also finds its arguments.
    QStringList calls;
    QList<QVariantMap> arguments;
};

// The result points into the given list and must not be kept beyond it. It is nullptr when no row
// has the identity, which the tests also use to check for presence.
const MeetingRoomParticipant* rowOf(const QList<MeetingRoomParticipant>& rows, const QString& identity)
{
    for (const MeetingRoomParticipant& row : rows) {
        if (row.identity == identity)
            return &row;
    }
    return nullptr;
}

// Lets a test start a task without waiting and read its answer later. An empty optional means the
// task has not finished. Both parameters are taken by value so that they live in the coroutine
// frame after the caller has moved on.
QCoro::Task<void> keepResult(QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into)
{
    const bool result = co_await std::move(task);
    *into = result;
}

// Adds to the live fixture a way to build controllers directly, without a group detail, and
// records what they report through their callbacks.
class VoiceMeetingTest : public LiveMeetingTest {
protected:
    // Carol is a plain member here.
    QString addGroup() { return LiveMeetingTest::addGroup({}, false); }
    // Builds a controller but does not activate it. The answer is taken by value, so a test can
    // drop its connection first or reuse it for another controller. A null media and an empty
    // service are both allowed.
    std::shared_ptr<VoiceMeeting> controllerFor(ChatClient& client, const QString& groupId, MeetingJoinResponse answer,
                                                std::shared_ptr<MeetingMedia> media,
                                                std::shared_ptr<CallService> service = {})
    {
        auto controller = std::make_shared<VoiceMeeting>(
            groupFor(client.userId, groupId), std::move(media), [this](const Meeting& m) { changedRecords << m; },
            [this](const QString& id, std::optional<QString>, std::optional<qint64>, std::optional<qint64>) {
                // Only the meeting id is recorded; the three optional arguments of the closing
                // callback are ignored here.
                endedIds << id;
            },
            std::make_shared<MeetingRepository>(client.api), std::move(answer), std::move(service), &clock);
        // The fixture keeps a reference too, so a controller from here is not destroyed when the
        // test lets go of its own pointer. A test about destruction has to construct its
        // controller itself.
        controllers.push_back(controller);
        return controller;
    }
    QString participantsPath(const QString& meetingId) const { return meetingPath(meetingId, "/participants"); }
    // The participants requests of one list ("JOINED", "HANDS", "REQUESTS").
    int listRequests(const QString& meetingId, const QString& list)
    {
        // The count runs from the start of the test and takes in each page: one refresh that reads
        // two pages adds 2.
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, participantsPath(meetingId))) {
            // The three lists share one path and differ only in the query, so they have to be told
            // apart here.
            if (entry.toObject().value("query").toObject().value("list").toString() == list)
                ++count;
        }
        return count;
    }

    // Records in the order the controller reported them; the last one is its newest view of the
    // meeting.
    QList<Meeting> changedRecords;
    // Ids reported through the closing callback. The table test clears this list for each case.
    QStringList endedIds;
};

// ------------------------------------------------------------ activation

TEST_F(VoiceMeetingTest, WithoutAConnectionOrMediaTheConnectErrorShowsAtOnceAndNothingDials)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    MeetingJoinResponse answer = joinAs(*alice, meetingId);
    ASSERT_TRUE(answer.connection.has_value());
    // The join itself has succeeded on the server; only the room's address and token are taken
    // away. Media is present in this half, so the missing connection alone must raise the error.
    answer.connection.reset();
    auto media = newMedia();
    auto controller = controllerFor(*alice, groupId, answer, media);
    controller->activate();
    EXPECT_TRUE(controller->active());
    // The manual clock has not moved since activate(), so the error cannot have come from the
    // connect-error timer.
    EXPECT_TRUE(controller->connectFailed()) << "at once";
    EXPECT_EQ(activeMeetingIfJoined(), controller);
    EXPECT_TRUE(inCallNotifier().value());
    EXPECT_EQ(media->room(), nullptr);
    // The refresh goes over the server's API and needs no room, which is why the list fills
    // although nothing was dialled.
    ASSERT_TRUE(waitUntil([&] { return !controller->restParticipants().isEmpty(); }, kLong))
        << "the participant refresh still runs";
    EXPECT_EQ(controller->participants().size(), 1);
    EXPECT_EQ(controller->participants().first().identity, aliceId);
    EXPECT_TRUE(controller->participants().first().isLocal);
    controller->activate();
    EXPECT_EQ(listRequests(meetingId, "JOINED"), 1) << "activation runs once";
    // Gives up the active meeting slot before Bob's controller takes its turn.
    runTask(controller->close(), kLong);

    // A group detail built without a media factory: the room's controller
    // gets no media and never dials.
    auto detail = detailOf(*bob, groupId, {}, {});
    // The reverse of the first half: the connection in the join answer is left alone and it is the
    // media that is missing.
    const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(meetingId), kLong);
    ASSERT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
    ASSERT_NE(launch.meeting, nullptr);
    EXPECT_EQ(launch.meeting->media(), nullptr);
    EXPECT_TRUE(launch.meeting->connectFailed());
    EXPECT_FALSE(launch.meeting->mediaConnected());
    RoomMembers members;
    // The controller cannot prove that nothing dialled, so the SFU is asked who is in its rooms.
    // If the meeting's room does not exist there, the loop finds nothing to check and that is a
    // pass as well.
    const QJsonObject rooms = members.call({{"op", "control"}, {"method", "rooms"}, {"args", QJsonArray{}}});
    for (const QJsonValue& room : rooms.value("result").toObject().value("rooms").toArray()) {
        if (room.toObject().value("name").toString() != roomOf(meetingId))
            continue;
        for (const QJsonValue& participant : room.toObject().value("participants").toArray())
            EXPECT_NE(participant.toObject().value("identity").toString(), bobId) << "nothing dialled";
    }
}

// ------------------------------------------------------- the merged list

TEST_F(VoiceMeetingTest, TheOwnersRowsMergeTheRoomWithTheServerAndRoomHandsHeadTheQueue)
{
    const QString groupId = addGroup();
    // The server lists Bob as joined but not Carol, who exists only in the room. Together with
    // Alice this covers a row known to both sources, one known to the room only, and the local
    // one.
    const QString meetingId = addMeeting(groupId, {{"members", QJsonObject{{bobId, "JOINED"}}}});
    RoomMembers members;
    // The room name differs from the server's "Bob" on purpose: the name in a row then tells which
    // source it came from.
    members.joinAs(bobId, roomOf(meetingId), "Bob Room", {{"role", "MEMBER"}, {"hand", "UP"}, {"avatarUrl", ""}});
    members.joinAs(carolId, roomOf(meetingId), "Carol Room", {{"role", "MEMBER"}, {"hand", ""}});
    auto controller = controllerFor(*alice, groupId, joinAs(*alice, meetingId), newMedia());
    // Must exist before activate(), because the speaker message is logged while connecting.
    LogCapture log;
    controller->activate();
    ASSERT_TRUE(connected(controller));
    // Three rows are Alice, Bob and Carol; two server entries are Alice and Bob. Waiting for the
    // HANDS request and for refreshing to end keeps the checks below from reading a half-loaded
    // state.
    ASSERT_TRUE(advanceUntil([&] {
        return controller->participants().size() == 3 && controller->restParticipants().size() == 2 &&
               listRequests(meetingId, "HANDS") == 1 && !controller->raisedHands().refreshing;
    }));
    QStringList order;
    for (const MeetingRoomParticipant& row : controller->participants())
        order << row.name;
    EXPECT_EQ(order, (QStringList{"Alice", "Bob Room", "Carol Room"})) << "the owner first, names from the room";
    EXPECT_TRUE(controller->participants().first().isLocal);
    EXPECT_EQ(controller->participants().first().role, "OWNER");
    const MeetingRoomParticipant* bobRow = rowOf(controller->participants(), bobId);
    ASSERT_NE(bobRow, nullptr);
    EXPECT_TRUE(bobRow->handRaised);
    EXPECT_NE(rowOf(controller->participants(), carolId), nullptr) << "a room member the server does not list yet";
    ASSERT_FALSE(controller->raisedHands().items.isEmpty());
    EXPECT_EQ(controller->raisedHands().items.first().user.id, bobId);
    EXPECT_EQ(controller->raisedHands().items.first().user.displayName, "Bob Room");
    EXPECT_EQ(controller->raisedHands().items.first().status, MeetingParticipantStatus::joined);
    EXPECT_EQ(controller->roomHands().size(), 1);
    EXPECT_EQ(listRequests(meetingId, "HANDS"), 1) << "the server's queue does not list him";
    EXPECT_EQ(listRequests(meetingId, "REQUESTS"), 1);
    EXPECT_TRUE(controller->joinRequests().items.isEmpty());
    EXPECT_TRUE(log.startingWith("[VoiceMeeting] speaker setup failed: ").size() == 1)
        << "the route fails on the desktop and the connect goes on";
    EXPECT_FALSE(controller->micEnabled());
    EXPECT_TRUE(controller->joinedAt().has_value());

    // The arguments are room, identity and attributes. An empty hand means lowered; "up" here and
    // "UP" at the join both count as raised, so the comparison must ignore case.
    const QJsonArray handDown{roomOf(meetingId), bobId, QJsonObject{{"hand", ""}}};
    const QJsonArray handUp{roomOf(meetingId), bobId, QJsonObject{{"hand", "up"}}};
    members.control("setAttributes", handDown);
    ASSERT_TRUE(advanceUntil([&] { return controller->roomHands().isEmpty(); })) << "he lowers his hand";
    EXPECT_TRUE(controller->raisedHands().items.isEmpty());
    members.control("setAttributes", handUp);
    ASSERT_TRUE(advanceUntil([&] { return controller->roomHands().size() == 1; }));
    EXPECT_EQ(controller->raisedHands().items.size(), 1);
    // Leaving the room is not leaving the meeting: the hand goes because it lived in the room's
    // attributes, while the row stays because the server still has Bob as joined.
    members.call({{"op", "leave"}, {"identity", bobId}});
    ASSERT_TRUE(advanceUntil([&] { return controller->roomHands().isEmpty(); })) << "he leaves the room";
    EXPECT_TRUE(controller->raisedHands().items.isEmpty());
    ASSERT_NE(rowOf(controller->participants(), bobId), nullptr) << "the server still lists him";
    EXPECT_FALSE(rowOf(controller->participants(), bobId)->handRaised);
    // With the room's name gone the row falls back from "Bob Room" to the server's "Bob".
    EXPECT_EQ(rowOf(controller->participants(), bobId)->name, "Bob");
}

TEST_F(VoiceMeetingTest, TheRefreshKeepsTheFirstItemOfAUserAndARepeatedCursorEndsThePaging)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    MeetingJoinResponse answer = joinAs(*alice, meetingId);
    answer.connection.reset();
    // Neither activated nor given media, so the refreshes are just the ones the test runs and the
    // rows come from the prepared pages alone.
    auto controller = controllerFor(*alice, groupId, answer, nullptr);
    const QString path = participantsPath(meetingId);
    // Builds one entry as the server would list it. The status is always JOINED, so differences in
    // the result come from id, name and role.
    const auto item = [](const QString& id, const QString& name, const QString& role = "MEMBER") {
        return QJsonObject{{"user", QJsonObject{{"id", id}, {"displayName", name}}},
                           {"role", role},
                           {"status", "JOINED"},
                           {"canSpeak", true}};
    };
    // First page: Bob twice under different names and an entry whose id is only blanks. Just the
    // first Bob may survive.
    admin.addRule(
        scope, {{"method", "GET"},
                {"path", path},
                {"query", QJsonObject{{"list", "JOINED"}}},
                {"respond",
                 QJsonObject{{"status", 200},
                             {"body", QJsonObject{{"items", QJsonArray{item(bobId, "  Bob "), item(bobId, "Bob again"),
                                                                       item("  ", "Nobody")}},
                                                  {"nextCursor", "c1"}}}}}});
    // Second page, for cursor "c1". Its next cursor " c1 " is the same one once trimmed; taken as
    // new, it would ask for this page again and again.
    admin.addRule(
        scope,
        {{"method", "GET"},
         {"path", path},
         {"query", QJsonObject{{"list", "JOINED"}, {"cursor", "c1"}}},
         {"respond",
          QJsonObject{{"status", 200},
                      {"body", QJsonObject{{"items", QJsonArray{item(carolId, ""), item(aliceId, "Alice", "OWNER")}},
                                           {"nextCursor", " c1 "}}}}}});
    runTask(controller->refreshParticipants(), kLong);
    EXPECT_EQ(listRequests(meetingId, "JOINED"), 2) << "the paging ends after the second page";
    // Five items came in over two pages. The second Bob and the blank id drop out, which leaves
    // Bob, Carol and Alice.
    ASSERT_EQ(controller->restParticipants().size(), 3);
    // The stored entry keeps its blanks; trimming happens only when the display row is built,
    // which is why the row below reads "Bob".
    EXPECT_EQ(controller->restParticipants()[0].user.displayName, "  Bob ") << "the first item of a user wins";
    QStringList names;
    for (const MeetingRoomParticipant& row : controller->participants())
        names << row.name;
    // Alice arrived last, on the second page, yet heads the rows as the owner. Carol's name is
    // empty, so her id stands in for it.
    EXPECT_EQ(names, (QStringList{"Alice", "Bob", carolId})) << "one row per user; a blank name shows the id";
    EXPECT_TRUE(controller->participants()[0].isLocal);
    EXPECT_TRUE(controller->participants()[1].canSpeak);
    // One refresh counts once, however many pages it reads.
    EXPECT_EQ(controller->participantsGeneration(), 1);

    // A failed refresh keeps every list.
    admin.respond(scope, "GET", path, 500, QJsonObject{{"code", "DOWN"}});
    LogCapture log;
    runTask(controller->refreshParticipants(), kLong);
    EXPECT_EQ(log.startingWith("[VoiceMeeting] participant refresh failed: ").size(), 1);
    EXPECT_EQ(controller->participants().size(), 3);
    // The generation also moves on for a failed refresh, so it counts finished runs and does not
    // say that the lists changed.
    EXPECT_EQ(controller->participantsGeneration(), 2);
}

// ---------------------------------------------------- connection changes

TEST_F(VoiceMeetingTest, ShortReconnectsShowNoErrorAndASecondDeviceTakesTheRoom)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto media = newMedia();
    auto controller = controllerFor(*alice, groupId, joinAs(*alice, meetingId), media);
    controller->activate();
    ASSERT_TRUE(connected(controller));
    // Used only to emit events while this first connection lasts. The media lets go of the room
    // once the second device takes over, so the pointer must not be used after that.
    SfuRoom* room = media->room();
    ASSERT_NE(room, nullptr);
    // Emits the room's event without touching the real connection, which gives the test exact
    // control over the timing. The checks that follow directly rely on the controller handling the
    // event inside the emit.
    const auto fire = [&](SfuRoomEventKind kind) {
        SfuRoomEvent event;
        event.kind = kind;
        emit room->event(event);
    };

    fire(SfuRoomEventKind::Reconnecting);
    EXPECT_FALSE(controller->mediaConnected());
    clock.advance(1000ms);
    fire(SfuRoomEventKind::Reconnected);
    // 1 s before the reconnect plus 2 s after it is well past the 1.5 s limit, so an error would
    // show here if the reconnect had not stopped the timer.
    clock.advance(2s);
    EXPECT_FALSE(controller->connectFailed()) << "back within 1.5 s";
    EXPECT_TRUE(controller->mediaConnected());

    // The second drop gets a full 1.5 s of its own: after 1499 ms there is still no error, and one
    // more millisecond brings it. Time from the first drop is not added.
    fire(SfuRoomEventKind::Reconnecting);
    clock.advance(1499ms);
    EXPECT_FALSE(controller->connectFailed());
    clock.advance(1ms);
    EXPECT_TRUE(controller->connectFailed()) << "at 1.5 s";
    clock.advance(500ms);
    fire(SfuRoomEventKind::Reconnected);
    EXPECT_FALSE(controller->connectFailed()) << "cleared on the reconnect";

    // The same user from a second device: the SFU drops the first.
    MeetingMedia second(MeetingMediaOptions{&meetingTestRoom, nullptr, nullptr});
    // A second join for the same user gives a connection with the same identity, and that is what
    // makes the SFU drop the first one.
    const MeetingJoinResponse again = joinAs(*alice, meetingId);
    runTask(second.connect(again.connection->url, again.connection->token), kLong);
    ASSERT_TRUE(waitUntil([&] { return controller->openedElsewhere(); }, kLong));
    EXPECT_TRUE(controller->connectFailed());
    EXPECT_FALSE(controller->mediaConnected());
    ASSERT_TRUE(waitUntil([&] { return media->room() == nullptr; }, kLong)) << "the media is disconnected";
    // The second device leaves before the retry, so the two do not compete for the same identity
    // again.
    runTask(second.disconnect(), kLong);

    // Retry: a new join and a new room.
    runTask(controller->retryConnect(), kLong);
    EXPECT_TRUE(controller->mediaConnected());
    EXPECT_FALSE(controller->openedElsewhere());
    EXPECT_FALSE(controller->connectFailed());
    EXPECT_NE(media->room(), nullptr);
}

TEST_F(VoiceMeetingTest, AMemberNeverLoadsTheReviewQueues)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto controller = controllerFor(*bob, groupId, joinAs(*bob, meetingId), newMedia());
    controller->activate();
    ASSERT_TRUE(connected(controller));
    ASSERT_TRUE(waitUntil([&] { return !controller->restParticipants().isEmpty(); }, kLong));
    // Called directly with both arguments, so the refusal has to sit in loadQueues() itself and
    // not merely in what activation chooses to start.
    runTask(controller->loadQueues(true), kLong);
    runTask(controller->loadQueues(false), kLong);
    // Gives a request sent by mistake time to reach the server; without this the zero counts could
    // be read too early.
    settle();
    EXPECT_EQ(listRequests(meetingId, "HANDS"), 0);
    EXPECT_EQ(listRequests(meetingId, "REQUESTS"), 0);
    EXPECT_FALSE(controller->isManager());
}

// ------------------------------------------------------ records and leaves

TEST_F(VoiceMeetingTest, ANewerRecordClosesForRequestedOrEndedAndIgnoresAnotherMeeting)
{
    // One record applied to a joined member. An empty myStatus leaves the member's own status as
    // it was in the join answer.
    struct Case {
        const char* name;
        std::optional<MeetingParticipantStatus> myStatus;
        bool ended;
        bool otherId;
        bool closes;
    };
    // The foreign record is both REQUESTED and ENDED, either of which would close the meeting if
    // it were its own. Only the different id can keep the controller open.
    const Case cases[] = {
        {"my status REQUESTED", MeetingParticipantStatus::requested, false, false, true},
        {"my status LEFT", MeetingParticipantStatus::left, false, false, true},
        {"an ENDED record", std::nullopt, true, false, true},
        {"another meeting id", MeetingParticipantStatus::requested, true, true, false},
        {"still joined", std::nullopt, false, false, false},
    };
    const QString groupId = addGroup();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own meeting, since a closed controller stays closed and the leave
        // requests are counted by meeting id.
        const QString meetingId = addMeeting(groupId);
        MeetingJoinResponse answer = joinAs(*bob, meetingId);
        answer.connection.reset();
        auto controller = controllerFor(*bob, groupId, answer, nullptr);
        controller->activate();
        endedIds.clear();
        Meeting record = answer.meeting;
        // The member's status sits inside the record's self state, so the change is made in two
        // layers: first a new self state, then a record that carries it.
        if (c.myStatus) {
            MeetingSelfState::Changes state;
            state.status = c.myStatus;
            Meeting::Changes changes;
            changes.me = record.me.copyWith(state);
            record = record.copyWith(changes);
        }
        if (c.ended)
            record.status = MeetingStatus::ended;
        if (c.otherId)
            record.id = "another-meeting";
        controller->applyMeeting(record, true);
        settle();
        EXPECT_EQ(controller->closed(), c.closes);
        EXPECT_EQ(controller->meeting().id, meetingId);
        // The change came from the server, so closing is local and there is nothing to report
        // back.
        EXPECT_EQ(requestCount("POST", "/api/meetings/" + meetingId + "/leave"), 0) << "no leave request";
        // The closing callback is expected only when the meeting's own record has ended. REQUESTED
        // and LEFT close the controller too, but the meeting goes on for the others.
        EXPECT_EQ(endedIds, c.ended && !c.otherId ? QStringList{meetingId} : QStringList());
        EXPECT_EQ(activeMeetingIfJoined() == nullptr, c.closes);
        // The cases that stay open still hold the active slot and must free it before the next
        // one. For those already closed this does nothing.
        runTask(controller->close(), kLong);
    }
}

TEST_F(VoiceMeetingTest, OneLeavePerMeetingAndAFailedLeaveStillClosesHere)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    MeetingJoinResponse answer = joinAs(*bob, meetingId);
    answer.connection.reset();
    auto controller = controllerFor(*bob, groupId, answer, nullptr);
    controller->activate();
    const QString leavePath = "/api/meetings/" + meetingId + "/leave";
    // Holds the answer back so that the second leaveOnce() arrives while the first is still
    // waiting; otherwise the sharing of one request would not be tested.
    hold("POST", leavePath, 400);
    auto first = std::make_shared<std::optional<bool>>();
    auto second = std::make_shared<std::optional<bool>>();
    // A detached task runs up to its first suspension straight away, so leaving() and the new
    // status can be checked on the next lines without waiting.
    startDetached(keepResult(controller->leaveOnce(), first), "test", "first");
    startDetached(keepResult(controller->leaveOnce(), second), "test", "second");
    EXPECT_TRUE(controller->leaving());
    EXPECT_TRUE(controller->meeting().meIs(MeetingParticipantStatus::left)) << "set before the answer";
    ASSERT_FALSE(changedRecords.isEmpty());
    EXPECT_TRUE(changedRecords.last().meIs(MeetingParticipantStatus::left));
    // Static, so it can be awaited without a controller. Once it returns, both kept results are
    // filled in.
    runTask(VoiceMeeting::awaitPendingLeaves(), kLong);
    EXPECT_EQ(*first, std::optional<bool>(true));
    EXPECT_EQ(*second, std::optional<bool>(true)) << "the same answer";
    EXPECT_EQ(requestCount("POST", leavePath), 1) << "one leave request";
    EXPECT_TRUE(controller->closed());
    EXPECT_TRUE(controller->left());
    EXPECT_FALSE(controller->leaving());
    // The server's own record confirms that the single request took effect.
    EXPECT_EQ(admin.call("GET", "/__admin/meetings/" + meetingId).toObject().value("members").toObject().value(bobId),
              "LEFT");

    // A leave whose request fails: false, the error kept, closed here anyway.
    const QString failingId = addMeeting(groupId);
    MeetingJoinResponse failingAnswer = joinAs(*bob, failingId);
    failingAnswer.connection.reset();
    auto failing = controllerFor(*bob, groupId, failingAnswer, nullptr);
    failing->activate();
    admin.respond(scope, "POST", "/api/meetings/" + failingId + "/leave", 503, QJsonObject{{"code", "SFU_DOWN"}});
    LogCapture log;
    EXPECT_FALSE(runTask(failing->leaveOnce(), kLong));
    ASSERT_TRUE(failing->lastError().has_value());
    EXPECT_EQ(failing->lastError()->statusCode(), 503);
    EXPECT_TRUE(failing->closed());
    // The slot and the in-call flag are released even though the server refused, so a failed
    // request does not leave the user stuck in a meeting.
    EXPECT_EQ(activeMeetingIfJoined(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    EXPECT_EQ(log.startingWith("[VoiceMeeting] background leave request failed").size(), 1);
    failing->clearError();
    EXPECT_FALSE(failing->lastError().has_value());
}

TEST_F(VoiceMeetingTest, CloseRunsOnceAndClearsOnlyItsOwnSlot)
{
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    MeetingJoinResponse answer = joinAs(*bob, meetingId);
    answer.connection.reset();
    auto active = controllerFor(*bob, groupId, answer, nullptr);
    active->activate();
    // Same user, same meeting, same answer, but never activated. The slot must therefore be
    // compared by controller and not by meeting id, or closing this one would empty it.
    auto other = controllerFor(*bob, groupId, answer, nullptr);
    runTask(other->close(), kLong);
    EXPECT_TRUE(other->closed());
    EXPECT_EQ(activeMeetingIfJoined(), active) << "the slot is unchanged";
    EXPECT_TRUE(inCallNotifier().value());

    QSignalSpy changes(active.get(), &VoiceMeeting::changed);
    // As the checks below show, the second argument marks the member as removed, while the first,
    // used in the later call, would mark a leave.
    runTask(active->close(false, true), kLong);
    EXPECT_TRUE(active->closed());
    EXPECT_TRUE(active->removed());
    EXPECT_TRUE(active->meeting().meIs(MeetingParticipantStatus::removed));
    EXPECT_EQ(activeMeetingIfJoined(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
    const int after = changes.count();
    EXPECT_GE(after, 1);
    runTask(active->close(true), kLong);
    EXPECT_EQ(changes.count(), after) << "nothing the second time";
    // The later close(true) does not turn the removal into a leave: the outcome of the first close
    // stands.
    EXPECT_FALSE(active->left());
    EXPECT_EQ(requestCount("POST", "/api/meetings/" + meetingId + "/leave"), 0);

    // A controller dropped without closing gives the slot and the flag up.
    {
        // Constructed by hand because the fixture's list would keep it alive beyond the block. The
        // callbacks and the repository are empty, so activation must cope without them.
        auto dropped = std::make_shared<VoiceMeeting>(groupFor(bobId, groupId), nullptr, VoiceMeeting::MeetingChanged(),
                                                      VoiceMeeting::MeetingClosed(), nullptr, answer);
        dropped->activate();
        EXPECT_EQ(activeMeetingIfJoined(), dropped);
        EXPECT_TRUE(inCallNotifier().value());
    }
    // The last reference went at the closing brace, so it is the destructor that has cleared both.
    EXPECT_EQ(activeMeetingIfJoined(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
}

// ------------------------------------------------------- the call service

TEST_F(VoiceMeetingTest, AGroupCallStartedLaterKeepsTheCallServiceAndTheInCallFlag)
{
    FakeCallServiceNative native;
    auto service = std::make_shared<CallService>();
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId);
    auto controller = controllerFor(*alice, groupId, joinAs(*alice, meetingId), newMedia(), service);
    controller->activate();
    ASSERT_TRUE(connected(controller));
    // Waits for the later of the two calls; the start of the service is then already among the
    // recorded ones.
    ASSERT_TRUE(waitUntil([&] { return native.calls.contains("markConnected"); }, kLong));
    EXPECT_TRUE(service->isRunning());
    const int start = native.calls.indexOf("startService");
    ASSERT_GE(start, 0);
    EXPECT_EQ(native.arguments[start].value("callId").toString(), meetingId);
    EXPECT_EQ(native.arguments[start].value("callType").toString(), "AUDIO");
    EXPECT_EQ(native.arguments[start].value("callerName").toString(), "Book club");

    // A group call joined beside the meeting takes the end request over.
    int groupEnds = 0;
    // The registration made last receives the end request. Keeping its number lets the test ask
    // afterwards whether closing the meeting has taken it away.
    const int groupRegistration = service->setOnEndCallRequested([&groupEnds] { ++groupEnds; });
    // The group call is only this flag behind the slot hook; no second call is set up.
    bool groupRunning = true;
    callSlotHooks().group.isActive = [&groupRunning] { return groupRunning; };
    runTask(controller->close(), kLong);
    EXPECT_TRUE(controller->closed());
    EXPECT_FALSE(native.calls.contains("stopService")) << "the call's service is kept";
    EXPECT_TRUE(service->isRunning());
    EXPECT_TRUE(service->ownsEndCallRequested(groupRegistration));
    // Arrives from the native side, the way an end request reaches the app, and must run the group
    // call's routine although the meeting's controller has just closed.
    runTask(FakeCallServiceNative::channel().invokeAppMethod("onEndCallRequested", QVariant()), kLong);
    EXPECT_EQ(groupEnds, 1) << "the call's end routine is kept";
    EXPECT_TRUE(inCallNotifier().value()) << "the call still runs";
    groupRunning = false;
    // Changing the flag alone tells nobody; this call makes the notifier look at the slots again.
    callSlotChanged();
    EXPECT_FALSE(inCallNotifier().value()) << "until the call ends";
}

// ------------------------------------------------------------- live audio

TEST_F(VoiceMeetingTest, BobsToneArrivesHisRowSpeaksAndTheMeetingsEndClosesEverything)
{
    FakeCallServiceNative native;
    auto service = std::make_shared<CallService>();
    const QString groupId = addGroup();
    const QString meetingId = addMeeting(groupId, {{"speakMode", "FREE"}});
    RoomMembers members;
    // Bob is in the room and sending before Alice joins, so her side has to pick up a participant
    // and a track that already exist.
    members.joinAs(bobId, roomOf(meetingId), "Bob", {{"role", "MEMBER"}});
    members.call({{"op", "publishTone"}, {"identity", bobId}});
    // Keeps each media the factory hands out, which gives the test access to the room and shows
    // that one join asks for exactly one.
    std::vector<std::shared_ptr<MeetingMedia>> made;
    auto detail = detailOf(
        *alice, groupId,
        [this, &made] {
            made.push_back(newMedia());
            return made.back();
        },
        service);
    const VoiceMeetingLaunch launch = runTask(detail->joinMeeting(meetingId), kLong);
    ASSERT_EQ(launch.status, VoiceMeetingLaunchStatus::roomReady);
    const std::shared_ptr<VoiceMeeting> controller = launch.meeting;
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(controller->media(), made.front());
    ASSERT_TRUE(connected(controller));
    SfuRoom* room = made.front()->room();
    ASSERT_NE(room, nullptr);

    // Three seconds of Bob's sine, decoded: its level within 10 % of the tone's.
    QString toneSid;
    // Three seconds are counted in samples: at 48000 Hz that means 144000 audible ones. The track
    // id is looked up on each pass because the publication may not be there at first.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const SfuParticipant& remote : room->remoteParticipants()) {
                if (remote.identity == bobId && !remote.publications.isEmpty())
                    toneSid = remote.publications.first().sid;
            }
            const auto heard = toneSid.isEmpty() ? std::nullopt : room->remoteAudio(toneSid);
            // Without the check for a positive rate, a track that has decoded nothing yet would
            // pass, since 0 >= 3 * 0 holds.
            return heard && heard->sampleRate > 0 && heard->audibleSamples >= 3 * quint64(heard->sampleRate);
        },
        kLong));
    // The wait above has just seen these statistics, so the optional is filled. The copy keeps the
    // level and the message in the check consistent.
    const RemoteAudioTrackStats heard = *room->remoteAudio(toneSid);
    // The helper's sine: amplitude 8000 of 32768.
    const double expected = 8000.0 / 32768.0 / std::sqrt(2.0);
    // 8000 / 32768 is 0.244, and dividing by the square root of 2 gives an RMS level of about
    // 0.173, or -15.3 dB. The tolerance of 10 % accepts roughly -16.2 to -14.4 dB, so the decibels
    // are turned back into a linear value first.
    EXPECT_NEAR(std::pow(10.0, heard.levelDb / 20.0), expected, 0.1 * expected) << heard.levelDb << " dB";

    // The SFU names Bob a speaker: his row speaks, his microphone is on.
    ASSERT_TRUE(advanceUntil([&] {
        // Looked up anew on each pass, because the rows change as the clock advances. The null
        // check covers a moment when Bob has no row.
        const MeetingRoomParticipant* bob = rowOf(controller->participants(), bobId);
        return bob && bob->isSpeaking && bob->micOn;
    }));

    // The owner ends the meeting; "meeting:ended" reaches the group detail.
    runTask(MeetingRepository(alice->api).end(meetingId), kLong);
    // The test never closes this controller; the end has to travel from the server through the
    // group detail.
    ASSERT_TRUE(waitUntil([&] { return controller->closed(); }, kLong));
    ASSERT_TRUE(waitUntil([&] { return made.front()->room() == nullptr; }, kLong)) << "the room disconnected";
    // closed() can turn true before the room and the service have finished shutting down, so each
    // of them gets its own wait.
    ASSERT_TRUE(waitUntil([&] { return !service->isRunning(); }, kLong));
    EXPECT_TRUE(native.calls.contains("stopService"));
    EXPECT_EQ(detail->meetingController(), nullptr);
    EXPECT_EQ(activeMeetingIfJoined(), nullptr);
    EXPECT_FALSE(inCallNotifier().value());
}

}  // namespace
