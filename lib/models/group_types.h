#pragma once

#include "lib/models/user_summary.h"

#include <QString>

namespace quillo {

// Wire values "OWNER", "ADMIN", "MEMBER"; any other text reads as member.
enum class GroupRole { Owner, Admin, Member };
GroupRole groupRoleFromWire(const QString& wire);
QString groupRoleWireName(GroupRole role);

// Wire "ADMINS"; any other text reads as everyone.
enum class GroupPermission { Admins, Everyone };
GroupPermission groupPermissionFromWire(const QString& wire);
QString groupPermissionWireName(GroupPermission permission);

// Permissions and switches of a group. The defaults are those a group built
// from a list item gets, before its detail is known.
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

    bool operator==(const GroupMember&) const = default;
};

}  // namespace quillo
