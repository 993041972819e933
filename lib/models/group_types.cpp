#include "lib/models/group_types.h"

namespace quillo {

GroupRole groupRoleFromWire(const QString& wire)
{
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
    case GroupRole::Member: break;
    }
    return QStringLiteral("MEMBER");
}

GroupPermission groupPermissionFromWire(const QString& wire)
{
    return wire == QLatin1String("ADMINS") ? GroupPermission::Admins : GroupPermission::Everyone;
}

QString groupPermissionWireName(GroupPermission permission)
{
    return permission == GroupPermission::Admins ? QStringLiteral("ADMINS") : QStringLiteral("EVERYONE");
}

}  // namespace quillo
