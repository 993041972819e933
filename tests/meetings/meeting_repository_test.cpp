// The meeting repository over the sealed transport against the reference
// server: what each operation sends, what it reads back, the queues' pages
// and the start's already-running refusal beside the failures it leaves
// unchanged.
#include "lib/meetings/meeting_repository.h"
#include "lib/transport/http/http_error.h"
#include "tests/support/run_task.h"
#include "tests/transport/api/endpoint_table.h"

#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

const QJsonObject kMeeting{{QStringLiteral("id"), QStringLiteral("mt1")}};
const QJsonValue kNone = QJsonValue::Undefined;

class MeetingRepositoryTest : public EndpointTableTest {
protected:
    void SetUp() override
    {
        EndpointTableTest::SetUp();
        meetings = std::make_shared<MeetingRepository>(std::make_shared<HttpApiClient>(client));
    }

    // A row that calls the repository.
    using Call = std::function<QCoro::Task<void>(MeetingRepository&)>;
    std::function<QCoro::Task<void>(ApiClient&)> through(Call call)
    {
        return [this, call](ApiClient&) { return call(*meetings); };
    }

    std::shared_ptr<MeetingRepository> meetings;
};

TEST_F(MeetingRepositoryTest, EachOperationSendsItsRequestWithTheInterfaceLanguage)
{
    const QString ui = kUiLanguage;
    const QString u2 = QStringLiteral("u2");
    checkRows({
        {"get", "GET", "/api/meetings/mt1", "", ui, kNone, kMeeting,
         through([](MeetingRepository& m) { return discard(m.get("mt1")); })},
        {"start", "POST", "/api/meetings", "", ui,
         QJsonObject{{"conversationId", "g1"}, {"speakMode", "REQUEST"}, {"joinMode", "APPROVAL"}},
         QJsonObject{{"meeting", kMeeting}}, through([](MeetingRepository& m) {
             return discard(m.start("g1", MeetingJoinMode::approval, MeetingSpeakMode::request));
         })},
        {"join", "POST", "/api/meetings/mt1/join", "", ui, kNone, QJsonObject{},
         through([](MeetingRepository& m) { return discard(m.join("mt1")); })},
        {"leave", "POST", "/api/meetings/mt1/leave", "", ui, kNone, QJsonObject{},
         through([](MeetingRepository& m) { return m.leave("mt1"); })},
        {"a queue's first page: no cursor, the default limit", "GET", "/api/meetings/mt1/participants",
         "list=HANDS&limit=50", ui, kNone, QJsonObject{}, through([](MeetingRepository& m) {
             return discard(m.listParticipants("mt1", meetingParticipantListWire(MeetingParticipantList::hands)));
         })},
        {"a queue's next page", "GET", "/api/meetings/mt1/participants", "list=REQUESTS&cursor=c2&limit=50", ui, kNone,
         QJsonObject{}, through([](MeetingRepository& m) {
             return discard(
                 m.listParticipants("mt1", meetingParticipantListWire(MeetingParticipantList::requests), "c2"));
         })},
        {"the participant refresh", "GET", "/api/meetings/mt1/participants", "list=JOINED&limit=100", ui, kNone,
         QJsonObject{},
         through([](MeetingRepository& m) { return discard(m.listParticipants("mt1", "JOINED", std::nullopt, 100)); })},
        {"invite", "POST", "/api/meetings/mt1/invite", "", ui, QJsonObject{{"userIds", QJsonArray{"u2", "u3"}}},
         QJsonObject{{"invitedUserIds", QJsonArray{}}}, through([](MeetingRepository& m) {
             return discard(m.invite("mt1", {"u2", "u3"}));
         })},
        {"setMic", "POST", "/api/meetings/mt1/mic", "", ui, kNone, QJsonObject{},
         through([](MeetingRepository& m) { return m.setMic("mt1"); })},
        {"setHand", "PUT", "/api/meetings/mt1/hand", "", ui, QJsonObject{{"raised", true}}, kMeeting,
         through([](MeetingRepository& m) { return discard(m.setHand("mt1", true)); })},
        {"reviewJoinRequest", "POST", "/api/meetings/mt1/join-requests/u2", "", ui, QJsonObject{{"approve", true}},
         QJsonObject{}, through([u2](MeetingRepository& m) { return m.reviewJoinRequest(true, "mt1", u2); })},
        {"reviewHand", "POST", "/api/meetings/mt1/hands/u2", "", ui, QJsonObject{{"approve", false}}, QJsonObject{},
         through([u2](MeetingRepository& m) { return m.reviewHand(false, "mt1", u2); })},
        {"removeParticipant", "DELETE", "/api/meetings/mt1/participants/u2", "", ui, kNone, QJsonObject{},
         through([u2](MeetingRepository& m) { return m.removeParticipant("mt1", u2); })},
        {"inviteToSpeak", "POST", "/api/meetings/mt1/participants/u2/invite-to-speak", "", ui, kNone, QJsonObject{},
         through([u2](MeetingRepository& m) { return m.inviteToSpeak("mt1", u2); })},
        {"muteParticipant", "POST", "/api/meetings/mt1/participants/u2/mute", "", ui, kNone, QJsonObject{},
         through([u2](MeetingRepository& m) { return m.muteParticipant("mt1", u2); })},
        {"end", "POST", "/api/meetings/mt1/end", "", ui, kNone, QJsonObject{},
         through([](MeetingRepository& m) { return m.end("mt1"); })},
        {"muteAll", "POST", "/api/meetings/mt1/mute-all", "", ui, kNone, kMeeting,
         through([](MeetingRepository& m) { return discard(m.muteAll("mt1")); })},
        {"settings with only the speak mode REQUEST", "PATCH", "/api/meetings/mt1/settings", "", ui,
         QJsonObject{{"speakMode", "REQUEST"}}, kMeeting, through([](MeetingRepository& m) {
             return discard(m.updateSettings("mt1", std::nullopt, MeetingSpeakMode::request));
         })},
        {"settings with only the speak mode FREE", "PATCH", "/api/meetings/mt1/settings", "", ui,
         QJsonObject{{"speakMode", "FREE"}}, kMeeting, through([](MeetingRepository& m) {
             return discard(m.updateSettings("mt1", std::nullopt, MeetingSpeakMode::free));
         })},
        {"settings with only the join mode", "PATCH", "/api/meetings/mt1/settings", "", ui,
         QJsonObject{{"joinMode", "APPROVAL"}}, kMeeting, through([](MeetingRepository& m) {
             return discard(m.updateSettings("mt1", MeetingJoinMode::approval, std::nullopt));
         })},
    });
}

