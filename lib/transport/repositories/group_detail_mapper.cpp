/*
 * Turns the server's group detail and member records into GroupConversation and GroupMember
 * models. For a detail, each member entry is mapped first, then the owner is worked out from the
 * mapped members, and the settings and remaining fields are filled in before everything moves into
 * the finished group. Nothing is kept between calls. The overloads without a base URL take the
 * current one and pass it on, so a single call resolves its media addresses against one base.
 */
#include "lib/transport/repositories/group_detail_mapper.h"

#include "lib/models/text_helpers.h"
#include "lib/transport/api/media_urls.h"

namespace quillo {

namespace {

// The later permissions: absent or null reads as admins, a stated text is
// parsed (an unknown one reads as everyone).
GroupPermission adminsUnlessStated(const std::optional<QString>& wire)
{
    // The test is on presence alone, so an empty but stated text still goes to the parser and does
    // not read as admins.
    return wire ? parseGroupPermission(wire) : GroupPermission::Admins;
}

// Starts from the detail defaults and then overwrites fields one by one. The two permission groups
// differ on a missing key: without addMembersPermission anyone may add members, without
// redPacketPermission only admins may send red packets.
GroupSettings detailSettings(const ConversationDetailDto& detail)
{
    // The first three permissions read an absent key as everyone.
    GroupSettings settings = GroupSettings::detailDefaults();
    settings.addMembers = parseGroupPermission(detail.addMembersPermission);
    settings.sendMessages = parseGroupPermission(detail.sendMessagesPermission);
    settings.editInfo = parseGroupPermission(detail.editInfoPermission);
    settings.historyVisibleToNewMembers = detail.historyVisibleToNewMembers.value_or(true);
    settings.redPackets = adminsUnlessStated(detail.redPacketPermission);
    settings.pointsGifts = adminsUnlessStated(detail.transferPermission);
    settings.inviteLinks = adminsUnlessStated(detail.inviteLinkPermission);
    settings.autoCheckin = detail.autoCheckin.value_or(true);
    settings.joinByLink = detail.joinByLink.value_or(false);
    settings.joinApproval = detail.joinApproval.value_or(true);
    settings.inviteLinksAllowed = detail.inviteLinksAllowed.value_or(false);
    return settings;
}

// The owner: the first owner among the members, else the creator; then the
// detail's own word on my role wins over a stale member entry.
QString ownerOf(const ConversationDetailDto& detail, const QList<GroupMember>& members,
                const std::optional<QString>& myUserId)
{
    // Kept optional to tell "no member is owner" from an owner entry with an empty id; the creator
    // is used only in the first case.
    std::optional<QString> owner;
    for (const GroupMember& member : members) {
        if (member.role == GroupRole::Owner) {
            owner = member.user->id;
            break;
        }
    }
    QString id = owner ? *owner : detail.createdById.value_or(QString());
    if (myUserId && detail.myRole) {
        if (detail.myRole->toUpper() == QLatin1String("OWNER"))
            id = *myUserId;
        else if (id == *myUserId)
            id.clear();
    }
    return id;
}

}  // namespace

GroupMember groupMemberFromJson(const ConversationMemberDto& entry, const QString& apiBaseUrl)
{
    UserSummary::Fields f;
    const std::optional<UserBriefDto>& user = entry.user;
    // A stated entry.userId wins even over a differing id on the nested user. With neither, the id
    // is empty.
    f.id = entry.userId ? *entry.userId : (user && user->id ? *user->id : QString());
    // Stays in place when the entry has no user, or when both names are missing or blank.
    f.displayName = QStringLiteral("Unknown");
    if (user) {
        if (auto name = nonEmptyTrimmed(user->displayName))
            f.displayName = *name;
        else if (auto nickname = nonEmptyTrimmed(user->nickname))
            f.displayName = *nickname;
        f.nickname = user->nickname;
        f.avatarUrl = absoluteAvatarUrl(user->avatarUrl, apiBaseUrl).value_or(QString());
        f.bio = user->bio;
        // Only the presence of the deletion time matters; its value is not read.
        f.deleted = user->deletedAt.has_value();
        f.isCustomerService = user->isCustomerService;
    }
    f.remark = entry.remark;
    f.remarkKnown = entry.remark.has_value();
    GroupMember member;
    // The fields are moved out here, so f must not be read after this line.
    member.user = UserSummary(std::move(f));
    member.role = parseGroupRole(entry.role);
    member.joinedAt = entry.joinedAt;
    member.historyVisibleFrom = entry.historyVisibleFrom;
    return member;
}

GroupMember groupMemberFromJson(const ConversationMemberDto& entry)
{
    return groupMemberFromJson(entry, currentApiBaseUrl());
}

GroupMember groupMemberFromEntry(const GroupMemberDto& entry)
{
    UserSummary::Fields f;
    const std::optional<UserBriefDto>& user = entry.user;
    // Unlike the detail mapping, the fallback is the entry's own id, not the nested user's.
    f.id = entry.userId ? *entry.userId : entry.id.value_or(QString());
    // Depends on f.id being set just above. For id "u7" with a blank display name and nickname
    // "Bo" the name becomes "Bo"; with neither it stays "u7".
    f.displayName = f.id;
    if (user) {
        if (auto name = nonEmptyTrimmed(user->displayName))
            f.displayName = *name;
        else if (auto nickname = nonEmptyTrimmed(user->nickname))
            f.displayName = *nickname;
        f.nickname = user->nickname;
        f.avatarUrl = user->avatarUrl.value_or(QString());
        f.deleted = user->deletedAt.has_value();
        f.isCustomerService = user->isCustomerService;
    }
    f.remark = entry.remark;
    f.remarkKnown = entry.remark.has_value();
    f.online = entry.online;
    GroupMember member;
    member.user = UserSummary(std::move(f));
    member.role = parseGroupRole(entry.role);
    member.historyVisibleFrom = entry.historyVisibleFrom;
    member.joinedAt = entry.joinedAt;
    member.chatBannedUntil = entry.chatBannedUntil;
    member.chatBanned = entry.chatBanned;
    return member;
}

GroupConversation groupDetailToConversation(const ConversationDetailDto& detail, const std::optional<QString>& myUserId,
                                            const QString& apiBaseUrl)
{
    GroupConversation::Fields f;
    f.id = detail.id;
    // An empty id is folded into none, so ownerOf never hands the ownership to an empty id.
    const std::optional<QString> me = myUserId && !myUserId->isEmpty() ? myUserId : std::nullopt;

    // Both lists grow together, so memberUsers and members hold the same people in the same order.
    for (const ConversationMemberDto& entry : detail.members) {
        const GroupMember member = groupMemberFromJson(entry, apiBaseUrl);
        f.memberUsers.append(member.user);
        f.members.append(member);
    }
    // Must follow the loop, since ownerOf searches the mapped members.
    f.ownerId = ownerOf(detail, f.members, me);

    f.name = nonEmptyTrimmed(detail.name).value_or(QStringLiteral("Group"));
    f.description = detail.description.value_or(QString()).trimmed();
    f.avatarUrl = absoluteAvatarUrl(detail.avatarUrl, apiBaseUrl).value_or(QString());
    f.wallpaperId = detail.wallpaperId;
    f.wallpaperUrl = acceptServerMediaUrl(detail.wallpaperUrl);
    f.settings = detailSettings(detail);

    f.myUserId = me;
    // Left unset when the detail is silent, which keeps an unstated role apart from a parsed one.
    if (detail.myRole)
        f.explicitMyRole = parseGroupRole(detail.myRole);
    f.memberCount = detail.memberCount;
    f.onlineCount = detail.onlineCount;
    // A stated mute time counts as muted; it is not compared with the clock.
    f.muted = detail.mutedUntil.has_value();
    f.activeCall = detail.activeCall;
    if (detail.activeMeeting)
        f.activeMeeting = parseMeeting(*detail.activeMeeting);
    f.lockedAt = detail.lockedAt;
    f.pendingJoinRequestCount = detail.pendingJoinRequestCount.value_or(0);
    if (detail.myAbilities) {
        const ConversationAbilitiesDto& a = *detail.myAbilities;
        // The values are passed by position, so their order must stay in step with GroupAbilities.
        f.myAbilities = GroupAbilities{a.shareInviteLink, a.sendLinks, a.manageJoining, a.viewCheckins};
    }
    f.features = detail.features;
    return GroupConversation(std::move(f));
}

GroupConversation groupDetailToConversation(const ConversationDetailDto& detail, const std::optional<QString>& myUserId)
{
    return groupDetailToConversation(detail, myUserId, currentApiBaseUrl());
}

}  // namespace quillo
