#pragma once

#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillo {

// A member's role. Wire texts "OWNER", "ADMIN", "MEMBER".
enum class GroupRole { Owner, Admin, Member };
// The text upper-cased first; "OWNER" and "ADMIN" give those roles, any other
// text and none give member.
GroupRole parseGroupRole(const std::optional<QString>& text);
QString groupRoleWireName(GroupRole role);
// "owner", "admin", "member".
QString groupRoleName(GroupRole role);
// As logs print a role: "GroupRole." + its name.
QString groupRoleText(GroupRole role);

// Who may use a group feature. Wire texts "ADMINS", "EVERYONE".
enum class GroupPermission { Admins, Everyone };
// The text upper-cased first; "ADMINS" gives admins, any other text and none
// give everyone.
GroupPermission parseGroupPermission(const std::optional<QString>& text);
QString groupPermissionWireName(GroupPermission permission);
// "admins", "everyone".
QString groupPermissionName(GroupPermission permission);
// As logs print a permission: "GroupPermission." + its name.
QString groupPermissionText(GroupPermission permission);

// Permissions and switches of a group. Their JSON keys, in this order:
// addMembersPermission, sendMessagesPermission, editInfoPermission,
// historyVisibleToNewMembers, redPacketPermission, transferPermission
// (`pointsGifts`), inviteLinkPermission (`inviteLinks`), autoCheckin,
// joinByLink, joinApproval, inviteLinksAllowed. The member defaults are the
// fixed value of a group known only from the conversation list.
struct GroupSettings {
    GroupPermission addMembers = GroupPermission::Everyone;
    GroupPermission sendMessages = GroupPermission::Everyone;
    GroupPermission editInfo = GroupPermission::Admins;
    bool historyVisibleToNewMembers = true;
    GroupPermission redPackets = GroupPermission::Admins;
    GroupPermission pointsGifts = GroupPermission::Admins;
    GroupPermission inviteLinks = GroupPermission::Admins;
    bool autoCheckin = true;
    bool joinByLink = false;
    bool joinApproval = true;
    bool inviteLinksAllowed = false;

    // What a group's detail gives for the keys it lacks: as the list row's
    // value, except that everyone may edit the group's info.
    static GroupSettings detailDefaults();
    // The fixed value of a group known only from the conversation list.
    static GroupSettings listRowDefaults() { return GroupSettings{}; }

    // The nine settings a user edits; none keeps the current value.
    struct Changes {
        std::optional<GroupPermission> addMembers{};
        std::optional<GroupPermission> sendMessages{};
        std::optional<GroupPermission> editInfo{};
        std::optional<bool> historyVisibleToNewMembers{};
        std::optional<GroupPermission> redPackets{};
        std::optional<GroupPermission> pointsGifts{};
        std::optional<GroupPermission> inviteLinks{};
        std::optional<bool> autoCheckin{};
        std::optional<bool> joinByLink{};
    };
    // joinApproval and inviteLinksAllowed are the server's and always carried over.
    GroupSettings copyWith(const Changes& changes) const;

    bool operator==(const GroupSettings&) const = default;
};

// What the signed-in user may do in a group.
struct GroupAbilities {
    bool shareInviteLink = false;
    bool sendLinks = false;
    bool manageJoining = false;
    bool viewCheckins = false;

    bool operator==(const GroupAbilities&) const = default;
};

struct GroupMember {
    UserSummary user;
    GroupRole role = GroupRole::Member;
    // Messages before it are hidden from this member.
    std::optional<QDateTime> historyVisibleFrom{};
    std::optional<QDateTime> joinedAt{};
    std::optional<QDateTime> chatBannedUntil{};
    // None when the server did not say, which is not the same as false.
    std::optional<bool> chatBanned{};

    // The user and the two other times are always kept.
    struct Changes {
        std::optional<GroupRole> role{};
        std::optional<bool> chatBanned{};
        bool clearChatBannedUntil = false;
    };
    GroupMember copyWith(const Changes& changes) const;

    bool operator==(const GroupMember&) const = default;
};

}  // namespace quillo
