/*
 * Translates group roles and permissions between wire text and enums, and builds changed copies of
 * settings and members. Parsing never fails: unknown text falls to the least special value, Member
 * or Everyone. The lower-case names derive from the wire names and the log texts from those names,
 * so a wire spelling changed here reaches all three forms, while the parsers compare against their
 * own literals and must be changed alongside.
 */
#include "lib/models/group_types.h"

namespace quillo {

GroupRole parseGroupRole(const std::optional<QString>& text)
{
    if (!text)
        return GroupRole::Member;
    const QString wire = text->toUpper();
    if (wire == QLatin1String("OWNER"))
        return GroupRole::Owner;
    if (wire == QLatin1String("ADMIN"))
        return GroupRole::Admin;
    return GroupRole::Member;
}

QString groupRoleWireName(GroupRole role)
{
    switch (role) {
    case GroupRole::Owner: return QStringLiteral("OWNER");
    case GroupRole::Admin: return QStringLiteral("ADMIN");
    // Member leaves the switch so that the final return serves it and also any value outside the
    // enum.
    case GroupRole::Member: break;
    }
    return QStringLiteral("MEMBER");
}

QString groupRoleName(GroupRole role)
{
    return groupRoleWireName(role).toLower();
}

QString groupRoleText(GroupRole role)
{
    return QStringLiteral("GroupRole.") + groupRoleName(role);
}

GroupPermission parseGroupPermission(const std::optional<QString>& text)
{
    // The presence test must come first, since `text->` on an empty optional is undefined.
    return text && text->toUpper() == QLatin1String("ADMINS") ? GroupPermission::Admins : GroupPermission::Everyone;
}

QString groupPermissionWireName(GroupPermission permission)
{
    return permission == GroupPermission::Admins ? QStringLiteral("ADMINS") : QStringLiteral("EVERYONE");
}

QString groupPermissionName(GroupPermission permission)
{
    return groupPermissionWireName(permission).toLower();
}

QString groupPermissionText(GroupPermission permission)
{
    return QStringLiteral("GroupPermission.") + groupPermissionName(permission);
}

GroupSettings GroupSettings::detailDefaults()
{
    GroupSettings settings;
    // Only this field differs from the member defaults, where editInfo is Admins.
    settings.editInfo = GroupPermission::Everyone;
    return settings;
}

GroupSettings GroupSettings::copyWith(const Changes& c) const
{
    GroupSettings s = *this;
    // An empty optional falls back to the value just copied from this object, so a default Changes
    // returns an equal copy.
    s.addMembers = c.addMembers.value_or(s.addMembers);
    s.sendMessages = c.sendMessages.value_or(s.sendMessages);
    s.editInfo = c.editInfo.value_or(s.editInfo);
    s.historyVisibleToNewMembers = c.historyVisibleToNewMembers.value_or(s.historyVisibleToNewMembers);
    s.redPackets = c.redPackets.value_or(s.redPackets);
    s.pointsGifts = c.pointsGifts.value_or(s.pointsGifts);
    s.inviteLinks = c.inviteLinks.value_or(s.inviteLinks);
    s.autoCheckin = c.autoCheckin.value_or(s.autoCheckin);
    s.joinByLink = c.joinByLink.value_or(s.joinByLink);
    return s;
}

GroupMember GroupMember::copyWith(const Changes& c) const
{
    GroupMember m = *this;
    if (c.role)
        m.role = *c.role;
    // The optional is assigned whole, but only when set: a known ban flag can become true or false
    // here, never unknown again.
    if (c.chatBanned)
        m.chatBanned = c.chatBanned;
    if (c.clearChatBannedUntil)
        m.chatBannedUntil.reset();
    return m;
}

}  // namespace quillo
