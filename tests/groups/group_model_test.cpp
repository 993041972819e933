// The group model: roles and permissions read upper-cased, the settings of a
// detail and of a list row, abilities and features, the media path rule, the
// two member readers, the group detail as a conversation (owner rule, name,
// description) and the settings update body.
#include "lib/base/service_locator.h"
#include "lib/models/conversation_dto.h"
#include "lib/models/conversation_mappers.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/repositories/group_detail_mapper.h"
#include "tests/support/qt_printers.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace quillo {
namespace {

const QString kBase = QStringLiteral("https://h/api/");

// Text that is not a JSON object records a failure but does not stop the test.
// QJsonDocument::object() then gives an empty object, so the assertions that follow see the same
// input as "{}"; look at this failure first.
QJsonObject objectOf(const char* json)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(json));
    EXPECT_TRUE(document.isObject()) << json;
    return document.object();
}

// Runs the same two steps for each detail case: JSON to the transfer record, then the record to a
// conversation. The base address is handed over explicitly, so tests that use this helper need no
// registered HTTP client. Passing std::nullopt for `me` stands for a signed-in id that is not
// known.
GroupConversation detailOf(const char* json, std::optional<QString> me = QStringLiteral("me"))
{
    return groupDetailToConversation(conversationDetailDtoFromJson(objectOf(json)), me, kBase);
}

// The shared HTTP client pointed at `kBase` while a test runs.
class CurrentBaseUrl {
public:
    // Code that is given no base address finds it through this registration, so the object must be
    // declared before the first conversion and stay in scope until the last. The destructor also
    // runs when an ASSERT leaves the test early. No earlier registration is remembered or put
    // back, so two of these must not overlap.
    CurrentBaseUrl()
    {
        ServiceLocator::instance().registerSingleton<HttpClient>(
            std::make_shared<HttpClient>(HttpBaseOptions{kBase, {}}));
    }
    ~CurrentBaseUrl() { ServiceLocator::instance().unregister<HttpClient>(); }
};

TEST(GroupModelTest, RolesAndPermissionsReadUpperCasedAndPrintTheirNames)
{
    // Case does not matter, but the word must match as a whole. An unknown word such as "boss", an
    // empty text and a missing one fall back to Member, the role with the fewest rights, and none
    // of them is treated as an error.
    const struct {
        std::optional<QString> text;
        GroupRole role;
    } roles[] = {
        {QStringLiteral("OWNER"), GroupRole::Owner}, {QStringLiteral("owner"), GroupRole::Owner},
        {QStringLiteral("Admin"), GroupRole::Admin}, {QStringLiteral("MEMBER"), GroupRole::Member},
        {QStringLiteral("boss"), GroupRole::Member}, {QString(), GroupRole::Member},
        {std::nullopt, GroupRole::Member},
    };
    for (const auto& c : roles)
        EXPECT_EQ(parseGroupRole(c.text), c.role) << c.text.value_or(QStringLiteral("<none>")).toStdString();

    // The fallback here is Everyone, not a refusal. "ADMIN" and "OWNERS" are near misses that must
    // not count as "ADMINS": a reader that compared prefixes would turn them into Admins.
    const struct {
        std::optional<QString> text;
        GroupPermission permission;
    } permissions[] = {
        {QStringLiteral("ADMINS"), GroupPermission::Admins},     {QStringLiteral("admins"), GroupPermission::Admins},
        {QStringLiteral("EVERYONE"), GroupPermission::Everyone}, {QStringLiteral("ADMIN"), GroupPermission::Everyone},
        {QStringLiteral("OWNERS"), GroupPermission::Everyone},   {std::nullopt, GroupPermission::Everyone},
    };
    for (const auto& c : permissions)
        EXPECT_EQ(parseGroupPermission(c.text), c.permission)
            << c.text.value_or(QStringLiteral("<none>")).toStdString();

    // Two spellings exist for one value: the upper-case wire name goes to the server, while the
    // text form carries the type name in front. They are not interchangeable, since parsing
    // "GroupPermission.admins" would match no known word and end at Everyone.
    EXPECT_EQ(groupPermissionWireName(GroupPermission::Admins), QStringLiteral("ADMINS"));
    EXPECT_EQ(groupPermissionWireName(GroupPermission::Everyone), QStringLiteral("EVERYONE"));
    EXPECT_EQ(groupRoleWireName(GroupRole::Admin), QStringLiteral("ADMIN"));
    EXPECT_EQ(groupRoleText(GroupRole::Owner), QStringLiteral("GroupRole.owner"));
    EXPECT_EQ(groupRoleText(GroupRole::Member), QStringLiteral("GroupRole.member"));
    EXPECT_EQ(groupPermissionText(GroupPermission::Admins), QStringLiteral("GroupPermission.admins"));
    EXPECT_EQ(groupPermissionText(GroupPermission::Everyone), QStringLiteral("GroupPermission.everyone"));
}

