/*
 * Feeds small JSON texts to the model readers and checks what they accept, refuse or replace with
 * a default. A table of cases runs through one parameterized test that asks just whether
 * JsonFormatError is thrown, and the separate tests after it look at the values that come out.
 * Readers with different return types are wrapped into one function type so that they fit in the
 * same table. The tests share no changing state: each parses its own JSON through jsonObject or
 * builds its own fields.
 */
#include "lib/models/call_records.h"
#include "lib/models/conversation_dto.h"
#include "lib/models/json_reader.h"
#include "lib/models/member_dto.h"
#include "lib/models/pages.h"
#include "lib/models/user_summary.h"
#include "tests/models/json_text.h"

#include <gtest/gtest.h>

#include <functional>

using namespace quillo;
using quillo::testing::jsonObject;
using quillo::testing::utcText;

namespace {

using Reader = std::function<void(const QJsonObject&)>;

// Drops the result of f, so readers that return different records become the same Reader type. f
// is taken by value, which turns a function name into a pointer the lambda can keep after this
// returns. An exception from f still reaches the caller.
template <typename F> Reader reader(F f)
{
    return [f](const QJsonObject& json) { (void)f(json); };
}

// One row of the table. The texts are held as plain pointers, so they must outlive the tests, as
// string literals do.
struct ReadCase {
    const char* name;
    Reader read;
    const char* json;
    // True when the read must throw JsonFormatError. False asks just that it doesn't throw and
    // says nothing of the value read.
    bool fails;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the same namespace
// as ReadCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const ReadCase& c, std::ostream* out)
{
    *out << c.name;
}

// Holds no state; it ties the parameter type to TEST_P and to the instantiation below.
class RecordReadTest : public ::testing::TestWithParam<ReadCase> {};

// Turns the outcome of the read into a bool and compares it with the flag of the row, so one body
// serves both the rows that throw and those that don't.
TEST_P(RecordReadTest, FailsOnlyOnAWrongKind)
{
    const ReadCase& c = GetParam();
    bool failed = false;
    // Another type of exception isn't caught here and fails the test, so a row with fails set
    // passes on JsonFormatError alone.
    try {
        c.read(jsonObject(c.json));
    } catch (const JsonFormatError&) {
        failed = true;
    }
    // The name and JSON are added because the generated test name holds just the index of the row.
    EXPECT_EQ(failed, c.fails) << c.name << ": " << c.json;
}

// A text, number or flag of the wrong kind mostly throws, as {"nickname": 3} does, but a text that
// isn't a date is let through where a date is wanted, as in {"deletedAt": "never"}. A list field
// holding something else reads without failing, while a list with an element that isn't an object
// throws: {"participants": {"id": "p"}} reads, {"participants": ["p1"]} doesn't. Rows with two
// keys show one field deciding whether another is checked, as a valid pinnedAt does for isPinned.
const ReadCase kReadCases[] = {
    // Users and members.
    {"user with numeric nickname", reader(userSummaryDtoFromJson), R"({"nickname": 3})", true},
    {"user online as text", reader(userSummaryDtoFromJson), R"({"online": "yes"})", true},
    {"user deletedAt not a date", reader(userSummaryDtoFromJson), R"({"deletedAt": "never"})", false},
    {"member whose user is a text", reader(conversationMemberDtoFromJson), R"({"user": "u1"})", false},
    {"member ignored lastReadSeq as text", reader(conversationMemberDtoFromJson), R"({"lastReadSeq": "4"})", true},
    {"member ignored id as number", reader(conversationMemberDtoFromJson), R"({"id": 4})", true},
    {"member ignored clearedAt any value", reader(conversationMemberDtoFromJson), R"({"clearedAt": 4})", false},
    {"chat member unreadCount as text", reader(memberDtoFromJson), R"({"unreadCount": "2"})", true},
    // Calls.
    {"call endReason as number", reader(callRecordFromJson), R"({"endReason": 5, "reason": "x"})", true},
    {"call reason text without endReason", reader(callRecordFromJson), R"({"reason": "hung up"})", false},
    {"call participants as object", reader(callRecordFromJson), R"({"participants": {"id": "p"}})", false},
    {"call participant that is a text", reader(callRecordFromJson), R"({"participants": ["p1"]})", true},
    {"call roomName as number", reader(callRecordFromJson), R"({"roomName": 1})", true},
    {"call durationSec of any kind", reader(callRecordFromJson), R"({"durationSec": [1]})", false},
    {"participant declineReason as bool", reader(callParticipantFromJson), R"({"declineReason": true})", true},
    {"participant rejectReason wins", reader(callParticipantFromJson), R"({"rejectReason": "no", "reason": 1})", false},
    {"active call participant nickname as number", reader(activeCallSummaryFromJson),
     R"({"participants": [{"nickname": 5}]})", true},
    {"active call participant deletedAt any value", reader(activeCallSummaryFromJson),
     R"({"participants": [{"deletedAt": 5}]})", false},
    {"active call mode as number", reader(activeCallSummaryFromJson), R"({"mode": 5})", true},
    // Conversation forms.
    {"preview sender deleted skips its names", reader(messagePreviewDtoFromJson),
     R"({"sender": {"deletedAt": "2024-01-01", "nickname": 5}})", false},
    {"preview live sender nickname as number", reader(messagePreviewDtoFromJson),
     R"({"senderName": "A", "sender": {"nickname": 5}})", true},
    {"preview live sender avatar as number", reader(messagePreviewDtoFromJson), R"({"sender": {"avatarUrl": 5}})",
     true},
    {"preview senderName as number", reader(messagePreviewDtoFromJson), R"({"senderName": 5})", true},
    {"preview hasLink of any kind", reader(messagePreviewDtoFromJson), R"({"hasLink": "yes"})", false},
    {"preview seq as text", reader(messagePreviewDtoFromJson), R"({"seq": "1"})", true},
    {"preview attachmentId of any kind", reader(messagePreviewDtoFromJson), R"({"attachmentId": 12})", false},
    {"summary title as number", reader(conversationSummaryDtoFromJson), R"({"title": 1})", true},
    {"summary isPinned ignored when pinnedAt is a date", reader(conversationSummaryDtoFromJson),
     R"({"pinnedAt": "2024-01-01T00:00:00Z", "isPinned": "x"})", false},
    {"summary isPinned as text", reader(conversationSummaryDtoFromJson), R"({"isPinned": "x"})", true},
    {"summary wallpaper of any kind", reader(conversationSummaryDtoFromJson), R"({"wallpaperId": 9})", false},
    {"summary peer with numeric id", reader(conversationSummaryDtoFromJson), R"({"peer": {"id": 9}})", true},
    {"summary active call with numeric id", reader(conversationSummaryDtoFromJson), R"({"activeCall": {"id": 9}})",
     true},
    {"detail last message with numeric content", reader(conversationDetailDtoFromJson),
     R"({"lastMessage": {"content": 5}})", true},
    {"detail last message not an object", reader(conversationDetailDtoFromJson), R"({"lastMessage": 5})", false},
    {"detail member that is a text", reader(conversationDetailDtoFromJson), R"({"members": ["m"]})", true},
    {"detail lastSeq as text", reader(conversationDetailDtoFromJson), R"({"lastSeq": "1"})", true},
    {"detail meeting participant that is a text", reader(conversationDetailDtoFromJson),
     R"({"activeMeeting": {"participants": ["u1"]}})", true},
    {"detail abilities of another kind", reader(conversationDetailDtoFromJson),
     R"({"myAbilities": {"sendLinks": "yes"}})", false},
    {"chat conversation features of any shape", reader(conversationDtoFromJson), R"({"features": [1, 2]})", false},
    {"chat conversation member that is a number", reader(conversationDtoFromJson), R"({"members": [1]})", true},
    // Pages, search and receipts.
    {"message page items as text", reader(messagePageDtoFromJson), R"({"items": "x"})", false},
    {"message page item that is a text", reader(messagePageDtoFromJson), R"({"items": ["x"]})", true},
    {"message page hasMore as text", reader(messagePageDtoFromJson), R"({"hasMore": "no"})", true},
    {"conversation page cursor as number", reader(conversationListPageDtoFromJson), R"({"nextCursor": 1})", true},
    {"search item message as text", reader(messageSearchPageDtoFromJson), R"({"items": [{"message": "m"}]})", true},
    {"search item message null", reader(messageSearchPageDtoFromJson), R"({"items": [{"message": null}]})", false},
    {"search message time as number", reader(searchMessageDtoFromJson), R"({"createdAt": 5})", true},
    {"search message time not a date", reader(searchMessageDtoFromJson), R"({"createdAt": "later"})", false},
    {"search conversation type as number", reader(searchConversationDtoFromJson), R"({"type": 1})", true},
    {"receipt readAt as number", reader(readReceiptDtoFromJson), R"({"readAt": 5})", true},
    {"receipt readAt not a date", reader(readReceiptDtoFromJson), R"({"readAt": "x"})", false},
};

// Makes one test per row, so a new row in the table needs no other change.
INSTANTIATE_TEST_SUITE_P(Records, RecordReadTest, ::testing::ValuesIn(kReadCases));

// A remark key that is present but null has no value, yet hasRemark is true; without the key
// hasRemark is false. Code that merges records can use this to tell a removed remark from one that
// wasn't sent.
TEST(UserRecordsTest, RemarkKeyAndDisplayNames)
{
    const UserSummaryDto nullRemark = userSummaryDtoFromJson(jsonObject(R"({"id": "u1", "remark": null})"));
    EXPECT_FALSE(nullRemark.remark.has_value());
    EXPECT_TRUE(nullRemark.hasRemark);
    EXPECT_FALSE(userSummaryDtoFromJson(jsonObject(R"({"id": "u1"})")).hasRemark);
    // A missing id reads as an empty text instead of failing. QString compares null and empty as
    // equal, so this check doesn't tell the two apart.
    EXPECT_EQ(userSummaryDtoFromJson(jsonObject("{}")).id, QString());

    // A displayName made of blanks counts as no name, so the nickname is used, and it comes out
    // trimmed: "  Li " becomes "Li".
    const UserSummaryDto li = userSummaryDtoFromJson(jsonObject(R"({"displayName": "   ", "nickname": "  Li "})"));
    EXPECT_EQ(userSummaryDisplayName(li), QStringLiteral("Li"));
    EXPECT_EQ(userSummaryDisplayName(std::nullopt), QStringLiteral("Unknown user"));
}

// Sets personal fields together with the deleted flag and expects them to be gone as soon as the
// UserSummary is built, while the id stays. The caller doesn't have to empty the fields first.
TEST(UserRecordsTest, DeletedAccountKeepsNothingPersonal)
{
    UserSummary::Fields f;
    f.id = QStringLiteral("u1");
    f.displayName = QStringLiteral("Ann");
    f.remark = QStringLiteral("Boss");
    f.nickname = QStringLiteral("ann");
    f.avatarUrl = QStringLiteral("a.png");
    f.bio = QStringLiteral("hi");
    f.online = true;
    f.deleted = true;
    const UserSummary user(f);
    EXPECT_EQ(user->id, QStringLiteral("u1"));
    EXPECT_EQ(user->displayName, QString());
    EXPECT_EQ(user->avatarUrl, QString());
    EXPECT_FALSE(user->remark.has_value());
    EXPECT_FALSE(user->nickname.has_value());
    EXPECT_FALSE(user->bio.has_value());
    EXPECT_FALSE(user->online);
    // The remark is known to be absent, which differs from a remark nobody has stated yet, so this
    // is true although the remark has no value.
    EXPECT_TRUE(user->remarkKnown);
    // No name is left to show, so a fixed text in the chosen language takes its place.
    EXPECT_EQ(userDisplayName(user, TextLanguage::English), QStringLiteral("Deleted account"));
    EXPECT_EQ(userDisplayName(user, TextLanguage::Chinese), QStringLiteral("已注销用户"));
    EXPECT_FALSE(userRemarkOrNull(user).has_value());
}

// Follows the remark and the online flag through copyWith, which returns a new object. remarkKnown
// starts false when the fields have no remark and turns true once one is set or cleared.
TEST(UserRecordsTest, RemarkAndOnlineCopies)
{
    UserSummary::Fields f;
    f.id = QStringLiteral("u1");
    f.displayName = QStringLiteral(" Ann ");
    const UserSummary user(f);
    EXPECT_FALSE(user->remarkKnown);
    EXPECT_EQ(userDisplayName(user, TextLanguage::English), QStringLiteral("Ann"));

    // The remark goes before the display name "Ann", and it is trimmed on the way out, so " Boss "
    // shows as "Boss".
    const UserSummary named = user.copyWith({.remark = QStringLiteral(" Boss ")});
    EXPECT_TRUE(named->remarkKnown);
    EXPECT_EQ(userRemarkOrNull(named), QStringLiteral("Boss"));
    EXPECT_EQ(userDisplayName(named, TextLanguage::English), QStringLiteral("Boss"));

    // clearRemark wins over a remark given in the same call, so "x" is dropped. The flag is needed
    // because leaving the remark out means no change, as the online copy below shows by keeping
    // remarkKnown false.
    const UserSummary cleared = named.copyWith({.remark = QStringLiteral("x"), .clearRemark = true});
    EXPECT_FALSE(cleared->remark.has_value());
    EXPECT_TRUE(cleared->remarkKnown);

    const UserSummary online = user.copyWith({.online = true});
    EXPECT_TRUE(online->online);
    EXPECT_FALSE(online->remarkKnown);

    // A copy can't bring a deleted user online: the rule that empties a deleted account holds in
    // copyWith as it does on construction.
    UserSummary::Fields gone = f;
    gone.deleted = true;
    EXPECT_FALSE(UserSummary(gone).copyWith({.online = true})->online);

    // A user without names shows as "Unknown", which differs from the "Unknown user" that
    // userSummaryDisplayName gives when there is no user at all.
    UserSummary::Fields nobody;
    EXPECT_EQ(userDisplayName(UserSummary(nobody), TextLanguage::English), QStringLiteral("Unknown"));
}

TEST(MemberRecordsTest, ReadsMembersAndTheirUsers)
{
    const ConversationMemberDto member = conversationMemberDtoFromJson(jsonObject(R"({
        "userId": "u1", "role": "ADMIN", "joinedAt": "not a date", "remark": "R",
        "historyVisibleFrom": "2024-02-03T04:05:06Z", "user": {"id": "u1", "nickname": "n"}})"));
    EXPECT_EQ(member.userId, QStringLiteral("u1"));
    EXPECT_EQ(member.role, QStringLiteral("ADMIN"));
    // A text that isn't a date costs the member this one field; the other fields are still read.
    EXPECT_FALSE(member.joinedAt.has_value());
    EXPECT_EQ(utcText(*member.historyVisibleFrom), QStringLiteral("2024-02-03T04:05:06.000Z"));
    ASSERT_TRUE(member.user.has_value());
    EXPECT_EQ(member.user->nickname, QStringLiteral("n"));
    // A nested user of the wrong kind counts as absent. The same mistake inside a list of members
    // would throw.
    EXPECT_FALSE(conversationMemberDtoFromJson(jsonObject(R"({"user": "u1"})")).user.has_value());
}

// Covers durations and counts sent in several forms, nested participants, the defaults for missing
// keys and the JSON that the two id requests write.
TEST(CallRecordsTest, ReadsCallsAndDefaults)
{
    // A duration may be a number or a text holding a whole number. The fraction of a number is cut
    // off, not rounded, so 42.9 gives 42.
    for (const char* duration : {"42", "42.9", R"("42")"}) {
        // The entry is joined in as it stands, so it must be valid JSON by itself; the raw strings
        // bring their own quotes.
        const std::string json = std::string(R"({"durationSec": )") + duration + "}";
        EXPECT_EQ(callRecordFromJson(jsonObject(json.c_str())).durationSec, 42) << duration;
    }
    // These give no value and don't throw. The text "42.5" isn't cut to 42 the way the number 42.9
    // is.
    for (const char* duration : {R"("42.5")", "true"}) {
        const std::string json = std::string(R"({"durationSec": )") + duration + "}";
        EXPECT_FALSE(callRecordFromJson(jsonObject(json.c_str())).durationSec.has_value()) << duration;
    }
    const CallRecord call = callRecordFromJson(jsonObject(R"({"id": "c1", "type": "VIDEO",
        "connectedAt": "2024-01-01T10:00:00Z", "participants": [
        {"id": "p1", "userId": "u1", "status": "JOINED", "user": {"id": "u1", "displayName": "Ann"}}]})"));
    EXPECT_EQ(call.id, QStringLiteral("c1"));
    // Has to be an ASSERT, since the next check indexes the list and must not run when it is
    // empty.
    ASSERT_EQ(call.participants.size(), 1);
    EXPECT_EQ(call.participants[0].user->displayName, QStringLiteral("Ann"));
    EXPECT_TRUE(callRecordFromJson(jsonObject("{}")).participants.isEmpty());
    EXPECT_EQ(callRecordFromJson(jsonObject("{}")).id, QString());

    // A missing type falls back to AUDIO, while the other missing texts are empty. The count 3.5
    // is cut to 3.
    const ActiveCallSummary active = activeCallSummaryFromJson(jsonObject(R"({"participantCount": 3.5})"));
    EXPECT_EQ(active.type, QStringLiteral("AUDIO"));
    EXPECT_EQ(active.id, QString());
    EXPECT_EQ(active.initiatorId, QString());
    EXPECT_EQ(active.status, QString());
    EXPECT_EQ(active.participantCount, 3);

    // The requests are compared as JSON objects, so key order and spacing don't matter, but the
    // order of the ids in the array does.
    const UserIdsRequest invite{{QStringLiteral("a"), QStringLiteral("b")}};
    EXPECT_EQ(invite.toJson(), jsonObject(R"({"userIds": ["a", "b"]})"));
    const UserIdRequest handOver{QStringLiteral("u9")};
    EXPECT_EQ(handOver.toJson(), jsonObject(R"({"userId": "u9"})"));
}

// The pinned and muted flags are derived from times and flags in the JSON, and these cases fix
// which of them decides.
TEST(ConversationFormsTest, SummaryPinMuteAndWallpaper)
{
    const auto summary = [](const char* json) { return conversationSummaryDtoFromJson(jsonObject(json)); };
    // isPinned decides when pinnedAt gives no date: "someday" is dropped and the flag true stands.
    // With a valid date the summary is pinned even if isPinned is false.
    const ConversationSummaryDto badPin = summary(R"({"pinnedAt": "someday", "isPinned": true})");
    EXPECT_TRUE(badPin.pinned);
    EXPECT_FALSE(badPin.pinnedAt.has_value());
    EXPECT_TRUE(summary(R"({"pinnedAt": "2024-01-01T00:00:00Z", "isPinned": false})").pinned);
    EXPECT_FALSE(summary("{}").pinned);
    // A muted-until time in the past still reads as muted.
    EXPECT_TRUE(summary(R"({"mutedUntil": "2001-01-01T00:00:00Z"})").muted);
    // Muting needs a readable date, so "forever" leaves the conversation unmuted and doesn't
    // throw.
    EXPECT_FALSE(summary(R"({"mutedUntil": "forever"})").muted);
    // A numeric id is turned into text, so 12 and "12" end up as the same id.
    const ConversationSummaryDto wall = summary(R"({"wallpaperId": 12, "wallpaperUrl": "https://w/1.jpg"})");
    EXPECT_EQ(wall.wallpaperId, QStringLiteral("12"));
    EXPECT_EQ(wall.wallpaperUrl, QStringLiteral("https://w/1.jpg"));
    const ConversationSummaryDto defaults = summary("{}");
    EXPECT_EQ(defaults.type, QStringLiteral("DIRECT"));
    EXPECT_EQ(defaults.unreadCount, 0);
    EXPECT_EQ(defaults.memberCount, 0);
    EXPECT_FALSE(defaults.activeCall.has_value());
    // An activeCall that isn't an object counts as no call. An empty object is still a call,
    // filled with defaults such as the AUDIO type.
    EXPECT_FALSE(summary(R"({"activeCall": "running"})").activeCall.has_value());
    EXPECT_EQ(summary(R"({"activeCall": {}})").activeCall->type, QStringLiteral("AUDIO"));
}

// Several preview fields can come from more than one key, and these cases fix which key goes
// first.
TEST(ConversationFormsTest, PreviewNamesTimesTypesAndFiles)
{
    const auto preview = [](const char* json) { return messagePreviewDtoFromJson(jsonObject(json)); };
    // A deleted sender loses the name even when senderName is sent beside it. senderDeleted tells
    // this apart from a preview that just has no name.
    const MessagePreviewDto deleted =
        preview(R"({"senderName": "Ann", "sender": {"displayName": "A", "deletedAt": "2024-01-01"}})");
    EXPECT_FALSE(deleted.senderName.has_value());
    EXPECT_TRUE(deleted.senderDeleted);
    // senderNickname goes before the nested sender, and inside the sender displayName goes before
    // nickname. The name is kept as sent, so " n " keeps its blanks here, unlike in the display
    // name functions.
    EXPECT_EQ(preview(R"({"senderNickname": "nick", "sender": {"displayName": "D"}})").senderName,
              QStringLiteral("nick"));
    EXPECT_EQ(preview(R"({"sender": {"displayName": "D", "nickname": "n"}})").senderName, QStringLiteral("D"));
    EXPECT_EQ(preview(R"({"sender": {"nickname": " n "}})").senderName, QStringLiteral(" n "));

    // sentAt is used when the createdAt key is missing. A createdAt that is there but unreadable
    // doesn't fall back, so "bad" leaves no time even with a valid sentAt.
    EXPECT_EQ(utcText(*preview(R"({"sentAt": "2024-01-01T00:00:00Z"})").createdAt),
              QStringLiteral("2024-01-01T00:00:00.000Z"));
    EXPECT_FALSE(preview(R"({"createdAt": "bad", "sentAt": "2024-01-01T00:00:00Z"})").createdAt.has_value());
    EXPECT_FALSE(preview("{}").createdAt.has_value());
    // The type is put in upper case, so code that compares it needs one spelling; a missing type
    // reads as TEXT.
    EXPECT_EQ(preview(R"({"type": "image"})").type, QStringLiteral("IMAGE"));
    EXPECT_EQ(preview("{}").type, QStringLiteral("TEXT"));

    // searchText serves as the file name when the attachment has no originalName. The next case
    // has one and uses it.
    EXPECT_EQ(preview(R"({"attachment": {"id": "f1"}, "searchText": "doc.pdf"})").fileName, QStringLiteral("doc.pdf"));
    // The outer attachmentId goes before the id inside the attachment, which is used when the
    // outer key is missing, and url goes before previewUrl. The numbers 7 and 3 become texts
    // instead of throwing.
    const MessagePreviewDto file = preview(R"({"attachmentId": 7, "attachment": {"id": "f1", "originalName": "a.pdf"},
                   "externalMedia": {"url": "https://m/s.webp", "previewUrl": "https://m/p.webp", "title": 3}})");
    EXPECT_EQ(file.attachmentId, QStringLiteral("7"));
    EXPECT_EQ(file.fileName, QStringLiteral("a.pdf"));
    EXPECT_EQ(file.mediaUrl, QStringLiteral("https://m/s.webp"));
    EXPECT_EQ(file.title, QStringLiteral("3"));
    EXPECT_EQ(preview(R"({"attachment": {"id": "f1"}})").attachmentId, QStringLiteral("f1"));

    // A localMediaPath in the JSON doesn't reach the record, while the key beside it is kept.
    const MessagePreviewDto local = preview(R"({"metadata": {"localMediaPath": "/x", "kind": "call"}})");
    EXPECT_EQ(local.metadata, QJsonObject({{QStringLiteral("kind"), QStringLiteral("call")}}));
}

TEST(ConversationFormsTest, DetailFeaturesAbilitiesAndMeeting)
{
    const ConversationDetailDto detail = conversationDetailDtoFromJson(jsonObject(R"({
        "id": "g1", "type": "GROUP", "myRole": "OWNER", "mutedUntil": "2030-01-01T00:00:00Z",
        "features": {"calls": true, "limit": 3, "name": "x", "wallet": false},
        "myAbilities": {"shareInviteLink": true, "sendLinks": "true"},
        "activeMeeting": {"id": "mt1", "participants": [{"userId": "u1"}]},
        "members": [{"userId": "u1", "role": "OWNER"}, {"userId": "u2"}],
        "lastMessage": {"id": "m1", "content": "ok"}})"));
    // Entries whose value isn't a bool are left out without failing, here limit and name. wallet
    // stays in the map as false, so a feature that is off differs from one that isn't listed.
    EXPECT_EQ(detail.features,
              (QMap<QString, bool>{{QStringLiteral("calls"), true}, {QStringLiteral("wallet"), false}}));
    ASSERT_TRUE(detail.myAbilities.has_value());
    EXPECT_TRUE(detail.myAbilities->shareInviteLink);
    // An ability counts when it is the bool true; the text "true" reads as false and doesn't
    // throw.
    EXPECT_FALSE(detail.myAbilities->sendLinks);
    ASSERT_TRUE(detail.activeMeeting.has_value());
    // The meeting is kept as a JSON object, so its id is looked up by key.
    EXPECT_EQ(detail.activeMeeting->value(QStringLiteral("id")).toString(), QStringLiteral("mt1"));
    EXPECT_EQ(detail.members.size(), 2);
    EXPECT_TRUE(detail.mutedUntil.has_value());
    EXPECT_TRUE(conversationDetailDtoFromJson(jsonObject(R"({"features": [true]})")).features.isEmpty());
    EXPECT_EQ(conversationDetailDtoFromJson(jsonObject("{}")).type, QStringLiteral("DIRECT"));
}

TEST(PagesTest, PagesAndReceipts)
{
    EXPECT_TRUE(messagePageDtoFromJson(jsonObject("{}")).items.isEmpty());
    EXPECT_EQ(messagePageDtoFromJson(jsonObject(R"({"items": [{"id": "a"}, {"id": "b"}]})")).items.size(), 2);

    // A missing total reads as 0, but a missing cursor has no value, so a caller can tell that
    // none was sent.
    const ConversationListPageDto empty = conversationListPageDtoFromJson(jsonObject("{}"));
    EXPECT_EQ(empty.totalUnread, 0);
    EXPECT_FALSE(empty.nextCursor.has_value());
    EXPECT_EQ(conversationListPageDtoFromJson(jsonObject(R"({"totalUnread": 3.7})")).totalUnread, 3);

    // Unlike the page total, a missing count has no value here, which keeps "not sent" apart from
    // "nothing unread".
    EXPECT_FALSE(readReceiptDtoFromJson(jsonObject("{}")).unreadCount.has_value());
    EXPECT_EQ(readReceiptDtoFromJson(jsonObject(R"({"unreadCount": 2, "readAt": "2024-01-01"})")).unreadCount, 2);
    EXPECT_EQ(ReadReceiptRequest{QStringLiteral("m7")}.toJson(), jsonObject(R"({"messageId": "m7"})"));
}

}  // namespace