TEST_F(MeetingRepositoryTest, AnswersAreReadAndTheNextPageSendsTheCursorItGot)
{
    const QString path = QStringLiteral("/api/meetings/mt1/participants");
    admin.respond(
        scope, "GET", path, 200,
        QJsonObject{{"items", QJsonArray{QJsonObject{{"user", QJsonObject{{"id", "u2"}}}, {"status", "joined"}},
                                         QJsonObject{{"user", QJsonObject{{"id", "u3"}}}}}},
                    {"nextCursor", 42}});
    const MeetingParticipantPage first = runTask(meetings->listParticipants("mt1", "HANDS"));
    ASSERT_EQ(first.items.size(), 2);
    EXPECT_EQ(first.items[0].status, MeetingParticipantStatus::joined);
    EXPECT_EQ(first.items[1].status, MeetingParticipantStatus::left);
    EXPECT_EQ(first.nextCursor, "42");
    admin.respond(scope, "GET", path, 200, QJsonObject{{"items", QJsonArray{}}});
    const MeetingParticipantPage next = runTask(meetings->listParticipants("mt1", "HANDS", first.nextCursor));
    EXPECT_FALSE(next.nextCursor.has_value());
    const QJsonArray sent = admin.requestsTo(scope, path);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_FALSE(sent[0].toObject().value("query").toObject().contains("cursor"));
    EXPECT_EQ(sent[1].toObject().value("query").toObject().value("cursor").toString(), "42");

    admin.respond(scope, "POST", "/api/meetings/mt1/invite", 200, QJsonObject{{"invitedUserIds", QJsonArray{"u2", 7}}});
    EXPECT_EQ(runTask(meetings->invite("mt1", {"u2", "7", "u9"})), (QStringList{"u2", "7"}));
    admin.respond(scope, "PUT", "/api/meetings/mt1/hand", 200,
                  QJsonObject{{"id", "mt1"}, {"me", QJsonObject{{"status", "JOINED"}, {"handRaised", true}}}});
    EXPECT_TRUE(runTask(meetings->setHand("mt1", true)).me.handRaised);
    admin.respond(scope, "POST", "/api/meetings/mt1/join", 200, QJsonObject{{"meeting", kMeeting}});
    const MeetingJoinResponse asked = runTask(meetings->join("mt1"));
    EXPECT_EQ(asked.meeting.id, "mt1");
    EXPECT_FALSE(asked.connection.has_value());
    admin.respond(scope, "GET", "/api/meetings/mt1", 200, QJsonArray{kMeeting});
    EXPECT_ANY_THROW(runTask(meetings->get("mt1"))) << "a record answer must be an object";
    admin.respond(scope, "POST", "/api/meetings/mt1/mute-all", 503, QJsonObject{{"code", "SFU_DOWN"}});
    try {
        runTask(meetings->muteAll("mt1"));
        ADD_FAILURE() << "the failure passed as a success";
    } catch (...) {
        EXPECT_EQ(toApiError(std::current_exception())->statusCode(), 503);
    }
    EXPECT_EQ(admin.requestsTo(scope, "/api/meetings/mt1/mute-all").size(), 1) << "nothing is retried";
}