TEST(GroupModelTest, DetailReaderTable)
{
    const struct {
        const char* name;
        const char* json;
        std::optional<QString> me;
        // The role as the payload's own myRole states it, empty when the key is missing. myRole()
        // below is the resolved answer: the stated role first, then the role in my member entry,
        // then Member. Keeping both lets a caller tell a stated Member from an assumed one.
        std::optional<GroupRole> explicitRole;
        GroupRole myRole;
        // The owner is settled in steps. With my id known and myRole OWNER it is me, even if the
        // list names u2. Otherwise the first member with role OWNER counts, then createdById. In
        // the stale-entry case myRole ADMIN contradicts my own OWNER entry, and the result is no
        // owner at all: neither "me" nor the creator "c1".
        QString owner;
    } cases[] = {
        {"a lower-case owner makes me the owner",
         R"({"id": "g1", "myRole": "owner", "members": [{"userId": "u2", "role": "OWNER"}]})", QStringLiteral("me"),
         GroupRole::Owner, GroupRole::Owner, QStringLiteral("me")},
        {"no myRole: none, the role from my member entry",
         R"({"id": "g1", "members": [{"userId": "u2", "role": "OWNER"}, {"userId": "me", "role": "admin"}]})",
         QStringLiteral("me"), std::nullopt, GroupRole::Admin, QStringLiteral("u2")},
        {"my stale OWNER entry under myRole ADMIN: no owner",
         R"({"id": "g1", "myRole": "ADMIN", "createdById": "c1", "members": [{"userId": "me", "role": "OWNER"}]})",
         QStringLiteral("me"), GroupRole::Admin, GroupRole::Admin, QString()},
        {"no OWNER member and no creator", R"({"id": "g1", "members": [{"userId": "u2", "role": "ADMIN"}]})",
         QStringLiteral("me"), std::nullopt, GroupRole::Member, QString()},
        {"no OWNER member: the creator", R"({"id": "g1", "createdById": "c1", "myRole": "MEMBER"})",
         QStringLiteral("me"), GroupRole::Member, GroupRole::Member, QStringLiteral("c1")},
        {"the first owner member counts", R"({"members": [{"userId": "u3", "role": "owner"},
            {"userId": "u4", "role": "OWNER"}], "createdById": "c1"})",
         QStringLiteral("me"), std::nullopt, GroupRole::Member, QStringLiteral("u3")},
        {"my id unknown: myRole OWNER changes no owner", R"({"myRole": "OWNER", "createdById": "c1"})", std::nullopt,
         GroupRole::Owner, GroupRole::Owner, QStringLiteral("c1")},
        {"an empty id is no id", R"({"myRole": "OWNER", "createdById": "c1"})", QString(), GroupRole::Owner,
         GroupRole::Owner, QStringLiteral("c1")},
    };
    for (const auto& c : cases) {
        // Adds the case name to each failure in this pass of the loop; the values alone would not
        // tell which row broke.
        SCOPED_TRACE(c.name);
        const GroupConversation group = detailOf(c.json, c.me);
        EXPECT_EQ(group->explicitMyRole, c.explicitRole);
        EXPECT_EQ(group.myRole(), c.myRole);
        EXPECT_EQ(group->ownerId, c.owner);
    }
    // An empty id is turned into no id during conversion, not stored as an empty string. Code that
    // compares member ids with mine therefore cannot match an entry whose id is empty too.
    EXPECT_FALSE(detailOf(R"({"myRole": "OWNER"})", QString())->myUserId.has_value());

    // Both texts are trimmed before use. A name of three spaces is empty after trimming and so
    // becomes "Group", the same as a missing name, whereas a missing description simply stays
    // empty.
    const struct {
        const char* json;
        QString name;
        QString description;
    } texts[] = {
        {R"({"name": "   ", "description": "  about  "})", QStringLiteral("Group"), QStringLiteral("about")},
        {R"({"name": " Team "})", QStringLiteral("Team"), QString()},
        {R"({})", QStringLiteral("Group"), QString()},
    };
    for (const auto& t : texts) {
        const GroupConversation group = detailOf(t.json);
        EXPECT_EQ(group->name, t.name) << t.json;
        EXPECT_EQ(group->description, t.description) << t.json;
    }

    // The mute time lies in 2001, long past, and the group must still read as muted: the presence
    // of mutedUntil decides, without a comparison with the clock.
    const GroupConversation full = detailOf(R"({"id": "g9", "memberCount": 4, "onlineCount": 2,
        "pendingJoinRequestCount": 3, "mutedUntil": "2001-01-01T00:00:00Z", "lockedAt": "2024-05-01T10:00:00Z",
        "wallpaperId": "wp-1"})");
    EXPECT_EQ(full->id, QStringLiteral("g9"));
    EXPECT_EQ(full->memberCount, 4);
    EXPECT_EQ(full->onlineCount, 2);
    EXPECT_EQ(full->pendingJoinRequestCount, 3);
    EXPECT_TRUE(full->muted) << "a past mute time still counts";
    EXPECT_TRUE(full->lockedAt.has_value());
    EXPECT_EQ(full->wallpaperId, QStringLiteral("wp-1"));
    // The payload above says nothing about pins, unread messages or recent messages, so these
    // three show the values a conversation built from a detail starts with.
    EXPECT_FALSE(full->pinned);
    EXPECT_EQ(full->unreadCount, 0);
    EXPECT_TRUE(full->lastMessages.isEmpty());
    // An empty object must still give a usable conversation. The member and online counts stay
    // without a value, so "not told" differs from zero, while the join request count falls to 0
    // and cannot make that difference.
    const GroupConversation bare = detailOf(R"({})");
    EXPECT_FALSE(bare->muted);
    EXPECT_FALSE(bare->memberCount.has_value());
    EXPECT_FALSE(bare->onlineCount.has_value());
    EXPECT_EQ(bare->pendingJoinRequestCount, 0);
    EXPECT_EQ(bare->id, QString());
}

