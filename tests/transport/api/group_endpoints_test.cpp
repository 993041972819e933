// The endpoint rows of groups, check-ins, calls and meetings.
#include "lib/models/json_reader.h"
#include "tests/support/run_task.h"
#include "tests/transport/api/endpoint_table.h"

#include <QJsonArray>

using namespace quillo;
using namespace quillo::testing;

namespace {

// The group, check-in and call rows mostly expect this value. The member list rows and all meeting
// rows expect "zh-CN" instead.
const QString kEn = QStringLiteral("en");
// The answer for the methods that return the group after a change. The rows share it because they
// check the request and need no more than a readable detail.
const QJsonObject kDetail{{QStringLiteral("id"), QStringLiteral("g1")},
                          {QStringLiteral("type"), QStringLiteral("GROUP")}};
// Must stay above kJoin, which copies it. Objects at namespace scope in one file are initialised
// from top to bottom, so the reverse order would put an unfinished value into kJoin.
const QJsonObject kCall{{QStringLiteral("id"), QStringLiteral("k1")}};
// Starting and joining a call are both answered with this pair of call and connection, while
// reading a call or inviting to it returns the bare call.
const QJsonObject kJoin{
    {QStringLiteral("call"), kCall},
    {QStringLiteral("connection"), QJsonObject{{QStringLiteral("url"), QStringLiteral("wss://sfu")}}}};
// The participants key is present but empty. AnswersAreReadByTheirRecords shows that entries in it
// have to be objects.
const QJsonObject kMeeting{{QStringLiteral("id"), QStringLiteral("mt1")},
                           {QStringLiteral("participants"), QJsonArray{}}};
// In the body column this means that no body may arrive. It is not the same as an empty object,
// which is a body and is compared as "{}".
const QJsonValue kNone = QJsonValue::Undefined;

// Keeps the order and any duplicates of the list, so the expected array is exactly what the row
// spells out.
QJsonObject ids(const QStringList& list)
{
    return QJsonObject{{QStringLiteral("userIds"), QJsonArray::fromStringList(list)}};
}

// Takes its set-up from the base without changes, so every test here starts signed in and with
// "zh-CN" as the UI language.
class GroupEndpointsTest : public EndpointTableTest {};

// Several rows use the same path with different methods, such as the member list and adding
// members. Each row registers its own answer before its call, so they do not get in each other's
// way.
TEST_F(GroupEndpointsTest, GroupAndCheckInRowsSendWhatTheTableFixes)
{
    // Nine of the ten settings are assigned. The tenth, joinApproval, keeps its default, and the
    // expected body shows that this default is true and is sent as well.
    GroupSettingsUpdate settings;
    settings.addMembersPermission = QStringLiteral("ADMINS");
    settings.sendMessagesPermission = QStringLiteral("EVERYONE");
    settings.editInfoPermission = QStringLiteral("ADMINS");
    // A setting that is false must still go out. If false were treated as unset, this key and
    // autoCheckin would be missing from the body.
    settings.historyVisibleToNewMembers = false;
    settings.redPacketPermission = QStringLiteral("EVERYONE");
    settings.transferPermission = QStringLiteral("ADMINS");
    settings.inviteLinkPermission = QStringLiteral("ADMINS");
    settings.autoCheckin = false;
    settings.joinByLink = true;
    // The keys may be listed in any order here, since JSON objects are compared with sorted keys.
    // Adding a setting to the struct means adding its key to this object too.
    const QJsonObject allTen{{QStringLiteral("addMembersPermission"), QStringLiteral("ADMINS")},
                             {QStringLiteral("sendMessagesPermission"), QStringLiteral("EVERYONE")},
                             {QStringLiteral("editInfoPermission"), QStringLiteral("ADMINS")},
                             {QStringLiteral("historyVisibleToNewMembers"), false},
                             {QStringLiteral("redPacketPermission"), QStringLiteral("EVERYONE")},
                             {QStringLiteral("transferPermission"), QStringLiteral("ADMINS")},
                             {QStringLiteral("inviteLinkPermission"), QStringLiteral("ADMINS")},
                             {QStringLiteral("autoCheckin"), false},
                             {QStringLiteral("joinByLink"), true},
                             {QStringLiteral("joinApproval"), true}};
    // The settings row captures its struct by copy. The other lambdas build their arguments inside
    // the call and capture nothing.
    checkRows({
        {"createGroup", "POST", "/api/groups", "", kEn,
         QJsonObject{{QStringLiteral("name"), QStringLiteral("Crew")},
                     {QStringLiteral("memberIds"), QJsonArray{QStringLiteral("u2")}}},
         kDetail,
         [](ApiClient& api) {
             // The last two members are left empty, and the expected body has no keys for them.
             // Only the name and the member ids are sent.
             return discard(api.createGroup(CreateGroupBody{QStringLiteral("Crew"), {QStringLiteral("u2")}, {}, {}}));
         }},
        {"updateGroup sends only what is set", "PATCH", "/api/groups/g1", "", kEn,
         QJsonObject{{QStringLiteral("description"), QString()}}, kDetail,
         [](ApiClient& api) {
             // An empty string and an unset optional are different things here. The description is
             // set to "" and is sent as such, while the unset members on either side of it send no
             // key. The body is {"description":""}.
             return discard(
                 api.updateGroup(QStringLiteral("g1"), GroupInfoUpdateBody{std::nullopt, QString(), std::nullopt}));
         }},
        {"updateGroupSettings sends all ten keys", "PATCH", "/api/groups/g1/settings", "", kEn, allTen, kDetail,
         [settings](ApiClient& api) { return discard(api.updateGroupSettings(QStringLiteral("g1"), settings)); }},
        {"deleteGroup", "DELETE", "/api/groups/g1", "", kEn, kNone, QJsonObject{},
         [](ApiClient& api) { return api.deleteGroup(QStringLiteral("g1")); }},
        {"leaveGroup", "POST", "/api/groups/g1/leave", "", kEn, kNone, QJsonObject{{QStringLiteral("dissolved"), true}},
         [](ApiClient& api) { return discard(api.leaveGroup(QStringLiteral("g1"))); }},
        {"listGroupMembers sends limit alone", "GET", "/api/groups/g1/members", "limit=40", kUiLanguage, kNone,
         QJsonObject{},
         [](ApiClient& api) {
             // Five of the arguments are unset and only the limit remains in the query. The last
             // one is the language, and without it the header takes the UI language.
             return discard(api.listGroupMembers(QStringLiteral("g1"), std::nullopt, std::nullopt, std::nullopt,
                                                 std::nullopt, 40, std::nullopt));
         }},
        {"listGroupMembers with every key", "GET", "/api/groups/g1/members",
         "q=bo&notInCall=k1&online=false&cursor=c&limit=20", QStringLiteral("zh-CN"), kNone, QJsonObject{},
         [](ApiClient& api) {
             // The third filter is a set optional that holds false, so it must appear as
             // "online=false". Testing its value and not its presence would drop the key. The
             // language argument goes to the header and does not show up in the query.
             return discard(api.listGroupMembers(QStringLiteral("g1"), QStringLiteral("bo"), QStringLiteral("k1"),
                                                 false, QStringLiteral("c"), 20, QStringLiteral("zh-CN")));
         }},
        {"addGroupMembers", "POST", "/api/groups/g1/members", "", kEn,
         ids({QStringLiteral("u2"), QStringLiteral("u3")}), kDetail,
         [](ApiClient& api) {
             // The outer braces fill the request struct and the inner ones its list of ids. The
             // ids arrive in the order given, u2 before u3.
             return discard(api.addGroupMembers(QStringLiteral("g1"),
                                                UserIdsRequest{{QStringLiteral("u2"), QStringLiteral("u3")}}));
         }},
        {"removeGroupMember", "DELETE", "/api/groups/g1/members/u2", "", kEn, kNone, QJsonObject{},
         [](ApiClient& api) { return api.removeGroupMember(QStringLiteral("g1"), QStringLiteral("u2")); }},
        {"setGroupMemberRole", "PUT", "/api/groups/g1/members/u2/role", "", kEn,
         QJsonObject{{QStringLiteral("role"), QStringLiteral("ADMIN")}}, kDetail,
         [](ApiClient& api) {
             // Both ids go into the path, the group first and the member second. Only the role
             // travels in the body.
             return discard(api.setGroupMemberRole(QStringLiteral("g1"), QStringLiteral("u2"),
                                                   RoleUpdateBody{QStringLiteral("ADMIN")}));
         }},
        {"transferGroupOwnership", "POST", "/api/groups/g1/transfer-ownership", "", kEn,
         QJsonObject{{QStringLiteral("userId"), QStringLiteral("u2")}}, kDetail,
         [](ApiClient& api) {
             // The new owner is named in the body and not in the path, unlike the role change,
             // which has the member in the path.
             return discard(api.transferGroupOwnership(QStringLiteral("g1"), UserIdRequest{QStringLiteral("u2")}));
         }},
        {"checkInGroup", "POST", "/api/groups/g1/checkins", "", kEn, kNone, QJsonObject{{QStringLiteral("streak"), 3}},
         [](ApiClient& api) { return discard(api.checkInGroup(QStringLiteral("g1"))); }},
        {"getMyGroupCheckIn", "GET", "/api/groups/g1/checkins/me", "", kEn, kNone,
         QJsonObject{{QStringLiteral("checkedInToday"), true}},
         [](ApiClient& api) { return discard(api.getMyGroupCheckIn(QStringLiteral("g1"))); }},
        {"getMyCheckInCalendar", "GET", "/api/groups/g1/checkins/me/calendar", "month=2024-05", kEn, kNone,
         QJsonObject{{QStringLiteral("days"), QJsonArray{QStringLiteral("2024-05-01")}}},
         [](ApiClient& api) {
             // The month is passed on as text, so the caller supplies it in the form the server
             // expects, here "2024-05".
             return discard(api.getMyCheckInCalendar(QStringLiteral("g1"), QStringLiteral("2024-05")));
         }},
    });
}

// Covers the calls. Starting and leaving a call have two rows each, because what they send depends
// on an optional field.
TEST_F(GroupEndpointsTest, CallRowsSendWhatTheTableFixes)
{
    checkRows({
        {"startCall without invitees", "POST", "/api/calls", "", kEn,
         QJsonObject{{QStringLiteral("type"), QStringLiteral("VIDEO")},
                     {QStringLiteral("conversationId"), QStringLiteral("c1")}},
         kJoin,
         [](ApiClient& api) {
             // An unset invitee list leaves its key out. The body then has just the type and the
             // conversation, with no null and no empty array.
             return discard(
                 api.startCall(CreateCallRequest{QStringLiteral("VIDEO"), QStringLiteral("c1"), std::nullopt}));
         }},
        {"startCall with invitees", "POST", "/api/calls", "", kEn,
         QJsonObject{{QStringLiteral("type"), QStringLiteral("AUDIO")},
                     {QStringLiteral("conversationId"), QStringLiteral("g1")},
                     {QStringLiteral("inviteeIds"), QJsonArray{QStringLiteral("u2")}}},
         kJoin,
         [](ApiClient& api) {
             // With one invitee set, the key appears and holds an array even for a single id. The
             // conversation here is g1, and it is sent under the same conversationId key as c1
             // above.
             return discard(api.startCall(
                 CreateCallRequest{QStringLiteral("AUDIO"), QStringLiteral("g1"), QStringList{QStringLiteral("u2")}}));
         }},
        {"joinCall", "POST", "/api/calls/k1/join", "", kEn, kNone, kJoin,
         [](ApiClient& api) { return discard(api.joinCall(QStringLiteral("k1"))); }},
        {"getCall", "GET", "/api/calls/k1", "", kEn, kNone, kCall,
         [](ApiClient& api) { return discard(api.getCall(QStringLiteral("k1"))); }},
        {"leaveCall without a duration sends an empty object", "POST", "/api/calls/k1/leave", "", kEn, QJsonObject{},
         QJsonObject{}, [](ApiClient& api) { return api.leaveCall(QStringLiteral("k1"), LeaveCallRequest{}); }},
        {"leaveCall with a duration", "POST", "/api/calls/k1/leave", "", kEn,
         QJsonObject{{QStringLiteral("durationSec"), 61}}, QJsonObject{},
         [](ApiClient& api) { return api.leaveCall(QStringLiteral("k1"), LeaveCallRequest{61}); }},
        {"rejectCall", "POST", "/api/calls/k1/reject", "", kEn, kNone, QJsonObject{},
         [](ApiClient& api) { return api.rejectCall(QStringLiteral("k1")); }},
        {"inviteToCall", "POST", "/api/calls/k1/invite", "", kEn, ids({QStringLiteral("u4")}), kCall,
         [](ApiClient& api) {
             // Uses the same request struct as adding group members, so the key is userIds here
             // and not the inviteeIds of starting a call.
             return discard(api.inviteToCall(QStringLiteral("k1"), UserIdsRequest{{QStringLiteral("u4")}}));
         }},
        {"markConnected", "POST", "/api/calls/k1/connected", "", kEn, kNone,
         QJsonObject{{QStringLiteral("callId"), QStringLiteral("k1")}},
         [](ApiClient& api) { return discard(api.markConnected(QStringLiteral("k1"))); }},
        {"getIceServers takes the caller's language", "GET", "/api/calls/ice-servers", "", QStringLiteral("zh-CN"),
         kNone, QJsonObject{{QStringLiteral("iceServers"), QJsonArray{}}},
         [](ApiClient& api) { return discard(api.getIceServers(QStringLiteral("zh-CN"))); }},
    });
}

// Every meeting row expects "zh-CN", though no call passes a language. The value comes from the
// client's UI language setting, so a meeting method that set "en" by itself would fail its row.
TEST_F(GroupEndpointsTest, MeetingRowsCarryTheUiLanguage)
{
    // A short local name for the table. Only the rows use it, so the lambdas need not capture it.
    const QString ui = kUiLanguage;
    checkRows({
        {"createMeeting", "POST", "/api/meetings", "", ui,
         QJsonObject{{QStringLiteral("conversationId"), QStringLiteral("g1")},
                     {QStringLiteral("speakMode"), QStringLiteral("FREE")},
                     {QStringLiteral("joinMode"), QStringLiteral("APPROVAL")}},
         QJsonObject{{QStringLiteral("meeting"), kMeeting}},
         [](ApiClient& api) {
             // The enum values are lower case in the code and upper case on the wire: free is sent
             // as "FREE" and approval as "APPROVAL". The answer wraps the meeting in an object,
             // unlike that of reading a meeting.
             return discard(api.createMeeting(
                 StartMeetingRequest{QStringLiteral("g1"), MeetingSpeakMode::free, MeetingJoinMode::approval}));
         }},
        {"getMeeting", "GET", "/api/meetings/mt1", "", ui, kNone, kMeeting,
         [](ApiClient& api) { return discard(api.getMeeting(QStringLiteral("mt1"))); }},
        {"joinMeeting", "POST", "/api/meetings/mt1/join", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return discard(api.joinMeeting(QStringLiteral("mt1"))); }},
        {"leaveMeeting", "POST", "/api/meetings/mt1/leave", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return api.leaveMeeting(QStringLiteral("mt1")); }},
        {"listParticipants", "GET", "/api/meetings/mt1/participants", "list=JOINED&limit=100", ui, kNone, QJsonObject{},
         [](ApiClient& api) {
             // The unset argument between the list name and the limit adds no key, so the query is
             // exactly "list=JOINED&limit=100".
             return discard(api.listParticipants(QStringLiteral("mt1"), QStringLiteral("JOINED"), std::nullopt, 100));
         }},
        {"invite", "POST", "/api/meetings/mt1/invite", "", ui, ids({QStringLiteral("u2")}),
         QJsonObject{{QStringLiteral("invitedUserIds"), QJsonArray{}}},
         [](ApiClient& api) {
             // The answer holds an empty list of invited users, so the reader has to accept that
             // nobody was invited.
             return discard(api.invite(QStringLiteral("mt1"), UserIdsRequest{{QStringLiteral("u2")}}));
         }},
        {"setMic", "POST", "/api/meetings/mt1/mic", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return api.setMic(QStringLiteral("mt1")); }},
        {"setHand with false keeps the key", "PUT", "/api/meetings/mt1/hand", "", ui,
         QJsonObject{{QStringLiteral("raised"), false}}, kMeeting,
         [](ApiClient& api) { return discard(api.setHand(QStringLiteral("mt1"), RaiseHandRequest{false})); }},
        {"reviewJoinRequest", "POST", "/api/meetings/mt1/join-requests/u2", "", ui,
         QJsonObject{{QStringLiteral("approve"), true}}, QJsonObject{},
         [](ApiClient& api) {
             // The decision travels in the body and the user it concerns in the path. This row
             // sends true and the next one false, so both values are seen on the wire.
             return api.reviewJoinRequest(QStringLiteral("mt1"), QStringLiteral("u2"), ReviewDecision{true});
         }},
        {"reviewHand", "POST", "/api/meetings/mt1/hands/u2", "", ui, QJsonObject{{QStringLiteral("approve"), false}},
         QJsonObject{},
         [](ApiClient& api) {
             // Refusing has to send {"approve":false}. If the false value were left out, the body
             // would be "{}" and the row would fail.
             return api.reviewHand(QStringLiteral("mt1"), QStringLiteral("u2"), ReviewDecision{false});
         }},
        {"removeParticipant", "DELETE", "/api/meetings/mt1/participants/u2", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return api.removeParticipant(QStringLiteral("mt1"), QStringLiteral("u2")); }},
        {"inviteToSpeak", "POST", "/api/meetings/mt1/participants/u2/invite-to-speak", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return api.inviteToSpeak(QStringLiteral("mt1"), QStringLiteral("u2")); }},
        {"muteParticipant", "POST", "/api/meetings/mt1/participants/u2/mute", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return api.muteParticipant(QStringLiteral("mt1"), QStringLiteral("u2")); }},
        {"end", "POST", "/api/meetings/mt1/end", "", ui, kNone, QJsonObject{},
         [](ApiClient& api) { return api.end(QStringLiteral("mt1")); }},
        {"muteAll", "POST", "/api/meetings/mt1/mute-all", "", ui, kNone, kMeeting,
         [](ApiClient& api) { return discard(api.muteAll(QStringLiteral("mt1"))); }},
        {"updateSettings sends only what is set", "PATCH", "/api/meetings/mt1/settings", "", ui,
         QJsonObject{{QStringLiteral("joinMode"), QStringLiteral("APPROVAL")}}, kMeeting,
         [](ApiClient& api) {
             // The first member, the speak mode, is unset and sends no key. This is the opposite
             // of the group settings, where all ten keys are sent every time.
             return discard(api.updateSettings(QStringLiteral("mt1"),
                                               MeetingSettingsUpdate{std::nullopt, MeetingJoinMode::approval}));
         }},
    });
}

