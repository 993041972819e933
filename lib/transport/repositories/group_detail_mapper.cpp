#include "lib/transport/repositories/group_detail_mapper.h"

#include "lib/models/text_helpers.h"
#include "lib/transport/api/media_urls.h"

namespace quillo {

namespace {

// The three permissions that read "ADMINS" as admins and anything else,
// none included, as everyone.
GroupPermission everyoneUnlessAdmins(const std::optional<QString>& wire)
{
    return wire && *wire == QLatin1String("ADMINS") ? GroupPermission::Admins : GroupPermission::Everyone;
}

// The permissions that read none as admins.
GroupPermission adminsUnlessStated(const std::optional<QString>& wire)
{
    return wire ? groupPermissionFromWire(*wire) : GroupPermission::Admins;
}

UserSummary memberUser(const ConversationMemberDto& member)
{
    UserSummary::Fields f;
    const std::optional<UserBriefDto>& user = member.user;
    f.id = member.userId ? *member.userId : (user && user->id ? *user->id : QString());
    if (user) {
        f.displayName =
            nonEmptyTrimmed(user->displayName).value_or(nonEmptyTrimmed(user->nickname).value_or(QString()));
        f.nickname = user->nickname;
        f.avatarUrl = acceptServerMediaUrl(user->avatarUrl).value_or(QString());
        f.bio = user->bio;
        f.deleted = user->deletedAt.has_value();
        f.isCustomerService = user->isCustomerService;
    }
    f.remark = member.remark;
    f.remarkKnown = member.remark.has_value();
    return UserSummary(std::move(f));
}

}  // namespace

GroupConversation groupDetailToConversation(const ConversationDetailDto& detail, const QString& ownUserId,
                                            const QString& apiBaseUrl)
{
    GroupConversation::Fields f;
    f.id = detail.id;

    QString ownerFromMembers;
    for (const ConversationMemberDto& member : detail.members) {
        const UserSummary user = memberUser(member);
        const GroupRole role = groupRoleFromWire(member.role.value_or(QString()));
        if (role == GroupRole::Owner && ownerFromMembers.isEmpty())
            ownerFromMembers = user->id;
        f.memberUsers.append(user);
        f.members.append(GroupMember{user, role});
    }
    QString owner = !ownerFromMembers.isEmpty() ? ownerFromMembers : detail.createdById.value_or(QString());
    const bool saysOwner = detail.myRole && detail.myRole->toUpper() == QLatin1String("OWNER");
    if (saysOwner && !ownUserId.isEmpty())
        owner = ownUserId;
    else if (detail.myRole && !ownUserId.isEmpty() && owner == ownUserId)
        owner.clear();
    f.ownerId = owner;

    f.name = nonEmptyTrimmed(detail.name) ? *detail.name : QStringLiteral("Group");
    f.description = detail.description.value_or(QString()).trimmed();
    f.avatarUrl = absoluteAvatarUrl(detail.avatarUrl, apiBaseUrl).value_or(QString());
    f.wallpaperId = detail.wallpaperId;
    f.wallpaperUrl = acceptServerMediaUrl(detail.wallpaperUrl);

    GroupSettings settings;
    settings.addMembers = everyoneUnlessAdmins(detail.addMembersPermission);
    settings.sendMessages = everyoneUnlessAdmins(detail.sendMessagesPermission);
    settings.editInfo = everyoneUnlessAdmins(detail.editInfoPermission);
    settings.redPackets = adminsUnlessStated(detail.redPacketPermission);
    settings.pointsGifts = adminsUnlessStated(detail.transferPermission);
    settings.inviteLinks = adminsUnlessStated(detail.inviteLinkPermission);
    settings.historyVisibleToNewMembers = detail.historyVisibleToNewMembers.value_or(true);
    settings.autoCheckin = detail.autoCheckin.value_or(true);
    settings.joinByLink = detail.joinByLink.value_or(false);
    settings.joinApproval = detail.joinApproval.value_or(true);
    settings.inviteLinksAllowed = detail.inviteLinksAllowed.value_or(false);
    f.settings = settings;

    if (!ownUserId.isEmpty())
        f.myUserId = ownUserId;
    if (detail.myRole)
        f.explicitMyRole = groupRoleFromWire(*detail.myRole);
    f.memberCount = detail.memberCount;
    f.onlineCount = detail.onlineCount;
    f.muted = detail.mutedUntil.has_value();
    f.activeCall = detail.activeCall;
    f.activeMeeting = detail.activeMeeting;
    f.lockedAt = detail.lockedAt;
    f.pendingJoinRequestCount = detail.pendingJoinRequestCount.value_or(0);
    if (detail.myAbilities) {
        const ConversationAbilitiesDto& a = *detail.myAbilities;
        f.myAbilities = GroupAbilities{a.shareInviteLink, a.sendLinks, a.manageJoining, a.viewCheckins};
    }
    f.features = detail.features;
    return GroupConversation(std::move(f));
}

}  // namespace quillo