TEST(GroupModelTest, PermissionTableOfADetailAndOfAListRow)
{
    // The wire keys and the fields do not share names: transferPermission fills pointsGifts and
    // redPacketPermission fills redPackets. This input mixes a null, an unknown word, lower-case
    // words and a missing key, to show that each setting is resolved on its own.
    const GroupSettings nulls = detailOf(R"({"redPacketPermission": null, "addMembersPermission": "MODERATORS",
        "transferPermission": "admins", "inviteLinkPermission": "everyone", "sendMessagesPermission": "admins"})")
                                    ->settings;
    EXPECT_EQ(nulls.redPackets, GroupPermission::Admins) << "null reads as admins";
    EXPECT_EQ(nulls.pointsGifts, GroupPermission::Admins) << "lower-case admins";
    EXPECT_EQ(nulls.inviteLinks, GroupPermission::Everyone);
    EXPECT_EQ(nulls.addMembers, GroupPermission::Everyone) << "an unknown fourth level";
    EXPECT_EQ(nulls.sendMessages, GroupPermission::Admins);
    EXPECT_EQ(nulls.editInfo, GroupPermission::Everyone) << "absent in a detail";

    // The whole record is compared with the defaults first, then field by field against literal
    // values. The second part matters because the reader and detailDefaults() could change
    // together and still be equal to each other.
    const GroupSettings absent = detailOf(R"({})")->settings;
    EXPECT_EQ(absent, GroupSettings::detailDefaults());
    EXPECT_EQ(absent.addMembers, GroupPermission::Everyone);
    EXPECT_EQ(absent.sendMessages, GroupPermission::Everyone);
    EXPECT_EQ(absent.editInfo, GroupPermission::Everyone);
    EXPECT_TRUE(absent.historyVisibleToNewMembers);
    EXPECT_EQ(absent.redPackets, GroupPermission::Admins);
    EXPECT_EQ(absent.pointsGifts, GroupPermission::Admins);
    EXPECT_EQ(absent.inviteLinks, GroupPermission::Admins);
    EXPECT_TRUE(absent.autoCheckin);
    EXPECT_FALSE(absent.joinByLink);
    EXPECT_TRUE(absent.joinApproval);
    EXPECT_FALSE(absent.inviteLinksAllowed);

    // Each value is the opposite of its default checked above, for example joinApproval false
    // against true. A reader that missed one of these keys would return the default and fail here.
    const GroupSettings stated = detailOf(R"({"historyVisibleToNewMembers": false, "autoCheckin": false,
        "joinByLink": true, "joinApproval": false, "inviteLinksAllowed": true})")
                                     ->settings;
    EXPECT_FALSE(stated.historyVisibleToNewMembers);
    EXPECT_FALSE(stated.autoCheckin);
    EXPECT_TRUE(stated.joinByLink);
    EXPECT_FALSE(stated.joinApproval);
    EXPECT_TRUE(stated.inviteLinksAllowed);

    // A list row comes through another record and another mapper than a detail, and has its own
    // defaults. The missing editInfo permission reads as Admins here but as Everyone in a detail,
    // so the same group can differ until its detail is loaded.
    const GroupConversation row = groupConversationFromDto(conversationSummaryDtoFromJson(objectOf(R"({"id": "g1",
        "type": "GROUP"})")));
    EXPECT_EQ(row->settings, GroupSettings::listRowDefaults());
    EXPECT_EQ(row->settings.editInfo, GroupPermission::Admins) << "absent in a list row";
    // Moving editInfo from Admins to Everyone must make the row defaults equal to the detail
    // defaults. A default changed in one of the two sets alone breaks this equality, so change
    // them together.
    GroupSettings listRow = GroupSettings::listRowDefaults();
    listRow.editInfo = GroupPermission::Everyone;
    EXPECT_EQ(listRow, GroupSettings::detailDefaults()) << "the two differ in editInfo only";
}