TEST_F(MeetingRepositoryTest, OnlyARunningMeetingOrCallRefusesTheStartAsAlreadyRunning)
{
    struct Case {
        const char* name;
        int status;
        QJsonValue body;
        bool running;
        std::optional<QString> meetingId;
    };
    const Case cases[] = {
        {"a running meeting, in lower case, its id with blanks", 409,
         QJsonObject{{"code", "meeting_running"}, {"meetingId", " m1 "}}, true, QStringLiteral("m1")},
        {"a running call with only its call id", 409, QJsonObject{{"code", "CALL_RUNNING"}, {"callId", "c1"}}, true,
         std::nullopt},
        {"a running meeting whose id is blank", 409, QJsonObject{{"code", "MEETING_RUNNING"}, {"meetingId", "  "}},
         true, std::nullopt},
        {"a running meeting whose id is a number", 409, QJsonObject{{"code", "MEETING_RUNNING"}, {"meetingId", 7}},
         true, QStringLiteral("7")},
        {"another code", 409, QJsonObject{{"code", "GROUP_LOCKED"}, {"meetingId", "m1"}}, false, std::nullopt},
        {"a 400", 400, QJsonObject{{"code", "MEETING_RUNNING"}, {"meetingId", "m1"}}, false, std::nullopt},
        {"a body that is no object", 409, QJsonArray{"MEETING_RUNNING"}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        admin.respond(scope, "POST", "/api/meetings", c.status, c.body);
        std::exception_ptr failure;
        try {
            runTask(meetings->start("g1", MeetingJoinMode::free, MeetingSpeakMode::free));
        } catch (...) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure) << "the refusal passed as a success";
        try {
            std::rethrow_exception(failure);
        } catch (const MeetingAlreadyRunningError& running) {
            EXPECT_TRUE(c.running);
            EXPECT_EQ(running.meetingId(), c.meetingId);
            EXPECT_EQ(running.error().statusCode(), 409);
        } catch (const HttpError& unchanged) {
            EXPECT_FALSE(c.running);
            EXPECT_EQ(unchanged.statusCode(), c.status) << "the transport's failure as it was";
        } catch (const std::exception& other) {
            ADD_FAILURE() << "unexpected failure: " << other.what();
        }
    }
}

TEST_F(MeetingRepositoryTest, AStartOnTheServerOpensTheRoomAndASecondNamesTheRunningMeeting)
{
    const QJsonObject other = admin.createSession();
    const QString otherId = other.value("user").toObject().value("id").toString();
    const QString groupId =
        runTask(api->createGroup(CreateGroupBody{QStringLiteral("Crew"), {otherId}, std::nullopt, std::nullopt})).id;
    const MeetingJoinResponse started =
        runTask(meetings->start(groupId, MeetingJoinMode::approval, MeetingSpeakMode::request));
    EXPECT_EQ(started.meeting.conversationId, groupId);
    EXPECT_EQ(started.meeting.status, MeetingStatus::ongoing);
    EXPECT_EQ(started.meeting.joinMode, MeetingJoinMode::approval);
    EXPECT_EQ(started.meeting.speakMode, MeetingSpeakMode::request);
    EXPECT_EQ(started.meeting.me, (MeetingSelfState{MeetingParticipantStatus::joined, true, false}));
    EXPECT_EQ(started.meeting.queue, (MeetingQueue{0, 0})) << "the owner sees the queues";
    EXPECT_EQ(started.meeting.participantCount, 1);
    EXPECT_FALSE(started.meeting.messageId.isEmpty()) << "the meeting's card in the chat";
    ASSERT_TRUE(started.connection.has_value());
    EXPECT_EQ(started.connection->roomName, "meeting-" + started.meeting.id);
    EXPECT_FALSE(started.connection->token.isEmpty());

    try {
        runTask(meetings->start(groupId, MeetingJoinMode::free, MeetingSpeakMode::free));
        ADD_FAILURE() << "a second meeting started";
    } catch (const MeetingAlreadyRunningError& running) {
        EXPECT_EQ(running.meetingId(), started.meeting.id);
        EXPECT_EQ(running.error().code(), "MEETING_RUNNING");
    }
    runTask(meetings->end(started.meeting.id));
    EXPECT_EQ(runTask(meetings->get(started.meeting.id)).status, MeetingStatus::ended);
}

}  // namespace