// Each step registers an answer and then reads it through the method that owns it. The answers
// hold odd or missing values, to fix how the records read them.
TEST_F(GroupEndpointsTest, AnswersAreReadByTheirRecords)
{
    // The id is the number 42 and the status is a word the reader does not know. Neither may make
    // the call fail.
    admin.respond(scope, "PUT", "/api/meetings/mt1/hand", 200,
                  QJsonObject{{QStringLiteral("id"), 42},
                              {QStringLiteral("status"), QStringLiteral("LIVE")},
                              {QStringLiteral("participants"), QJsonArray{}}});
    const Meeting meeting = runTask(api->setHand(QStringLiteral("mt1"), RaiseHandRequest{true}));
    EXPECT_EQ(meeting.id, QStringLiteral("42")) << "ids by their text form";
    EXPECT_EQ(meeting.status, MeetingStatus::ongoing) << "an unknown status is ongoing";
    // The list holds a number where an object belongs, so the call throws. A wrong entry in a list
    // is an error, unlike the numeric id and the unknown status above.
    admin.respond(scope, "GET", "/api/meetings/mt1", 200, QJsonObject{{QStringLiteral("participants"), QJsonArray{1}}});
    EXPECT_THROW(runTask(api->getMeeting(QStringLiteral("mt1"))), JsonFormatError) << "participants must be objects";

    // The answer has no total, and the flag comes under the name isChatBanned. The total must then
    // read as 0, even though one member is listed, so it is not worked out from the items.
    admin.respond(scope, "GET", "/api/groups/g1/members", 200,
                  QJsonObject{{QStringLiteral("items"),
                               QJsonArray{QJsonObject{{QStringLiteral("userId"), QStringLiteral("u2")},
                                                      {QStringLiteral("isChatBanned"), true},
                                                      {QStringLiteral("role"), QStringLiteral("ADMIN")}}}}});
    // The language argument is left at its default here, while the rows above pass it explicitly.
    const GroupMembersPage page = runTask(
        api->listGroupMembers(QStringLiteral("g1"), std::nullopt, std::nullopt, std::nullopt, std::nullopt, 20));
    EXPECT_EQ(page.total, 0);
    // Stops the test when the member is missing, because the next line indexes the first item.
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].chatBanned, true) << "isChatBanned stands in for chatBanned";
    // The two servers give urls in different forms, the first as a single string and the second as
    // an array. Both have to end up as a list of strings, so "stun:a" becomes a list with one
    // entry.
    admin.respond(scope, "GET", "/api/calls/ice-servers", 200,
                  QJsonObject{{QStringLiteral("iceServers"),
                               QJsonArray{QJsonObject{{QStringLiteral("urls"), QStringLiteral("stun:a")}},
                                          QJsonObject{{QStringLiteral("urls"), QJsonArray{QStringLiteral("turn:b")}},
                                                      {QStringLiteral("username"), QStringLiteral("n")}}}}});
    const IceServers ice = runTask(api->getIceServers());
    // The checks below read index 0 and index 1, so the test must not go on with fewer than two
    // servers.
    ASSERT_EQ(ice.iceServers.size(), 2);
    EXPECT_EQ(ice.iceServers[0].urls, QStringList{QStringLiteral("stun:a")});
    EXPECT_EQ(ice.iceServers[1].username, QStringLiteral("n"));
    // The table row for this call checks only the request. This step shows that the flag in the
    // answer reaches the caller.
    admin.respond(scope, "POST", "/api/groups/g1/leave", 200, QJsonObject{{QStringLiteral("dissolved"), true}});
    EXPECT_TRUE(runTask(api->leaveGroup(QStringLiteral("g1"))).dissolved);
}