TEST(GroupModelTest, SettingsCopyCarriesJoinApprovalAndInviteLinksAllowed)
{
    // These two fields are flipped away from their defaults (true and false) before copying, and
    // the changes below do not mention them. A copy built from the defaults instead of from
    // `server` would lose them and fail at the end.
    GroupSettings server = GroupSettings::detailDefaults();
    server.joinApproval = false;
    server.inviteLinksAllowed = true;
    // A field left unset here means "keep the value", not "reset it". redPackets goes to Everyone
    // while pointsGifts, not given, stays Admins, which also shows that the two are copied
    // separately.
    GroupSettings::Changes changes;
    changes.addMembers = GroupPermission::Admins;
    changes.editInfo = GroupPermission::Admins;
    changes.historyVisibleToNewMembers = false;
    changes.redPackets = GroupPermission::Everyone;
    changes.autoCheckin = false;
    changes.joinByLink = true;
    const GroupSettings copy = server.copyWith(changes);
    EXPECT_EQ(copy.addMembers, GroupPermission::Admins);
    EXPECT_EQ(copy.sendMessages, GroupPermission::Everyone) << "not given: kept";
    EXPECT_EQ(copy.editInfo, GroupPermission::Admins);
    EXPECT_FALSE(copy.historyVisibleToNewMembers);
    EXPECT_EQ(copy.redPackets, GroupPermission::Everyone);
    EXPECT_EQ(copy.pointsGifts, GroupPermission::Admins);
    EXPECT_FALSE(copy.autoCheckin);
    EXPECT_TRUE(copy.joinByLink);
    EXPECT_FALSE(copy.joinApproval);
    EXPECT_TRUE(copy.inviteLinksAllowed);
}

TEST(GroupModelTest, AbilitiesOnlyFromAnObjectAndFeaturesOnlyTheirBools)
{
    // An ability record exists only when the payload holds an object. A text or a missing key
    // leaves it without a value, which is different from a record in which every ability is false.
    EXPECT_FALSE(detailOf(R"({"myAbilities": "all"})")->myAbilities.has_value()) << "a text gives no record";
    EXPECT_FALSE(detailOf(R"({})")->myAbilities.has_value());
    // Only a real JSON true grants an ability. The text "true" and the number 1 both read as
    // false, with no conversion.
    const GroupConversation stated = detailOf(R"({"myAbilities": {"shareInviteLink": true, "sendLinks": "true",
        "manageJoining": 1, "viewCheckins": true}})");
    ASSERT_TRUE(stated->myAbilities.has_value());
    // The expected record is filled by position, so reordering the fields of GroupAbilities
    // changes what this line checks without a compile error.
    EXPECT_EQ(*stated->myAbilities, (GroupAbilities{true, false, false, true}));

    // Features treat wrong types differently from abilities: the entries with 1 and "true" are
    // left out of the map, not stored as false. A stated false, as for "checkins", is kept, so a
    // lookup can tell "off" from "not told".
    const GroupConversation flags = detailOf(R"({"features": {"voiceMeeting": true, "redPackets": 1,
        "checkins": false, "gifts": "true"}})");
    const QMap<QString, bool> expected{{QStringLiteral("voiceMeeting"), true}, {QStringLiteral("checkins"), false}};
    EXPECT_EQ(flags->features, expected);
    EXPECT_TRUE(detailOf(R"({"features": [true]})")->features.isEmpty());
}

