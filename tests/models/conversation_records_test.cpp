/*
 * These tests pin how conversation JSON becomes the app's value types and how those values are
 * then copied and changed. Literal JSON goes through jsonObject into a DTO, a mapper turns the DTO
 * into a conversation, page, search hit or message, and the assertions read the fields through the
 * arrow operator. Other tests build Fields by hand, apply a Changes set with copyWith and compare
 * the result with the source. The last test runs the other way, from DTO back to JSON. Apart from
 * values read from the clock, the tests share no state, so their order does not matter.
 */
#include "lib/models/conversation_mappers.h"
#include "lib/models/pages.h"
#include "tests/models/json_text.h"

#include <QJsonArray>
#include <functional>
#include <gtest/gtest.h>

using namespace quillo;
using quillo::testing::jsonObject;
using quillo::testing::utcText;

namespace {

// Takes the same path as a list item, JSON text to object to DTO, so a test covers the parser's
// defaults as well as the mapper's. A key left out of the literal is how a test asks for a
// default.
ConversationSummaryDto item(const char* json)
{
    return conversationSummaryDtoFromJson(jsonObject(json));
}

TEST(DirectConversationMapperTest, PeerlessItemIsNamedByTitleOrUnknown)
{
    const DirectConversation blank = directConversationFromDto(item(R"({"id": "c1", "title": "   "})"));
    EXPECT_EQ(blank->peer->id, QStringLiteral("c1"));
    EXPECT_EQ(blank->peer->displayName, QStringLiteral("Unknown user"));
    EXPECT_TRUE(blank->lastMessages.isEmpty());

    const DirectConversation titled =
        directConversationFromDto(item(R"({"id": "c1", "title": " Ann ", "avatarUrl": "https://a/1.png"})"));
    EXPECT_EQ(titled->peer->displayName, QStringLiteral("Ann"));
    EXPECT_EQ(titled->peer->avatarUrl, QStringLiteral("https://a/1.png"));
}

// Once deletedAt is present, name, remark, avatar and online state are dropped, and neither the
// item's title nor its avatar may fill the gap. The id stays so the row can still be matched to a
// person, and the name is left empty rather than replaced by a label.
TEST(DirectConversationMapperTest, DeletedPeerKeepsNothingEvenWithATitle)
{
    const DirectConversation c = directConversationFromDto(item(R"({"id": "c1", "title": "Ann",
        "avatarUrl": "https://a/1.png",
        "peer": {"id": "u1", "displayName": "Ann", "remark": "Boss", "online": true, "bio": "hi",
                 "avatarUrl": "https://a/u1.png", "deletedAt": "2024-01-01T00:00:00Z",
                 "relationship": "FRIEND"}})"));
    const UserSummary& peer = c->peer;
    EXPECT_EQ(peer->id, QStringLiteral("u1"));
    EXPECT_TRUE(peer->deleted);
    EXPECT_EQ(peer->displayName, QString());
    EXPECT_EQ(peer->avatarUrl, QString());
    EXPECT_FALSE(peer->remark.has_value());
    EXPECT_FALSE(peer->online);
    // The relationship is read from the peer's JSON but stored on the conversation, so it outlives
    // the clearing of the peer's own fields.
    EXPECT_EQ(c->relationship, QStringLiteral("FRIEND"));
}

TEST(DirectConversationMapperTest, ItemFieldsPinMuteAndPeer)
{
    const DirectConversation c = directConversationFromDto(item(R"({"id": "c1", "unreadCount": 4,
        "pinnedAt": "2024-01-01T00:00:00Z", "mutedUntil": "2001-01-01T00:00:00Z", "blocked": true,
        "lastActivityAt": "2024-02-02T00:00:00Z", "wallpaperId": 5, "activeCall": {"id": "k1"},
        "avatarUrl": "https://a/item.png",
        "peer": {"id": "u1", "nickname": "n", "remark": null, "online": true, "isCustomerService": true}})"));
    EXPECT_EQ(c->unreadCount, 4);
    EXPECT_TRUE(c->pinned);
    // A parsed time is compared as UTC text with three decimals, so the result does not depend on
    // the time zone of the machine running the test.
    EXPECT_EQ(utcText(*c->pinnedAt), QStringLiteral("2024-01-01T00:00:00.000Z"));
    // The mutedUntil here lies in 2001, yet the conversation counts as muted: the mapping does not
    // compare the time with the clock.
    EXPECT_TRUE(c->muted);
    EXPECT_TRUE(c->blocked);
    // The JSON holds the number 5 and the field holds the text "5", so ids may arrive as numbers
    // or as strings.
    EXPECT_EQ(c->wallpaperId, QStringLiteral("5"));
    EXPECT_EQ(c->activeCall->id, QStringLiteral("k1"));
    EXPECT_TRUE(c->lastActivityAt.has_value());
    // The peer has no displayName, so the nickname "n" takes its place.
    EXPECT_EQ(c->peer->displayName, QStringLiteral("n"));
    // The remark key is there with the value null. That counts as an answer, namely that there is
    // no remark, so remarkKnown is true.
    EXPECT_TRUE(c->peer->remarkKnown);
    EXPECT_TRUE(c->peer->online);
    EXPECT_TRUE(c->peer->isCustomerService);
    // The peer has no avatar of its own: the item's stands in.
    EXPECT_EQ(c->peer->avatarUrl, QStringLiteral("https://a/item.png"));
}

TEST(LastMessageFromPreviewTest, ContentRuleAndFields)
{
    // Runs a preview through both mapping steps and hands back its one message. A preview gives a
    // list because a conversation keeps its last messages as a list, here with a single entry.
    const auto last = [](const char* json) {
        const QList<ChatMessage> messages = lastMessagesFromPreview(messagePreviewDtoFromJson(jsonObject(json)));
        EXPECT_EQ(messages.size(), 1);
        return messages.first();
    };
    // The search text stands in for missing content on a FILE, where it is the file's name, but
    // not on an IMAGE, whose content stays empty. Content that is present but empty also stays
    // empty: the TEXT case does not fall back to "x".
    EXPECT_EQ(last(R"({"type": "FILE", "searchText": "plan.xlsx"})")->content, QStringLiteral("plan.xlsx"));
    EXPECT_EQ(last(R"({"type": "IMAGE", "searchText": "x.png"})")->content, QString());
    EXPECT_EQ(last(R"({"type": "TEXT", "content": "", "searchText": "x"})")->content, QString());

    // The type is sent in lower case and expected as STICKER. For a sticker the externalMedia
    // values feed the sticker accessors, and mediaUrl stays unset so the same file is not also
    // offered as ordinary media.
    const ChatMessage m = last(R"({"id": "m1", "senderId": "u1", "type": "sticker", "senderName": "Ann",
        "externalMedia": {"url": "https://m/s.webp", "previewUrl": "https://m/p.webp", "title": "hi"},
        "metadata": {"forwardedFrom": {"id": "m0"}}, "mentionsAll": true, "mentionedUserIds": ["u2"]})");
    EXPECT_EQ(m->id, QStringLiteral("m1"));
    EXPECT_FALSE(m->isMine);
    EXPECT_EQ(m->type, QStringLiteral("STICKER"));
    EXPECT_EQ(m->stickerUrl(), QStringLiteral("https://m/s.webp"));
    EXPECT_EQ(m->stickerPreviewUrl(), QStringLiteral("https://m/p.webp"));
    EXPECT_EQ(m->stickerTitle(), QStringLiteral("hi"));
    EXPECT_FALSE(m->mediaUrl().has_value());
    // The flag follows from forwardedFrom inside the metadata; the JSON has no forwarded key of
    // its own.
    EXPECT_TRUE(m->forwarded);
    EXPECT_TRUE(m->mentionsAll);
    EXPECT_EQ(m->senderName, QStringLiteral("Ann"));
    // A conversation with no preview gives an empty list, not a blank message.
    EXPECT_TRUE(lastMessagesFromPreview(std::nullopt).isEmpty());
}

TEST(GroupConversationMapperTest, TitleAvatarOwnerAndDefaults)
{
    // With neither title nor peer, the group is named "Group", and the conversation's id "g1"
    // serves as the owner's id. The one member user is the placeholder made for the absent peer,
    // which is why its name is "Unknown user".
    const GroupConversation blank = groupConversationFromDto(item(R"({"id": "g1", "type": "GROUP", "title": "   "})"));
    EXPECT_EQ(blank->name, QStringLiteral("Group"));
    EXPECT_EQ(blank->ownerId, QStringLiteral("g1"));
    ASSERT_EQ(blank->memberUsers.size(), 1);
    EXPECT_EQ(blank->memberUsers[0]->displayName, QStringLiteral("Unknown user"));
    EXPECT_EQ(blank->settings, GroupSettings{});
    // The comparison with GroupSettings{} above would still pass if a default in the struct
    // changed. These lines spell the defaults out, so such a change shows up here.
    EXPECT_EQ(blank->settings.editInfo, GroupPermission::Admins);
    EXPECT_EQ(blank->settings.addMembers, GroupPermission::Everyone);
    EXPECT_TRUE(blank->settings.joinApproval);
    EXPECT_FALSE(blank->settings.inviteLinksAllowed);

    const GroupConversation g = groupConversationFromDto(item(R"({"id": "g1", "type": "GROUP",
        "title": "  Team  ", "avatarUrl": "   ", "memberCount": 12, "mentionedMe": true, "unreadCount": 2,
        "lockedAt": "2024-01-01T00:00:00Z", "mutedUntil": "2001-01-01T00:00:00Z",
        "peer": {"id": "u1", "displayName": "Ann", "avatarUrl": "https://a/u1.png", "isCustomerService": true}})"));
    // A group title is only tested for being blank and then kept as sent, spaces included, whereas
    // a direct conversation's title is trimmed.
    EXPECT_EQ(g->name, QStringLiteral("  Team  "));
    // The item's avatarUrl is three spaces, which counts as none, so the peer's avatar is used.
    EXPECT_EQ(g->avatarUrl, QStringLiteral("https://a/u1.png"));
    EXPECT_EQ(g->ownerId, QStringLiteral("u1"));
    // The peer's JSON says true, but the flag is not carried over to a group's member user.
    EXPECT_FALSE(g->memberUsers[0]->isCustomerService);
    EXPECT_EQ(g->memberCount, 12);
    EXPECT_TRUE(g->mentionedMe);
    EXPECT_TRUE(g->muted);
    EXPECT_TRUE(g->lockedAt.has_value());
    EXPECT_TRUE(g->members.isEmpty());
    EXPECT_EQ(g->pendingJoinRequestCount, 0);
    EXPECT_FALSE(g->myUserId.has_value());
    // The list item does not say who the signed-in user is. With myUserId unset nothing can match
    // the owner "u1", so the role falls to Member.
    EXPECT_EQ(g.myRole(), GroupRole::Member);

    // The group's own avatar is trimmed. In the next check the only candidate belongs to a deleted
    // peer, so it is not borrowed and the group is left without one.
    EXPECT_EQ(groupConversationFromDto(item(R"({"avatarUrl": " https://g/1.png "})"))->avatarUrl,
              QStringLiteral("https://g/1.png"));
    EXPECT_EQ(
        groupConversationFromDto(item(R"({"peer": {"avatarUrl": "https://a/u1.png", "deletedAt": "2024-01-01"}})"))
            ->avatarUrl,
        QString());
}

// Builds a group from just the inputs myRole looks at. Leaving out members and explicitRole takes
// those two sources away, so a case can test the ones below them.
GroupConversation groupWith(std::optional<QString> me, const QString& owner, QList<GroupMember> members = {},
                            std::optional<GroupRole> explicitRole = std::nullopt)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.myUserId = std::move(me);
    f.ownerId = owner;
    f.members = std::move(members);
    f.explicitMyRole = explicitRole;
    return GroupConversation(std::move(f));
}

// Only the id and the role are filled in, since matching a member to the signed-in user needs no
// more than that.
GroupMember member(const char* id, GroupRole role)
{
    UserSummary::Fields f;
    f.id = QString::fromUtf8(id);
    return {UserSummary(f), role};
}

// The cases fix the order in which a role is found: a stated role first, then the first member
// entry with the own id, then the owner id, and Member when none applies. For example, u1 is the
// owner by id but listed as Admin, and comes out as Admin. With two entries for u1, Member then
// Owner, the result is Member.
TEST(GroupConversationTest, Roles)
{
    const struct {
        const char* name;
        GroupConversation group;
        GroupRole role;
        bool ownerOrAdmin;
    } cases[] = {
        {"owner by owner id", groupWith(QStringLiteral("u1"), QStringLiteral("u1")), GroupRole::Owner, true},
        {"member by default", groupWith(QStringLiteral("u1"), QStringLiteral("u2")), GroupRole::Member, false},
        {"no own id", groupWith(std::nullopt, QStringLiteral("u1")), GroupRole::Member, false},
        {"member list wins over owner id",
         groupWith(QStringLiteral("u1"), QStringLiteral("u1"), {member("u1", GroupRole::Admin)}), GroupRole::Admin,
         true},
        {"first entry wins",
         groupWith(QStringLiteral("u1"), QStringLiteral("u9"),
                   {member("u1", GroupRole::Member), member("u1", GroupRole::Owner)}),
         GroupRole::Member, false},
        {"stated role wins", groupWith(QStringLiteral("u1"), QStringLiteral("u1"), {}, GroupRole::Admin),
         GroupRole::Admin, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.group.myRole(), c.role) << c.name;
        EXPECT_EQ(c.group.isOwnerOrAdmin(), c.ownerOrAdmin) << c.name;
    }
    EXPECT_EQ(parseGroupRole(QStringLiteral("owner")), GroupRole::Owner) << "wire texts are upper-cased first";
    EXPECT_EQ(parseGroupPermission(QStringLiteral("ADMINS")), GroupPermission::Admins);
    // An empty text falls back to Everyone instead of failing.
    EXPECT_EQ(parseGroupPermission(QString()), GroupPermission::Everyone);
}

TEST(GroupConversationTest, CopyWithClearFlagsAndCarriedFields)
{
    GroupConversation::Fields f;
    f.id = QStringLiteral("g1");
    f.wallpaperId = QStringLiteral("w1");
    f.wallpaperUrl = QStringLiteral("https://w/1.jpg");
    f.lockedAt = QDateTime::currentDateTime();
    f.pinnedAt = QDateTime::currentDateTime();
    // An empty summary still makes the optional hold a value, so the check on clearActiveCall
    // below has something to clear.
    f.activeCall = ActiveCallSummary{};
    f.activeMeeting = parseMeeting(QJsonObject{{QStringLiteral("id"), QStringLiteral("mt")}});
    f.lastActivityAt = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    f.pendingJoinRequestCount = 3;
    const GroupConversation g(f);

    // A plain optional in Changes cannot tell "leave as it is" from "set to nothing", so clearing
    // has its own flags. Wallpaper and lock are given a new value and a clear flag together, and
    // the flag wins: "w2" never reaches the copy.
    GroupConversation::Changes changes;
    changes.wallpaperId = QStringLiteral("w2");
    changes.clearWallpaper = true;
    changes.lockedAt = QDateTime::currentDateTime();
    changes.clearLockedAt = true;
    changes.clearPinnedAt = true;
    changes.clearActiveCall = true;
    changes.clearActiveMeeting = true;
    changes.name = QStringLiteral("New");
    const GroupConversation copy = g.copyWith(changes);
    EXPECT_FALSE(copy->wallpaperId.has_value());
    // The single clearWallpaper flag removes both the id and the URL.
    EXPECT_FALSE(copy->wallpaperUrl.has_value());
    EXPECT_FALSE(copy->lockedAt.has_value());
    EXPECT_FALSE(copy->pinnedAt.has_value());
    EXPECT_FALSE(copy->activeCall.has_value());
    EXPECT_FALSE(copy->activeMeeting.has_value());
    EXPECT_EQ(copy->name, QStringLiteral("New"));
    EXPECT_EQ(copy->id, QStringLiteral("g1"));
    // No change mentions these two fields, so the copy must carry them over. A field forgotten in
    // copyWith would come back as its default here.
    EXPECT_EQ(copy->lastActivityAt, f.lastActivityAt);
    EXPECT_EQ(copy->pendingJoinRequestCount, 3);

    EXPECT_EQ(g.copyWith({}), g);
    // Setting the id alone does not touch the URL: the copy has "w3" beside the old address. A
    // caller that switches wallpaper has to set both.
    GroupConversation::Changes wallpaper;
    wallpaper.wallpaperId = QStringLiteral("w3");
    EXPECT_EQ(g.copyWith(wallpaper)->wallpaperId, QStringLiteral("w3"));
    EXPECT_EQ(g.copyWith(wallpaper)->wallpaperUrl, QStringLiteral("https://w/1.jpg"));
}

// groupDetailChanges turns a freshly loaded group into a Changes set, which is applied to the copy
// already held. Three rules are covered: the detail's descriptive fields and its lock replace the
// held ones, fields the detail may lack are replaced only when present, and messages, wallpaper
// and unread count stay with the held copy.
TEST(GroupConversationTest, AHeldCopyTakesTheDetailsFieldsAndKeepsItsOwn)
{
    GroupConversation::Fields held;
    held.id = QStringLiteral("g1");
    held.name = QStringLiteral("Old");
    held.myUserId = QStringLiteral("me");
    held.explicitMyRole = GroupRole::Admin;
    held.memberCount = 9;
    held.onlineCount = 4;
    held.wallpaperId = QStringLiteral("w1");
    ChatMessage::Fields last;
    last.id = QStringLiteral("m1");
    held.lastMessages = {ChatMessage(last)};
    // The held copy starts locked so that a detail without a lock has something to clear. Unlike
    // the member count, a missing lock is an answer in itself and means unlocked.
    held.lockedAt = QDateTime::currentDateTime();
    held.unreadCount = 2;
    const GroupConversation copy(held);

    // Each case has one function that fills the detail and one that checks the merged result, so a
    // new rule needs only a new entry in the table.
    struct Case {
        const char* what;
        std::function<void(GroupConversation::Fields&)> detail;
        std::function<void(const GroupConversation&)> check;
    };
    const Case cases[] = {
        {"the detail's own fields",
         [](GroupConversation::Fields& d) {
             d.name = QStringLiteral("New");
             d.description = QStringLiteral("About");
             d.avatarUrl = QStringLiteral("https://a/g.png");
             d.ownerId = QStringLiteral("owner");
             d.settings.sendMessages = GroupPermission::Admins;
             d.features.insert(QStringLiteral("wallet.transfer"), true);
             // Inside this lambda the local name hides the member() helper above.
             UserSummary::Fields member;
             member.id = QStringLiteral("u1");
             d.memberUsers = {UserSummary(member)};
         },
         [](const GroupConversation& g) {
             EXPECT_EQ(g->name, QStringLiteral("New"));
             EXPECT_EQ(g->description, QStringLiteral("About"));
             EXPECT_EQ(g->avatarUrl, QStringLiteral("https://a/g.png"));
             EXPECT_EQ(g->ownerId, QStringLiteral("owner"));
             EXPECT_EQ(g->settings.sendMessages, GroupPermission::Admins);
             EXPECT_EQ(g->features.value(QStringLiteral("wallet.transfer")), true);
             EXPECT_EQ(g->memberUsers.size(), 1);
         }},
        {"no lock in the detail clears the held one", [](GroupConversation::Fields&) {},
         [](const GroupConversation& g) { EXPECT_FALSE(g->lockedAt); }},
        {"a lock in the detail", [](GroupConversation::Fields& d) { d.lockedAt = QDateTime(QDate(2027, 1, 1), {}); },
         [](const GroupConversation& g) { EXPECT_EQ(g->lockedAt, QDateTime(QDate(2027, 1, 1), {})); }},
        {"what the detail lacks stays the copy's", [](GroupConversation::Fields&) {},
         [](const GroupConversation& g) {
             EXPECT_EQ(g->myUserId, QStringLiteral("me"));
             EXPECT_EQ(g->explicitMyRole, GroupRole::Admin);
             EXPECT_EQ(g->memberCount, 9);
             EXPECT_EQ(g->onlineCount, 4);
         }},
        {"what the detail has wins",
         [](GroupConversation::Fields& d) {
             d.myUserId = QStringLiteral("me2");
             d.explicitMyRole = GroupRole::Member;
             d.memberCount = 12;
             d.onlineCount = 1;
             d.myAbilities = GroupAbilities{};
         },
         [](const GroupConversation& g) {
             EXPECT_EQ(g->myUserId, QStringLiteral("me2"));
             EXPECT_EQ(g->explicitMyRole, GroupRole::Member);
             EXPECT_EQ(g->memberCount, 12);
             EXPECT_EQ(g->onlineCount, 1);
             // Tests that a value is present, not what it holds: default abilities in the detail
             // still count as given.
             EXPECT_TRUE(g->myAbilities);
         }},
        {"the copy's messages, wallpaper and counters stay",
         [](GroupConversation::Fields& d) {
             // The detail carries different values, "w2" and 7, to show they are ignored; the
             // checks expect the held "w1" and 2.
             d.wallpaperId = QStringLiteral("w2");
             d.unreadCount = 7;
         },
         [](const GroupConversation& g) {
             ASSERT_EQ(g->lastMessages.size(), 1);
             EXPECT_EQ(g->lastMessages.first()->id, QStringLiteral("m1"));
             EXPECT_EQ(g->wallpaperId, QStringLiteral("w1"));
             EXPECT_EQ(g->unreadCount, 2);
             EXPECT_EQ(g->id, QStringLiteral("g1"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GroupConversation::Fields detail;
        detail.id = QStringLiteral("g1");
        c.detail(detail);
        // The held copy is const and copyWith returns a new value, so each case starts from the
        // same state and cannot affect the next one.
        c.check(copy.copyWith(groupDetailChanges(GroupConversation(detail))));
    }
}

TEST(DirectConversationTest, CopyWithAndNewChat)
{
    UserSummary::Fields peer;
    peer.id = QStringLiteral("u1");
    // A chat that has not been created yet is marked by its empty id; only the peer is known.
    const DirectConversation fresh = newDirectConversationWith(UserSummary(peer));
    EXPECT_EQ(fresh->id, QString());
    EXPECT_EQ(fresh->peer->id, QStringLiteral("u1"));
    EXPECT_EQ(fresh->unreadCount, 0);
    EXPECT_FALSE(fresh->pinned || fresh->muted || fresh->blocked);
    EXPECT_FALSE(fresh->activeCall.has_value());

    DirectConversation::Fields f;
    f.id = QStringLiteral("c1");
    f.pinned = true;
    f.pinnedAt = QDateTime::currentDateTime();
    f.blocked = true;
    f.wallpaperId = QStringLiteral("w");
    const DirectConversation c(f);
    // The new pinnedAt and the clear flag are set together, and the flag wins, as it does for
    // groups. Setting pinned to false or unreadCount to 0 is a real change, whereas an untouched
    // field such as blocked keeps its value.
    DirectConversation::Changes changes;
    changes.pinned = false;
    changes.pinnedAt = QDateTime::currentDateTime();
    changes.clearPinnedAt = true;
    changes.unreadCount = 0;
    const DirectConversation copy = c.copyWith(changes);
    EXPECT_FALSE(copy->pinned);
    EXPECT_FALSE(copy->pinnedAt.has_value());
    EXPECT_TRUE(copy->blocked);
    EXPECT_EQ(copy->wallpaperId, QStringLiteral("w"));
    EXPECT_EQ(c.copyWith({.id = QStringLiteral("c2")})->id, QStringLiteral("c2"));
}

// The detail lists members rather than a peer, so the mapper picks the one who is not the
// signed-in user and fills gaps from the fallback. The name is the first that is not blank among
// the member's displayName, the nickname, the conversation's name and the fallback's name. Here
// two spaces are skipped and " bob " gives "bob", so "Chat" is not reached.
TEST(DirectConversationFromDetailTest, PeerMemberNameAndLastMessage)
{
    UserSummary::Fields fallback;
    fallback.id = QStringLiteral("u2");
    fallback.displayName = QStringLiteral("Fallback");
    fallback.remark = QStringLiteral(" Bud ");
    fallback.online = true;
    fallback.avatarUrl = QStringLiteral("https://a/fb.png");
    const UserSummary fallbackPeer(fallback);

    const ConversationDto detail = conversationDtoFromJson(jsonObject(R"({"id": "c1", "name": "Chat",
        "members": [
            {"userId": "me", "unreadCount": 9, "user": {"displayName": "Me"}},
            {"userId": "u2", "unreadCount": 2, "user": {"displayName": "  ", "nickname": " bob ", "bio": "b"}}],
        "lastMessage": {"id": "m1", "senderId": "me", "content": "hi",
                        "metadata": {"forwardedFrom": "x", "localMediaPath": "/etc/passwd"}}})"));
    const DirectConversation c =
        directConversationFromDetail(detail, QStringLiteral("me"), fallbackPeer, TextLanguage::English);
    EXPECT_EQ(c->id, QStringLiteral("c1"));
    EXPECT_EQ(c->peer->id, QStringLiteral("u2"));
    EXPECT_EQ(c->peer->displayName, QStringLiteral("bob"));
    EXPECT_EQ(c->peer->nickname, QStringLiteral(" bob "));
    // Remark, avatar and online state are absent from the member's user and come from the
    // fallback, the remark trimmed on the way. The bio is the member's own.
    EXPECT_EQ(c->peer->remark, QStringLiteral("Bud"));
    EXPECT_TRUE(c->peer->remarkKnown);
    EXPECT_EQ(c->peer->avatarUrl, QStringLiteral("https://a/fb.png"));
    EXPECT_EQ(c->peer->bio, QStringLiteral("b"));
    EXPECT_TRUE(c->peer->online);
    // The count is read from the chosen peer's member entry, 2, not from the entry of "me", which
    // holds 9.
    EXPECT_EQ(c->unreadCount, 2);
    EXPECT_FALSE(c->pinned || c->muted || c->blocked);
    ASSERT_EQ(c->lastMessages.size(), 1);
    const ChatMessage& last = c->lastMessages[0];
    EXPECT_TRUE(last->isMine);
    EXPECT_EQ(last->type, QStringLiteral("TEXT"));
    EXPECT_TRUE(last->forwarded);
    // Only forwardedFrom passes into the message's metadata; the localMediaPath key sent beside it
    // is dropped.
    EXPECT_EQ(last->metadata(), QJsonObject({{QStringLiteral("forwardedFrom"), QStringLiteral("x")}}));

    // Only the signed-in user is a member: that member is the peer; no
    // names at all: the conversation's, then the fallback's.
    const ConversationDto self = conversationDtoFromJson(
        jsonObject(R"({"id": "c2", "members": [{"userId": "me"}], "lastMessage": {"content": "no id"}})"));
    const DirectConversation s =
        directConversationFromDetail(self, QStringLiteral("me"), fallbackPeer, TextLanguage::English);
    EXPECT_EQ(s->peer->id, QStringLiteral("me"));
    // The fallback's remark, trimmed, comes before its displayName, so the result is "Bud" and not
    // "Fallback".
    EXPECT_EQ(s->peer->displayName, QStringLiteral("Bud"));
    // A last message without an id is left out altogether.
    EXPECT_TRUE(s->lastMessages.isEmpty());

    // With no members the fallback itself is the peer, but the conversation's trimmed name still
    // comes before the fallback's. With no member entry to read, the unread count is 0.
    const ConversationDto none = conversationDtoFromJson(jsonObject(R"({"id": "c3", "name": " Room "})"));
    const DirectConversation n =
        directConversationFromDetail(none, QStringLiteral("me"), fallbackPeer, TextLanguage::English);
    EXPECT_EQ(n->peer->id, QStringLiteral("u2"));
    EXPECT_EQ(n->peer->displayName, QStringLiteral("Room"));
    EXPECT_EQ(n->unreadCount, 0);

    const ConversationDto deleted = conversationDtoFromJson(
        jsonObject(R"({"members": [{"userId": "u2", "user": {"displayName": "Bo", "deletedAt": "2024-01-01"}}]})"));
    const DirectConversation d =
        directConversationFromDetail(deleted, QStringLiteral("me"), fallbackPeer, TextLanguage::English);
    // A deleted member takes nothing from the fallback either: its name and remark would otherwise
    // bring back a label for an account that is gone.
    EXPECT_TRUE(d->peer->deleted);
    EXPECT_EQ(d->peer->displayName, QString());
    EXPECT_FALSE(d->peer->remark.has_value());
}

// An item without a type counts as direct, and "group" matches in lower case too. Each list keeps
// the order in which its items were sent, although the two kinds alternate in the input.
TEST(ConversationListPageTest, SplitsByKindKeepingOrder)
{
    const ConversationListPage page = conversationListPageFromDto(conversationListPageDtoFromJson(jsonObject(R"({
        "nextCursor": "n2", "totalUnread": 5,
        "items": [{"id": "d1"}, {"id": "g1", "type": "GROUP"}, {"id": "d2", "type": "DIRECT"},
                  {"id": "g2", "type": "group"}]})")));
    ASSERT_EQ(page.directConversations.size(), 2);
    ASSERT_EQ(page.groupConversations.size(), 2);
    EXPECT_EQ(page.directConversations[0]->id, QStringLiteral("d1"));
    EXPECT_EQ(page.directConversations[1]->id, QStringLiteral("d2"));
    EXPECT_EQ(page.groupConversations[0]->id, QStringLiteral("g1"));
    EXPECT_EQ(page.groupConversations[1]->id, QStringLiteral("g2"));
    EXPECT_EQ(page.nextCursor, QStringLiteral("n2"));
    EXPECT_EQ(page.totalUnread, 5);
}

TEST(MessageSearchHitTest, HitsAndTheirMessages)
{
    const auto hit = [](const char* json) {
        return messageSearchHitFromDto(messageSearchItemDtoFromJson(jsonObject(json)));
    };
    const MessageSearchHit empty = hit("{}");
    EXPECT_EQ(empty.messageId, QString());
    EXPECT_EQ(empty.conversationId, QString());
    EXPECT_EQ(empty.senderName, QStringLiteral("Unknown"));
    EXPECT_EQ(empty.title, QStringLiteral("Unknown"));

    // Each odd value exercises one fallback. The empty conversationId gives way to the
    // conversation's own id, and the blank title to the sender's name. The time "later" cannot be
    // parsed and stays unset, and "a" and " a" become one entry after trimming. A deleted sender
    // loses the avatar but keeps the name.
    const MessageSearchHit h = hit(R"({
        "message": {"id": "m1", "conversationId": "", "senderId": "u1", "content": "hello",
                    "createdAt": "later", "mentionedUserIds": ["a", " a"],
                    "sender": {"displayName": "Ann", "avatarUrl": "https://a/1.png", "deletedAt": "2024-01-01"}},
        "conversation": {"id": "c1", "title": "  ", "avatarUrl": "https://c/1.png"}})");
    EXPECT_EQ(h.conversationId, QStringLiteral("c1"));
    EXPECT_EQ(h.title, QStringLiteral("Ann"));
    EXPECT_EQ(h.senderName, QStringLiteral("Ann"));
    EXPECT_TRUE(h.senderDeleted);
    EXPECT_FALSE(h.senderAvatarUrl.has_value());
    EXPECT_EQ(h.conversationAvatarUrl, QStringLiteral("https://c/1.png"));
    EXPECT_FALSE(h.createdAt.has_value());
    EXPECT_EQ(h.mentionedUserIds, QStringList{QStringLiteral("a")});
    // With no sender object the sender's id is shown before "Unknown" is considered.
    EXPECT_EQ(hit(R"({"message": {"senderId": "u5"}})").senderName, QStringLiteral("u5"));

    // The hit has no usable time, so the message is stamped with the current one. Taking the clock
    // before the conversion gives a lower bound that holds however long the call takes.
    const QDateTime before = QDateTime::currentDateTime();
    const ChatMessage m = chatMessageFromSearchHit(h, QStringLiteral("u1"));
    EXPECT_EQ(m->id, QStringLiteral("m1"));
    EXPECT_TRUE(m->isMine);
    EXPECT_EQ(m->type, QStringLiteral("TEXT"));
    EXPECT_EQ(m->content, QStringLiteral("hello"));
    EXPECT_GE(m->createdAt, before);
    // Both ids are empty here, and two empty ids must not count as the same person.
    EXPECT_FALSE(chatMessageFromSearchHit(empty, QString())->isMine);
}

TEST(WritersTest, MemberAndConversationWritersReadBack)
{
    const ConversationDto conversation = conversationDtoFromJson(jsonObject(R"({
        "id": "c1", "name": "Chat", "directKey": "k",
        "lastMessage": {"id": "m1", "senderId": "u1", "type": "TEXT", "content": "hi", "seq": 4,
                        "createdAt": "2024-01-02T03:04:05.006Z", "metadata": {"a": 1}},
        "lastActivityAt": "2024-01-02T03:04:05Z", "historyVisibleToNewMembers": false,
        "members": [{"id": "mb1", "userId": "u1", "role": "OWNER", "unreadCount": 2,
                     "joinedAt": "2024-01-01T00:00:00Z",
                     "user": {"id": "u1", "nickname": "n", "deletedAt": "2024-01-01T00:00:00Z"}}]})"));
    const QJsonObject json = conversationDtoToJson(conversation);
    // The written form is not a plain echo of the input. The type is filled in as DIRECT, times
    // get three decimals, and isCustomerService is written even when false, while the message's
    // metadata and the user's deletedAt are left out.
    EXPECT_EQ(json, jsonObject(R"({
        "id": "c1", "type": "DIRECT", "name": "Chat", "directKey": "k",
        "lastMessage": {"id": "m1", "senderId": "u1", "type": "TEXT", "content": "hi", "seq": 4,
                        "createdAt": "2024-01-02T03:04:05.006Z"},
        "lastActivityAt": "2024-01-02T03:04:05.000Z", "historyVisibleToNewMembers": false,
        "members": [{"id": "mb1", "userId": "u1", "role": "OWNER", "unreadCount": 2,
                     "joinedAt": "2024-01-01T00:00:00.000Z",
                     "user": {"id": "u1", "nickname": "n", "isCustomerService": false}}]})"));

    // Reading the output again shows that the rewritten time format still names the same moments.
    const ConversationDto back = conversationDtoFromJson(json);
    EXPECT_EQ(back.lastMessage->createdAt, conversation.lastMessage->createdAt);
    EXPECT_EQ(back.members[0].joinedAt, conversation.members[0].joinedAt);

    const QJsonObject bare = conversationDtoToJson(ConversationDto{});
    // Id, type and members are written even for an empty conversation; the other keys appear only
    // when they have a value.
    EXPECT_EQ(bare, jsonObject(R"({"id": "", "type": "DIRECT", "members": []})"));
}

}  // namespace
