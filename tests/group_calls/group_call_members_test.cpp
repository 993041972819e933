// The group call pickers' reading of a members page entry and of the
// invitations a page reports.

#include "lib/group_calls/group_call_members.h"

#include "tests/support/qt_printers.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace quillo {
namespace {

// Feeds hand-written JSON entries through groupMemberDtoFromJson and checks what the pickers make
// of them. entryOf turns a literal into a GroupMemberDto; the first test passes such entries to
// groupCallMemberFromEntry, the second puts them on a GroupMembersPage and asks
// groupCallInvitationsOf which invitations are still open at a given moment. The current time is
// an argument there, so no clock is involved. Malformed JSON would give an empty object and no
// error, so a typo in a literal shows up as missing fields.
GroupMemberDto entryOf(const char* json)
{
    return groupMemberDtoFromJson(QJsonDocument::fromJson(QByteArray(json)).object());
}

TEST(GroupCallMembersTest, AnEntryBecomesAMemberByThePickersRule)
{
    struct Case {
        const char* name;
        const char* json;
        const char* id;
        const char* displayName;
        GroupRole role;
        bool friendMark;
        const char* avatar;
        bool online;
        bool deleted;
    };
    const Case cases[] = {
        {"the trimmed display name",
         R"({"userId":"u1","role":"OWNER","online":true,"user":{"displayName":"  Ann  ","nickname":"annie",
             "avatarUrl":"/a.png"}})",
         "u1", "Ann", GroupRole::Owner, false, "/a.png", true, false},
        {"the nickname when the name is blank", R"({"userId":"u2","role":"Admin","user":{"displayName":"  ",
             "nickname":" Bo "}})",
         "u2", "Bo", GroupRole::Admin, false, "", false, false},
        {"the id without either, any other role a member", R"({"id":"u3","role":"guest","user":{}})", "u3", "u3",
         GroupRole::Member, false, "", false, false},
        {"no role at all", R"({"userId":"u4","user":{"displayName":"Dee"},"remark":"Boss"})", "u4", "Dee",
         GroupRole::Member, true, "", false, false},
        {"a deleted account keeps no name, picture or presence",
         R"({"userId":"u5","online":true,"remark":"Old","user":{"displayName":"Gone","avatarUrl":"/g.png",
             "deletedAt":"2026-01-01T00:00:00Z"}})",
         "u5", "", GroupRole::Member, false, "", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GroupMember member = groupCallMemberFromEntry(entryOf(c.json));
        EXPECT_EQ(member.user->id, c.id);
        EXPECT_EQ(member.user->displayName, c.displayName);
        EXPECT_EQ(member.role, c.role);
        // The friend mark comes from the remark: u4 carries "Boss" and counts as FRIEND although
        // its entry names no relationship, while the deleted u5 gets no mark in spite of its
        // remark "Old".
        EXPECT_EQ(member.user->relationship == std::optional<QString>("FRIEND"), c.friendMark);
        EXPECT_EQ(member.user->avatarUrl, c.avatar);
        EXPECT_EQ(member.user->online, c.online);
        EXPECT_EQ(member.user->deleted, c.deleted);
    }
    EXPECT_EQ(groupCallMemberFromEntry(entryOf(R"({"userId":"u6","remark":"Pal","user":{}})")).user->remark, "Pal");
}

TEST(GroupCallMembersTest, APageGivesTheInvitationsStillRinging)
{
    const QDateTime now = QDateTime::fromString("2026-05-01T12:00:00Z", Qt::ISODate);
    GroupMembersPage page;
    page.items = {
        entryOf(R"({"userId":"fresh","call":{"status":"invited","invitedAt":"2026-05-01T11:59:40Z"}})"),
        entryOf(R"({"userId":"old","call":{"status":"INVITED","invitedAt":"2026-05-01T11:59:15Z"}})"),
        entryOf(R"({"userId":"edge","call":{"status":"INVITED","invitedAt":"2026-05-01T11:59:15.001Z"}})"),
        entryOf(R"({"userId":"undated","call":{"status":"INVITED"}})"),
        entryOf(R"({"userId":"joined","call":{"status":"JOINED","invitedAt":"2026-05-01T11:59:50Z"}})"),
        entryOf(R"({"userId":"none","call":null})"),
        entryOf(R"({"call":{"status":"INVITED"}})"),
    };
    // The cut-off for 12:00:00 is 11:59:15: "old" sits on it at exactly 45 s and drops out, "edge"
    // is 44.999 s old and stays. With "fresh" and "undated" that makes three; the joined entry,
    // the one with a null call and the one without a user id give nothing.
    const QHash<QString, QDateTime> invitations = groupCallInvitationsOf(page, now);
    EXPECT_EQ(invitations.size(), 3) << invitations.keys().join(',').toStdString();
    EXPECT_EQ(invitations.value("fresh"), now.addSecs(-20));
    EXPECT_TRUE(invitations.contains("edge")) << "younger than 45 s";
    EXPECT_FALSE(invitations.contains("old")) << "45 s old";
    EXPECT_EQ(invitations.value("undated"), now) << "no time: now";
    // Item 0 has its status in lower case, so the comparison must ignore case. Items 4 and 5 are
    // the JOINED entry and the one whose call is null.
    EXPECT_TRUE(isInvitedToGroupCall(page.items.at(0)));
    EXPECT_FALSE(isInvitedToGroupCall(page.items.at(4)));
    EXPECT_FALSE(isInvitedToGroupCall(page.items.at(5)));
}

}  // namespace
}  // namespace quillo