TEST(GroupModelTest, AbsoluteMediaUrlTable)
{
    // absoluteMediaUrl is called with the path alone and takes the base from the registered
    // client, so this must come before the first call.
    const CurrentBaseUrl base;
    // The path is trimmed first, then judged. " /u/1.png " loses its spaces and its leading slash
    // and is appended to the base. An http or https address passes through unchanged in any letter
    // case, and what is blank or missing gives an empty result.
    const struct {
        std::optional<QString> path;
        QString expected;
    } cases[] = {
        {QStringLiteral("//a/b.png"), QStringLiteral("https://h/api/a/b.png")},
        {QStringLiteral("a.png"), QStringLiteral("https://h/api/a.png")},
        {QStringLiteral(" /u/1.png "), QStringLiteral("https://h/api/u/1.png")},
        {QStringLiteral("https://cdn.x/a.png"), QStringLiteral("https://cdn.x/a.png")},
        {QStringLiteral("HTTP://cdn.x/a.png"), QStringLiteral("HTTP://cdn.x/a.png")},
        {QStringLiteral("   "), QString()},
        {std::nullopt, QString()},
        // Server data never names a local file or another scheme.
        {QStringLiteral("file:///etc/passwd"), QString()},
        {QStringLiteral("FILE:///etc/passwd"), QString()},
        {QStringLiteral("javascript:alert(1)"), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(absoluteMediaUrl(c.path), c.expected) << c.path.value_or(QStringLiteral("<none>")).toStdString();

    // The same path rule is applied inside the detail conversion, to the group's own picture and
    // to the pictures of its members. No base is passed here, unlike in detailOf, so it comes from
    // `base` above.
    const GroupConversation group =
        groupDetailToConversation(conversationDetailDtoFromJson(objectOf(R"({"avatarUrl": "/g/1.png",
            "members": [{"userId": "u1", "user": {"avatarUrl": "/u/1.png"}},
                        {"userId": "u2", "user": {"avatarUrl": "a.png"}},
                        {"userId": "u3", "user": {"avatarUrl": "file:///home/me/key"}}]})")),
                                  QStringLiteral("me"));
    EXPECT_EQ(group->avatarUrl, QStringLiteral("https://h/api/g/1.png"));
    // Has to be an ASSERT: the lines below index into the list, and with fewer members they would
    // read past its end.
    ASSERT_EQ(group->members.size(), 3);
    EXPECT_EQ(group->members[0].user->avatarUrl, QStringLiteral("https://h/api/u/1.png"));
    EXPECT_EQ(group->members[1].user->avatarUrl, QStringLiteral("https://h/api/a.png"));
    // A refused address costs the member only the picture; the entry stays in the list, as the
    // size of 3 shows.
    EXPECT_EQ(group->members[2].user->avatarUrl, QString());
    EXPECT_EQ(group->memberUsers[0], group->members[0].user) << "the summaries in member order";
}

TEST(GroupModelTest, TheTwoMemberReadersDifferWhereTheyShould)
{
    const CurrentBaseUrl base;
    // One JSON text feeds both readers, so each difference below comes from the reader and not
    // from the input. The nickname is blank on purpose for the name fallback, and "online" sits on
    // the entry, outside the user object.
    const char* unnamed = R"({"userId": "u7", "role": "admin", "user": {"id": "u7", "nickname": "  ",
        "avatarUrl": "/u/7.png", "bio": "hi"}, "joinedAt": "2024-01-02T03:04:05Z",
        "historyVisibleFrom": "2024-01-01T00:00:00Z", "online": true, "lastSeenAt": "2024-01-03T00:00:00Z"})";
    const GroupMember listed = groupMemberFromEntry(groupMemberDtoFromJson(objectOf(unnamed)));
    const GroupMember detailed = groupMemberFromJson(conversationMemberDtoFromJson(objectOf(unnamed)));
    // With no usable display name or nickname the listing falls back to the user id, here "u7",
    // while the detail reader uses the fixed word "Unknown". Merging the readers would change what
    // one of them shows.
    EXPECT_EQ(listed.user->displayName, QStringLiteral("u7")) << "the listing shows the id";
    EXPECT_EQ(detailed.user->displayName, QStringLiteral("Unknown"));
    EXPECT_EQ(listed.user->avatarUrl, QStringLiteral("/u/7.png")) << "the listing keeps the avatar as given";
    EXPECT_EQ(detailed.user->avatarUrl, QStringLiteral("https://h/api/u/7.png"));
    EXPECT_FALSE(listed.user->bio.has_value());
    EXPECT_EQ(detailed.user->bio, QStringLiteral("hi"));
    // The presence flag in the entry is taken over by the listing reader alone; the detail reader
    // leaves it false although the JSON says true.
    EXPECT_TRUE(listed.user->online);
    EXPECT_FALSE(detailed.user->online);
    // What follows must be the same from both readers: the role in any case, and times parsed as
    // UTC.
    for (const GroupMember* member : {&listed, &detailed}) {
        EXPECT_EQ(member->role, GroupRole::Admin);
        EXPECT_EQ(member->joinedAt, QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
        EXPECT_EQ(member->historyVisibleFrom, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    }
    EXPECT_FALSE(detailed.chatBanned.has_value()) << "a detail says nothing of bans";
    EXPECT_FALSE(detailed.chatBannedUntil.has_value());

    // A blank displayName is skipped and the nickname is used for display, trimmed to "Nick". The
    // nickname field itself keeps its spaces as sent. The remark is read from the entry, next to
    // the user object.
    const GroupMember named = groupMemberFromJson(conversationMemberDtoFromJson(
        objectOf(R"({"user": {"id": "u8", "displayName": " ", "nickname": " Nick "}, "remark": "Pal"})")));
    EXPECT_EQ(named.user->id, QStringLiteral("u8")) << "the user's own id without userId";
    EXPECT_EQ(named.user->displayName, QStringLiteral("Nick"));
    EXPECT_EQ(named.user->nickname, QStringLiteral(" Nick "));
    EXPECT_EQ(named.user->remark, QStringLiteral("Pal"));
    EXPECT_TRUE(named.user->remarkKnown);
    // Without a remark key the flag is false, so a missing remark can be told from one that the
    // server did state.
    EXPECT_FALSE(groupMemberFromJson(conversationMemberDtoFromJson(objectOf(R"({"userId": "u9"})"))).user->remarkKnown);
    EXPECT_EQ(groupMemberFromEntry(groupMemberDtoFromJson(objectOf(R"({"id": "m1"})"))).user->id, QStringLiteral("m1"))
        << "the entry's id without userId";

    // The deletion time is in the user object, while the remark and the online flag are on the
    // entry. Both places must be cleared, or an old remark would still name the deleted user.
    const char* deleted = R"({"userId": "u5", "remark": "Old", "online": true, "user": {"displayName": "Gone",
        "nickname": "g", "avatarUrl": "https://a/5.png", "bio": "b", "deletedAt": "2024-01-01T00:00:00Z"}})";
    // Both readers must blank the same fields. The display name becomes empty instead of falling
    // back to "u5" or "Unknown", so code that shows a name has to check `deleted` itself.
    for (const GroupMember& gone : {groupMemberFromEntry(groupMemberDtoFromJson(objectOf(deleted))),
                                    groupMemberFromJson(conversationMemberDtoFromJson(objectOf(deleted)))}) {
        EXPECT_TRUE(gone.user->deleted);
        EXPECT_EQ(gone.user->displayName, QString());
        EXPECT_FALSE(gone.user->remark.has_value());
        EXPECT_FALSE(gone.user->nickname.has_value());
        EXPECT_FALSE(gone.user->bio.has_value());
        EXPECT_EQ(gone.user->avatarUrl, QString());
        EXPECT_FALSE(gone.user->online);
    }

    // chatBanned wins whenever it holds a boolean, so false beats isChatBanned true. When it is
    // null or missing, isChatBanned decides. With neither key the answer has no value, which means
    // unknown and not "not banned".
    const struct {
        const char* json;
        std::optional<bool> banned;
    } bans[] = {
        {R"({"chatBanned": null, "isChatBanned": true})", true},
        {R"({"isChatBanned": true})", true},
        {R"({"chatBanned": false, "isChatBanned": true})", false},
        {R"({"chatBanned": true})", true},
        {R"({})", std::nullopt},
    };
    for (const auto& b : bans)
        EXPECT_EQ(groupMemberFromEntry(groupMemberDtoFromJson(objectOf(b.json))).chatBanned, b.banned) << b.json;
    // The end time is read on its own, without any ban flag in the entry.
    const GroupMember until = groupMemberFromEntry(
        groupMemberDtoFromJson(objectOf(R"({"userId": "u1", "chatBannedUntil": "2030-01-01T00:00:00Z"})")));
    EXPECT_EQ(until.chatBannedUntil, QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_FALSE(until.user->online) << "online defaults to false";
}

