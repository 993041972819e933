/*
 * Holds a group as shared read-only data and answers what a user may do in it. Changes go through
 * copyWith, which leaves the source object untouched. A fresher detail is merged by turning it
 * into Changes with groupDetailChanges and applying those to the held copy. Sending rights build
 * on the role, which comes from the server's statement, the member list or the owner id.
 */
#include "lib/models/group_conversation.h"

namespace quillo {

namespace {

template <typename T> void apply(T& field, const std::optional<T>& change)
{
    if (change)
        field = *change;
}

// Needed for fields that are themselves optional, which the overload above cannot match. An empty
// change means "keep", so this can never empty a field; the clear flags do that.
template <typename T> void apply(std::optional<T>& field, const std::optional<T>& change)
{
    if (change)
        field = *change;
}

}  // namespace

GroupConversation::GroupConversation()
{
    static const QExplicitlySharedDataPointer<const Data> empty(new Data);
    d_ = empty;
}

GroupConversation::GroupConversation(Fields fields)
{
    auto* data = new Data;
    data->fields = std::move(fields);
    d_ = QExplicitlySharedDataPointer<const Data>(data);
}

GroupConversation GroupConversation::copyWith(const Changes& c) const
{
    Fields f = d_->fields;
    apply(f.name, c.name);
    apply(f.description, c.description);
    apply(f.avatarUrl, c.avatarUrl);
    apply(f.wallpaperId, c.wallpaperId);
    apply(f.wallpaperUrl, c.wallpaperUrl);
    apply(f.memberUsers, c.memberUsers);
    apply(f.members, c.members);
    apply(f.settings, c.settings);
    apply(f.lastMessages, c.lastMessages);
    apply(f.ownerId, c.ownerId);
    apply(f.myUserId, c.myUserId);
    apply(f.explicitMyRole, c.explicitMyRole);
    apply(f.memberCount, c.memberCount);
    apply(f.pinned, c.pinned);
    apply(f.pinnedAt, c.pinnedAt);
    apply(f.unreadCount, c.unreadCount);
    apply(f.mentionedMe, c.mentionedMe);
    apply(f.muted, c.muted);
    apply(f.onlineCount, c.onlineCount);
    apply(f.activeCall, c.activeCall);
    apply(f.activeMeeting, c.activeMeeting);
    apply(f.lockedAt, c.lockedAt);
    apply(f.myAbilities, c.myAbilities);
    apply(f.features, c.features);
    // The clear flags must come after the overrides to win: a Changes with both lockedAt and
    // clearLockedAt gives an unlocked group.
    if (c.clearLockedAt)
        f.lockedAt.reset();
    if (c.clearPinnedAt)
        f.pinnedAt.reset();
    if (c.clearWallpaper) {
        f.wallpaperId.reset();
        f.wallpaperUrl.reset();
    }
    if (c.clearActiveCall)
        f.activeCall.reset();
    if (c.clearActiveMeeting)
        f.activeMeeting.reset();
    return GroupConversation(std::move(f));
}

GroupRole GroupConversation::roleOf(const QString& userId) const
{
    // The member list outranks ownerId: a user listed as Admin is reported as Admin even when
    // ownerId names them.
    for (const GroupMember& member : d_->fields.members) {
        if (member.user->id == userId)
            return member.role;
    }
    return userId == d_->fields.ownerId ? GroupRole::Owner : GroupRole::Member;
}

GroupRole GroupConversation::myRole() const
{
    if (d_->fields.explicitMyRole)
        return *d_->fields.explicitMyRole;
    if (!d_->fields.myUserId)
        return GroupRole::Member;
    return roleOf(*d_->fields.myUserId);
}

bool GroupConversation::isOwnerOrAdmin() const
{
    const GroupRole role = myRole();
    return role == GroupRole::Owner || role == GroupRole::Admin;
}

bool groupPermissionAllows(const GroupConversation& group, GroupPermission permission)
{
    return group.isOwnerOrAdmin() || permission == GroupPermission::Everyone;
}

bool groupCanSendMessages(const GroupConversation& group)
{
    // Tested before any role, so the lock stops owners and admins too.
    if (group->lockedAt)
        return false;
    return groupPermissionAllows(group, group->settings.sendMessages);
}

GroupConversation::Changes groupDetailChanges(const GroupConversation& detail)
{
    GroupConversation::Changes changes;
    // These are taken even when empty: an empty description in the detail empties the copy's.
    changes.name = detail->name;
    changes.description = detail->description;
    changes.avatarUrl = detail->avatarUrl;
    changes.memberUsers = detail->memberUsers;
    changes.members = detail->members;
    changes.settings = detail->settings;
    changes.ownerId = detail->ownerId;
    // An optional left unset in Changes makes copyWith keep the held value.
    if (detail->myUserId)
        changes.myUserId = detail->myUserId;
    if (detail->explicitMyRole)
        changes.explicitMyRole = detail->explicitMyRole;
    if (detail->memberCount)
        changes.memberCount = detail->memberCount;
    if (detail->onlineCount)
        changes.onlineCount = detail->onlineCount;
    if (detail->myAbilities)
        changes.myAbilities = detail->myAbilities;
    changes.features = detail->features;
    // A detail without a lock means the group is unlocked. Leaving lockedAt unset would keep the
    // copy's old lock, and groupCanSendMessages would go on refusing, hence the explicit clear.
    if (detail->lockedAt)
        changes.lockedAt = detail->lockedAt;
    else
        changes.clearLockedAt = true;
    return changes;
}

}  // namespace quillo