// No canned answer is registered here, unlike in the other tests, so the group has to come from
// the server's own handling. The test therefore depends on the server keeping the group between
// the two calls.
TEST_F(GroupEndpointsTest, AGroupCreatedOnTheServerComesBackAsItsDetail)
{
    // A second session supplies a user id that the server knows. A made-up id such as "u2" is
    // enough for canned answers, but this test needs a real second member.
    const QJsonObject other = admin.createSession();
    const QString otherId = other.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toString();
    // The created group comes back as a full conversation detail, so its type, name, role and
    // members can be checked without another request.
    const ConversationDetailDto created = runTask(
        api->createGroup(CreateGroupBody{QStringLiteral("Crew"), {otherId}, QStringLiteral("ours"), std::nullopt}));
    EXPECT_EQ(created.type, QStringLiteral("GROUP"));
    EXPECT_EQ(created.name, QStringLiteral("Crew"));
    // The role is that of the signed-in user, who created the group and so becomes its owner
    // without asking for it.
    EXPECT_EQ(created.myRole, QStringLiteral("OWNER"));
    // The request named one member, and the creator is added to that: 1 + 1 = 2.
    EXPECT_EQ(created.members.size(), 2);
    // Asks again with the id the server gave out. The total of 2 then confirms that the member
    // list agrees with the detail, and with a limit of 20 both members fit on one page.
    const GroupMembersPage members =
        runTask(api->listGroupMembers(created.id, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 20));
    EXPECT_EQ(members.total, 2);
}

}  // namespace
