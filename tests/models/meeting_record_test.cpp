// The voice meeting record: what parseMeeting reads (ids in any kind as
// text, my own status upper-cased, the queue's counts leniently, a wrong kind
// refused), the copies that replace my state, the queue or the speak mode in
// the record and its JSON alike, and the lenient count itself.
#include "lib/models/json_reader.h"
#include "lib/models/meeting.h"
#include "tests/models/json_text.h"

#include <QJsonArray>
#include <gtest/gtest.h>
#include <limits>

using namespace quillo;
using namespace quillo::testing;

namespace {

TEST(MeetingRecordTest, ParseReadsIdsStateAndQueue)
{
    const Meeting meeting = parseMeeting(jsonObject(R"({"id": 42, "conversationId": "g1", "messageId": "card",
        "status": "ONGOING", "speakMode": "FREE", "joinMode": "APPROVAL",
        "me": {"status": "requested", "canSpeak": true},
        "queue": {"joinRequests": "3", "raisedHands": 2.7}, "participants": [{"id": "u1"}]})"));
    EXPECT_EQ(meeting.id, "42");
    EXPECT_EQ(meeting.conversationId, "g1");
    EXPECT_EQ(meeting.messageId, "card");
    EXPECT_TRUE(meeting.isOngoing());
    EXPECT_TRUE(meeting.isApprovalJoin());
    EXPECT_EQ(meeting.me.status, "REQUESTED");
    EXPECT_TRUE(meeting.me.is("REQUESTED"));
    EXPECT_TRUE(meeting.me.canSpeak);
    EXPECT_FALSE(meeting.me.handRaised);
    ASSERT_TRUE(meeting.queue.has_value());
    EXPECT_EQ(meeting.queue->joinRequests, 3);
    EXPECT_EQ(meeting.queue->raisedHands, 2);

    const Meeting bare = parseMeeting(jsonObject(R"({"id": "m", "status": "ended", "me": null})"));
    EXPECT_FALSE(bare.isOngoing());
    EXPECT_FALSE(bare.me.status.has_value());
    EXPECT_FALSE(bare.queue.has_value());
    EXPECT_FALSE(bare.messageId.has_value());

    for (const char* wrong : {R"({"id": "m", "status": 1})", R"({"id": "m", "me": {"canSpeak": "yes"}})",
                              R"({"id": "m", "participants": ["u1"]})"}) {
        EXPECT_THROW(parseMeeting(jsonObject(wrong)), JsonFormatError) << wrong;
    }
}

TEST(MeetingRecordTest, CopiesReplaceTheirPartsInTheRecordAndItsJson)
{
    const Meeting meeting = parseMeeting(jsonObject(R"({"id": "m", "status": "ONGOING", "speakMode": "FREE",
        "participantCount": 4, "me": {"status": "JOINED", "canSpeak": true, "handRaised": true}})"));
    MeetingSelfState::Changes silenced;
    silenced.canSpeak = false;
    silenced.status = QStringLiteral("removed");
    Meeting::Changes changes;
    changes.me = meeting.me.copyWith(silenced);
    changes.queue = MeetingQueue{5, 1};
    changes.speakMode = QStringLiteral("REQUEST");
    const Meeting copy = meeting.copyWith(changes);
    EXPECT_EQ(copy.me.status, "REMOVED");
    EXPECT_FALSE(copy.me.canSpeak);
    EXPECT_TRUE(copy.me.handRaised) << "what the change leaves out stays";
    EXPECT_EQ(copy.speakMode, "REQUEST");
    EXPECT_EQ(copy.json.value("speakMode").toString(), "REQUEST");
    EXPECT_EQ(copy.json.value("participantCount").toInt(), 4);
    EXPECT_EQ(parseMeeting(copy.json), copy) << "the JSON reads back as the copy";
    EXPECT_EQ(meeting.me.status, "JOINED") << "the original is untouched";

    const Meeting same = meeting.copyWith({});
    EXPECT_EQ(same, meeting);
}

TEST(MeetingRecordTest, TheLenientCountAndTheModesWireTexts)
{
    struct Case {
        QJsonValue value;
        qint64 count;
    };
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
    EXPECT_EQ(meetingJoinModeWire(MeetingJoinMode::free), "FREE");
    EXPECT_EQ(meetingJoinModeWire(MeetingJoinMode::approval), "APPROVAL");
    EXPECT_EQ(meetingSpeakModeWire(MeetingSpeakMode::free), "FREE");
    EXPECT_EQ(meetingSpeakModeWire(MeetingSpeakMode::request), "REQUEST");
}

}  // namespace
