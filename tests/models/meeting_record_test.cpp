// The voice meeting records: what their lenient readers make of each kind of
// JSON (a mistyped scalar gives its default, only a participants element
// that is no object fails), the join answer's placeholder, the request
// bodies' keys, the copies, the lenient count and the enumerations' texts.
#include "lib/base/clock.h"
#include "lib/models/json_reader.h"
#include "lib/models/meeting_records.h"
#include "tests/models/json_text.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

using namespace quillo;
using namespace quillo::testing;

namespace {

constexpr std::chrono::microseconds kReadAt{1'767'225'600'000'000};  // 2026-01-01T00:00:00Z

// Sets the id and leaves the other fields at their defaults. The id is taken as Latin-1, which
// suits plain ASCII ids.
UserBriefDto userBriefOf(const char* id)
{
    UserBriefDto user;
    user.id = QString::fromLatin1(id);
    return user;
}

// Puts a clock with a fixed time in place for each test, so that a record whose creation time
// falls back to the current time can be compared exactly.
class MeetingRecordTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock->setWallNow(kReadAt);
        setAppClock(clock);
    }
    // The app clock is set through a free function and so is not tied to this fixture; passing
    // null here keeps a later test from being left with the fixed time.
    void TearDown() override { setAppClock(nullptr); }

    // kReadAt counts microseconds and Qt wants milliseconds, hence the division:
    // 1'767'225'600'000'000 becomes 1'767'225'600'000.
    static QDateTime readTime() { return QDateTime::fromMSecsSinceEpoch(kReadAt.count() / 1000).toLocalTime(); }

    // GoogleTest builds a new fixture for each test, so each test gets its own clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
};

