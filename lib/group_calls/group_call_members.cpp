/*
 * Turns the pages of group members that the server sends into what a picker of call members needs:
 * the people to list, the invitations still open and whether to load more. Members and invitations
 * take their user id from the same function, so one can be matched to the other. Apart from the
 * process's clock the functions share no state, and each page is worked out from its arguments
 * alone.
 */
#include "lib/group_calls/group_call_members.h"

#include "lib/base/clock.h"
#include "lib/models/user_summary.h"

#include <QJsonValue>

namespace quillo {
namespace {

// Blank text counts as missing, so a display name of spaces gives way to the nickname.
std::optional<QString> trimmedText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

GroupRole roleOf(const std::optional<QString>& role)
{
    const QString lower = role.value_or(QString()).toLower();
    if (lower == QLatin1String("owner"))
        return GroupRole::Owner;
    if (lower == QLatin1String("admin"))
        return GroupRole::Admin;
    return GroupRole::Member;
}

}  // namespace

QString groupCallEntryUserId(const GroupMemberDto& entry)
{
    // A userId that is present but empty is returned as it is; only a missing one falls back to
    // id.
    if (entry.userId)
        return *entry.userId;
    return entry.id.value_or(QString());
}

GroupMember groupCallMemberFromEntry(const GroupMemberDto& entry)
{
    UserSummary::Fields f;
    f.id = groupCallEntryUserId(entry);
    const std::optional<UserBriefDto>& user = entry.user;
    const bool deleted = user && user->deletedAt.has_value();
    QString name = f.id;
    if (user) {
        if (const auto displayName = trimmedText(user->displayName))
            name = *displayName;
        else if (const auto nickname = trimmedText(user->nickname))
            name = *nickname;
    }
    f.deleted = deleted;
    // For a deleted account the fields below keep their defaults; only the id and the mark are
    // set.
    if (!deleted) {
        f.displayName = name;
        f.remark = entry.remark;
        f.remarkKnown = entry.remark.has_value();
        f.nickname = user ? user->nickname : std::nullopt;
        f.avatarUrl = user ? user->avatarUrl.value_or(QString()) : QString();
        f.online = entry.online;
        if (entry.remark)
            f.relationship = QStringLiteral("FRIEND");
    }
    GroupMember member;
    member.user = UserSummary(std::move(f));
    member.role = roleOf(entry.role);
    member.joinedAt = entry.joinedAt;
    return member;
}

bool isInvitedToGroupCall(const GroupMemberDto& entry)
{
    return entry.call && entry.call->value(QStringLiteral("status")).toString().toUpper() == QLatin1String("INVITED");
}

QHash<QString, QDateTime> groupCallInvitationsOf(const GroupMembersPage& page, const QDateTime& now)
{
    QHash<QString, QDateTime> invitations;
    for (const GroupMemberDto& entry : page.items) {
        const QString userId = groupCallEntryUserId(entry);
        // The invitation test also proves that entry.call is there, which the lines below
        // dereference.
        if (userId.isEmpty() || !isInvitedToGroupCall(entry))
            continue;
        QDateTime at =
            QDateTime::fromString(entry.call->value(QStringLiteral("invitedAt")).toString(), Qt::ISODateWithMs);
        // A missing or unreadable time counts as now, so the invitation has age 0 and is kept.
        if (!at.isValid())
            at = now;
        // Strictly younger: 44 999 ms is kept, 45 000 ms is dropped.
        if (at.msecsTo(now) < std::chrono::milliseconds(kGroupCallInvitationLifetime).count())
            invitations.insert(userId, at);
    }
    return invitations;
}

QList<GroupMember> groupCallMembersOf(const GroupMembersPage& page)
{
    QList<GroupMember> members;
    members.reserve(page.items.size());
    for (const GroupMemberDto& entry : page.items)
        members.append(groupCallMemberFromEntry(entry));
    return members;
}

bool hasNextGroupCallPage(const GroupMembersPage& page)
{
    return page.nextCursor && !page.nextCursor->isEmpty();
}

// An empty owner in the aliasing constructor gives a pointer that frees nothing.
std::shared_ptr<Clock> processGroupCallClock()
{
    // Never released: the process's clock outlives every picker.
    return std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &appClock());
}

}  // namespace quillo