TEST(GroupModelTest, MemberCopyReplacesRoleAndBanAndClearsTheUntilTime)
{
    GroupMember member = groupMemberFromEntry(groupMemberDtoFromJson(objectOf(R"({"userId": "u1", "role": "MEMBER",
        "joinedAt": "2024-01-02T00:00:00Z", "historyVisibleFrom": "2024-01-01T00:00:00Z",
        "chatBanned": true, "chatBannedUntil": "2030-01-01T00:00:00Z"})")));
    // An empty optional in the changes means "not given", so it cannot ask for a value to be
    // removed. Lifting a ban therefore takes two steps: chatBanned set to false, and the separate
    // clear flag for the end time, which would otherwise be kept at 2030.
    GroupMember::Changes changes;
    changes.role = GroupRole::Admin;
    changes.chatBanned = false;
    changes.clearChatBannedUntil = true;
    const GroupMember copy = member.copyWith(changes);
    EXPECT_EQ(copy.role, GroupRole::Admin);
    EXPECT_EQ(copy.chatBanned, false);
    EXPECT_FALSE(copy.chatBannedUntil.has_value());
    EXPECT_EQ(copy.user, member.user);
    EXPECT_EQ(copy.joinedAt, member.joinedAt);
    EXPECT_EQ(copy.historyVisibleFrom, member.historyVisibleFrom);
    // Guards the copying of fields: one that copyWith forgot would come back as its default and
    // differ from the original, provided the comparison covers it.
    EXPECT_EQ(member.copyWith({}), member) << "nothing given: the same member";
}

TEST(GroupModelTest, TheSettingsUpdateSendsTenKeysInOrderWithJoinApprovalTrue)
{
    GroupSettings settings = GroupSettings::detailDefaults();
    // Both of these are set against the body on purpose. joinApproval false must still go out as
    // true, and inviteLinksAllowed true must not appear in the body at all.
    settings.joinApproval = false;
    settings.inviteLinksAllowed = true;
    settings.addMembers = GroupPermission::Admins;
    settings.joinByLink = true;
    const OrderedJsonObject body = GroupSettingsUpdate::fromSettings(settings).toJson();
    // The order is part of the check, which is why the body is an OrderedJsonObject; QJsonObject
    // would sort its keys by name.
    const QStringList keys{"addMembersPermission", "sendMessagesPermission",
                           "editInfoPermission",   "historyVisibleToNewMembers",
                           "redPacketPermission",  "transferPermission",
                           "inviteLinkPermission", "autoCheckin",
                           "joinByLink",           "joinApproval"};
    EXPECT_EQ(body.keys(), keys);
    // Compares the exact bytes, compact and without spaces, so that value types count as well:
    // permissions are upper-case texts and switches are bare booleans. The changed addMembers
    // shows as "ADMINS" and joinByLink as true; the others come from the detail defaults.
    EXPECT_EQ(QString::fromUtf8(body.toJsonBytes()),
              QStringLiteral("{\"addMembersPermission\":\"ADMINS\",\"sendMessagesPermission\":\"EVERYONE\","
                             "\"editInfoPermission\":\"EVERYONE\",\"historyVisibleToNewMembers\":true,"
                             "\"redPacketPermission\":\"ADMINS\",\"transferPermission\":\"ADMINS\","
                             "\"inviteLinkPermission\":\"ADMINS\",\"autoCheckin\":true,\"joinByLink\":true,"
                             "\"joinApproval\":true}"));
}

}  // namespace
}  // namespace quillo