TEST_F(MeetingRecordTest, EachFieldReadsLenientlyToItsDefault)
{
    using Status = MeetingParticipantStatus;
    // One JSON text and the checks on the meeting it gives. The std::function lets each row carry
    // a lambda with its own expectations.
    struct Case {
        const char* json;
        std::function<void(const Meeting&)> check;
    };
    // Each row sets just the fields it is about, and the rest take their defaults. Enumeration
    // texts match in any case, so "Approval" is approval, while unknown words such as "CLOSED" and
    // "OPEN" give the default. Counts accept numbers and numeric texts: 3.9 becomes 3, "12"
    // becomes 12 and "x" becomes 0. Truth values are strict, so "true" in quotes reads as false.
    const Case cases[] = {
        {R"({"status": "ended"})", [](const Meeting& m) { EXPECT_EQ(m.status, MeetingStatus::ended); }},
        {R"({"status": "CLOSED"})", [](const Meeting& m) { EXPECT_EQ(m.status, MeetingStatus::ongoing); }},
        {R"({})", [](const Meeting& m) { EXPECT_EQ(m.status, MeetingStatus::ongoing); }},
        {R"({"status": 1})", [](const Meeting& m) { EXPECT_EQ(m.status, MeetingStatus::ongoing); }},
        {R"({"speakMode": "request"})", [](const Meeting& m) { EXPECT_EQ(m.speakMode, MeetingSpeakMode::request); }},
        {R"({"speakMode": 5})", [](const Meeting& m) { EXPECT_EQ(m.speakMode, MeetingSpeakMode::free); }},
        {R"({"joinMode": "Approval"})", [](const Meeting& m) { EXPECT_EQ(m.joinMode, MeetingJoinMode::approval); }},
        {R"({"joinMode": "OPEN"})", [](const Meeting& m) { EXPECT_EQ(m.joinMode, MeetingJoinMode::free); }},
        {R"({"participantCount": 3.9})", [](const Meeting& m) { EXPECT_EQ(m.participantCount, 3); }},
        {R"({"participantCount": "12"})", [](const Meeting& m) { EXPECT_EQ(m.participantCount, 12); }},
        {R"({"participantCount": "x"})", [](const Meeting& m) { EXPECT_EQ(m.participantCount, 0); }},
        {R"({"me": {"canSpeak": "true"}})", [](const Meeting& m) { EXPECT_FALSE(m.me.canSpeak); }},
        {R"({"me": {"canSpeak": "yes", "handRaised": 1}})",
         [](const Meeting& m) { EXPECT_EQ(m.me, MeetingSelfState{}); }},
        {R"({"me": {"status": "joined", "canSpeak": true, "handRaised": true}})",
         [](const Meeting& m) {
             // The fields are given in the order status, canSpeak, handRaised.
             EXPECT_EQ(m.me, (MeetingSelfState{Status::joined, true, true}));
         }},
        {R"({"me": {"status": "WAITING"}})", [](const Meeting& m) { EXPECT_FALSE(m.me.status.has_value()); }},
        {R"({"me": "JOINED"})", [](const Meeting& m) { EXPECT_EQ(m.me, MeetingSelfState{}); }},
        {R"({"id": 42, "conversationId": null, "messageId": true})",
         [](const Meeting& m) {
             // Ids are read as their text form, so 42 becomes "42" and true becomes "true"; a null
             // becomes the empty text, because these ids are not optional.
             EXPECT_EQ(m.id, "42");
             EXPECT_EQ(m.conversationId, "");
             EXPECT_EQ(m.messageId, "true");
         }},
        {R"({"startedBy": "u1"})", [](const Meeting& m) { EXPECT_EQ(m.startedBy, blankMeetingUser()); }},
        {R"({"startedBy": {"id": 7, "displayName": "Ann", "isCustomerService": "true"}})",
         [](const Meeting& m) {
             EXPECT_EQ(m.startedBy.id, "7");
             EXPECT_EQ(m.startedBy.displayName, "Ann");
             // An absent nickname stays none instead of becoming an empty text.
             EXPECT_FALSE(m.startedBy.nickname.has_value());
             EXPECT_FALSE(m.startedBy.isCustomerService);
         }},
        {R"({"participants": [{"id": "u1"}, {"id": "u2", "avatarUrl": "a"}]})",
         [](const Meeting& m) {
             // The ASSERT guards the index below. It returns from this lambda alone, so the loop
             // still goes on to the remaining rows.
             ASSERT_EQ(m.participants.size(), 2);
             EXPECT_EQ(m.participants[1].avatarUrl, "a");
         }},
        {R"({"participants": "u1"})", [](const Meeting& m) { EXPECT_TRUE(m.participants.isEmpty()); }},
        {R"({"queue": {"joinRequests": "3", "raisedHands": 2.7}})",
         [](const Meeting& m) {
             // Both count forms are lenient here too: the text "3" gives 3 and 2.7 is cut to 2.
             EXPECT_EQ(m.queue, (MeetingQueue{3, 2}));
         }},
        {R"({"queue": 4})", [](const Meeting& m) { EXPECT_FALSE(m.queue.has_value()); }},
        {R"({"createdAt": "2025-06-01T10:00:00Z", "endedAt": "2025-06-01T10:30:00Z"})",
         [](const Meeting& m) {
             // QDateTime compares instants, so this holds in any zone; that the value was turned
             // into local time needs the check of its own below.
             EXPECT_EQ(m.createdAt, QDateTime(QDate(2025, 6, 1), QTime(10, 0), Qt::UTC));
             EXPECT_EQ(m.createdAt.timeSpec(), Qt::LocalTime);
             EXPECT_EQ(m.endedAt, QDateTime(QDate(2025, 6, 1), QTime(10, 30), Qt::UTC));
         }},
        {R"({"createdAt": "yesterday", "endedAt": "soon"})",
         [](const Meeting& m) {
             // The two times fall back differently: an unreadable createdAt takes the time of the
             // app clock, while an unreadable endedAt is none.
             EXPECT_EQ(m.createdAt, readTime()) << "the time of reading";
             EXPECT_FALSE(m.endedAt.has_value());
         }},
    };
    for (const Case& c : cases) {
        // The checks fail inside the lambdas, so the trace adds the JSON of the row that was being
        // read.
        SCOPED_TRACE(c.json);
        c.check(parseMeeting(jsonObject(c.json)));
    }
    // The list itself is lenient but its elements are not: "participants": "u1" gives an empty
    // list above, while one element that is no object fails the whole meeting, even after a good
    // one.
    for (const char* wrong : {R"({"participants": ["u1"]})", R"({"participants": [{"id": "u1"}, 2]})"}) {
        EXPECT_THROW(parseMeeting(jsonObject(wrong)), JsonFormatError) << wrong;
    }
}

TEST_F(MeetingRecordTest, TheAnswersOfTheOtherEndpoints)
{
    using Status = MeetingParticipantStatus;
    // The odd values are there on purpose. A requestedAt of 5 and a joinedAt of null do not fail
    // the page, a user given as text becomes the blank user, and a role of 3 is kept as "3".
    const MeetingParticipantPage page = meetingParticipantsPageFromJson(jsonObject(R"({"items": [
        {"user": {"id": "u1"}, "role": "ADMIN", "status": "joined", "canSpeak": true,
         "handRaisedAt": "2025-01-01T00:00:00Z", "requestedAt": 5, "joinedAt": null},
        {"user": "u2", "role": 3},
        {"status": "left over", "canSpeak": "true"}], "nextCursor": 42})"));
    // An ASSERT, since the next lines index three items.
    ASSERT_EQ(page.items.size(), 3);
    EXPECT_EQ(page.items[0], (MeetingParticipant{userBriefOf("u1"), QStringLiteral("ADMIN"), Status::joined, true}));
    EXPECT_EQ(page.items[1], (MeetingParticipant{blankMeetingUser(), QStringLiteral("3"), Status::left, false}));
    EXPECT_EQ(page.items[2], (MeetingParticipant{blankMeetingUser(), std::nullopt, Status::left, false}))
        << "no status it knows: LEFT";
    EXPECT_EQ(page.nextCursor, "42");
    // Items that are no list give an empty page, not an error. A null cursor is none rather than
    // "", unlike the ids of a meeting.
    const MeetingParticipantPage last =
        meetingParticipantsPageFromJson(jsonObject(R"({"items": 1, "nextCursor": null})"));
    EXPECT_TRUE(last.items.isEmpty());
    EXPECT_FALSE(last.nextCursor.has_value());
    // The good first item does not save the page: the text after it still fails the read.
    EXPECT_THROW(meetingParticipantsPageFromJson(jsonObject(R"({"items": [{}, "u1"]})")), JsonFormatError);

    const MeetingJoinResponse joined = parseMeetingJoinResponse(jsonObject(
        R"({"meeting": {"id": "m1", "me": {"status": "JOINED"}},
            "connection": {"url": "ws://sfu", "roomName": "meeting-m1", "token": 7}})"));
    EXPECT_EQ(joined.meeting.id, "m1");
    EXPECT_EQ(joined.connection, (SfuConnectionInfo{"ws://sfu", "meeting-m1", "7"}));
    const MeetingJoinResponse requested = parseMeetingJoinResponse(jsonObject(R"({"meeting": {"id": "m1"}})"));
    EXPECT_FALSE(requested.connection.has_value()) << "no connection: no room can open";
    // An empty connection object still counts as a connection, with its fields at their defaults;
    // that is different from having none.
    EXPECT_EQ(parseMeetingJoinResponse(jsonObject(R"({"connection": {}})")).connection, SfuConnectionInfo{});

    // A missing part and a part of the wrong kind must give the same placeholder.
    for (const char* empty : {R"({})", R"({"meeting": "m1", "connection": "ws://sfu"})"}) {
        SCOPED_TRACE(empty);
        const MeetingJoinResponse placeholder = parseMeetingJoinResponse(jsonObject(empty));
        // The placeholder is a default Meeting apart from its status and creation time, so
        // comparing whole records also shows that nothing else was filled in. The creation time
        // can match exactly because the fixture fixes the clock.
        Meeting expected;
        expected.status = MeetingStatus::ended;
        expected.createdAt = readTime();
        EXPECT_EQ(placeholder.meeting, expected) << "ended, empty ids, created now";
        EXPECT_FALSE(placeholder.connection.has_value());
    }

    // A null becomes an empty text and keeps its place, so the result has as many entries as the
    // answer; the idList reader of JsonReader would drop it.
    EXPECT_EQ(meetingInviteResultFromJson(jsonObject(R"({"invitedUserIds": ["u1", 2, null]})")).invitedUserIds,
              (QStringList{"u1", "2", ""}));
    EXPECT_TRUE(meetingInviteResultFromJson(jsonObject(R"({"invitedUserIds": "u1"})")).invitedUserIds.isEmpty());
}

TEST_F(MeetingRecordTest, TheBodiesCarryExactlyTheirKeys)
{
    struct Case {
        const char* name;
        QJsonObject body;
        QJsonObject expected;
    };
    // Whole objects are compared, so an extra key fails a row just as a missing one does. The
    // settings update writes a key for each optional that is set, so one with nothing set gives
    // {}. A plain bool is written even when false, as the lowered hand shows.
    const Case cases[] = {
        {"a start has all three",
         StartMeetingRequest{"g1", MeetingSpeakMode::request, MeetingJoinMode::approval}.toJson(),
         QJsonObject{{"conversationId", "g1"}, {"speakMode", "REQUEST"}, {"joinMode", "APPROVAL"}}},
        {"settings with only the join mode", MeetingSettingsUpdate{std::nullopt, MeetingJoinMode::free}.toJson(),
         QJsonObject{{"joinMode", "FREE"}}},
        {"settings with only the speak mode", MeetingSettingsUpdate{MeetingSpeakMode::request, std::nullopt}.toJson(),
         QJsonObject{{"speakMode", "REQUEST"}}},
        {"settings with both", MeetingSettingsUpdate{MeetingSpeakMode::free, MeetingJoinMode::approval}.toJson(),
         QJsonObject{{"speakMode", "FREE"}, {"joinMode", "APPROVAL"}}},
        {"settings with none", MeetingSettingsUpdate{}.toJson(), QJsonObject{}},
        {"a lowered hand keeps its key", RaiseHandRequest{false}.toJson(), QJsonObject{{"raised", false}}},
        {"a review", ReviewDecision{true}.toJson(), QJsonObject{{"approve", true}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.body, c.expected) << c.name;
}

TEST_F(MeetingRecordTest, CopiesReplaceOnlyTheirParts)
{
    // The JSON has no createdAt and no queue: the first comes from the clock and the second is
    // none until the change below sets it.
    const Meeting meeting = parseMeeting(jsonObject(R"({"id": "m", "speakMode": "FREE", "participantCount": 4,
        "me": {"status": "JOINED", "canSpeak": true, "handRaised": true}})"));
    // A Changes value names what to replace; handRaised is not set here and must come through as
    // true.
    MeetingSelfState::Changes silenced;
    silenced.canSpeak = false;
    silenced.status = MeetingParticipantStatus::removed;
    MeetingQueue::Changes hands;
    hands.raisedHands = 1;
    Meeting::Changes changes;
    // A nested part is replaced as a whole, so its new value is built from meeting.me first. A
    // fresh MeetingSelfState in its place would lose the raised hand.
    changes.me = meeting.me.copyWith(silenced);
    // The meeting has no queue to copy from, so one is made on the spot: {5, 0} with raisedHands
    // set to 1 gives {5, 1}.
    changes.queue = MeetingQueue{5, 0}.copyWith(hands);
    changes.speakMode = MeetingSpeakMode::request;
    const Meeting copy = meeting.copyWith(changes);
    EXPECT_EQ(copy.me, (MeetingSelfState{MeetingParticipantStatus::removed, false, true}))
        << "what the change leaves out stays";
    EXPECT_EQ(copy.queue, (MeetingQueue{5, 1}));
    EXPECT_EQ(copy.speakMode, MeetingSpeakMode::request);
    EXPECT_EQ(copy.participantCount, 4);
    EXPECT_EQ(copy.createdAt, meeting.createdAt);
    EXPECT_EQ(meeting.me.status, MeetingParticipantStatus::joined) << "the original is untouched";
    // An empty set of changes must give an equal record, so no field may be lost or reset on the
    // way.
    EXPECT_EQ(meeting.copyWith({}), meeting);
}

TEST_F(MeetingRecordTest, TheLenientCountTheManagerRuleAndTheTexts)
{
    struct Case {
        QJsonValue value;
        qint64 count;
    };
    // Numbers are cut toward zero and held at the qint64 limits, so 1e300 gives the maximum
    // instead of overflowing. A text is trimmed and must then be a whole number: " 5 " gives 5,
    // but "1.5" gives 0 although the number 7.9 gives 7. Truth values, null, arrays and undefined
    // count as 0.
    const Case cases[] = {{7, 7},
                          {7.9, 7},
                          {1e300, std::numeric_limits<qint64>::max()},
                          {-1e300, std::numeric_limits<qint64>::min()},
                          {"12", 12},
                          {" 5 ", 5},
                          {"x", 0},
                          {"1.5", 0},
                          {true, 0},
                          {QJsonValue(QJsonValue::Null), 0},
                          {QJsonArray{}, 0},
                          {QJsonValue(QJsonValue::Undefined), 0}};
    int row = 0;
    for (const Case& c : cases)
        EXPECT_EQ(meetingLenientCount(c.value), c.count) << "row " << row++;

    // The role matches in any case but as a whole word, which is why "ADMINS" below is no manager.
    for (const char* manager : {"OWNER", "admin", "Owner"})
        EXPECT_TRUE(isMeetingManagerRole(QString::fromLatin1(manager))) << manager;
    for (const char* member : {"MEMBER", "", "ADMINS"})
        EXPECT_FALSE(isMeetingManagerRole(QString::fromLatin1(member))) << member;

    // The wire functions give the upper-case words used in the request bodies, while toString
    // gives the type and the enumerator's name.
    EXPECT_EQ(meetingJoinModeWire(MeetingJoinMode::approval), "APPROVAL");
    EXPECT_EQ(meetingSpeakModeWire(MeetingSpeakMode::request), "REQUEST");
    EXPECT_EQ(meetingStatusWire(MeetingStatus::ended), "ENDED");
    EXPECT_EQ(meetingParticipantListWire(MeetingParticipantList::requests), "REQUESTS");
    EXPECT_EQ(toString(MeetingStatus::ongoing), "MeetingStatus.ongoing");
    EXPECT_EQ(toString(MeetingSpeakMode::free), "MeetingSpeakMode.free");
    EXPECT_EQ(toString(MeetingJoinMode::approval), "MeetingJoinMode.approval");
    EXPECT_EQ(toString(MeetingParticipantList::hands), "MeetingParticipantList.hands");
    // The three arrays run in parallel: index i must mean the same status in each, and a new
    // status needs an entry in all of them and a higher loop bound.
    const MeetingParticipantStatus order[] = {MeetingParticipantStatus::requested, MeetingParticipantStatus::approved,
                                              MeetingParticipantStatus::joined,    MeetingParticipantStatus::left,
                                              MeetingParticipantStatus::rejected,  MeetingParticipantStatus::removed};
    const char* wires[] = {"REQUESTED", "APPROVED", "JOINED", "LEFT", "REJECTED", "REMOVED"};
    const char* names[] = {"requested", "approved", "joined", "left", "rejected", "removed"};
    for (int i = 0; i < 6; ++i) {
        // Pins the numeric values 0 to 5, so reordering the enumeration fails here.
        EXPECT_EQ(static_cast<int>(order[i]), i);
        EXPECT_EQ(meetingParticipantStatusWire(order[i]), wires[i]);
        // Reads back the lower-case name, not the wire word, which shows that parsing ignores
        // case.
        EXPECT_EQ(meetingParticipantStatusOf(QString::fromLatin1(names[i])), order[i]);
        EXPECT_EQ(toString(order[i]), QStringLiteral("MeetingParticipantStatus.") + names[i]);
    }
}

}  // namespace
