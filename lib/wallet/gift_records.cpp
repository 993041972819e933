/*
 * Builds the values that pass between the steps of a point gift: targets, the member picker's rows
 * and the request that is submitted. A target carries its group context or conversation along, and
 * giftPointsRequestFor later reads from it where the gift belongs and how many pages to close. The
 * functions keep no state of their own.
 */
#include "lib/wallet/gift_records.h"

#include "lib/app/ui_hooks.h"

#include <QVariant>

namespace quillo {

GiftTarget giftTargetOfRecent(const RecentGiftRecipient& recipient)
{
    GiftTarget target;
    target.userId = recipient.id;
    target.displayName = recipient.displayName;
    target.avatarUrl = recipient.avatarUrl;
    return target;
}

QCoro::Task<void> openGiftAmount(GiftTarget target)
{
    const QString location = QStringLiteral("/wallet/transfer/amount");
    const QVariant extra = QVariant::fromValue(target);
    auto pushing = pushRoute(location, extra);
    co_await std::move(pushing);
}

QList<GiftMemberEntry> buildGiftMemberEntries(const GroupConversation& group, const QList<UserSummary>& users,
                                              qint64 memberCount, const std::optional<QHash<QString, GroupRole>>& roles)
{
    // Built once and copied into each row, so a target picked from any row carries the group by
    // itself.
    GiftGroupContext context;
    context.conversationId = group->id;
    context.groupName = group->name;
    context.memberCount = memberCount;
    QList<GiftMemberEntry> entries;
    entries.reserve(users.size());
    for (const UserSummary& user : users) {
        // Nobody gifts to themselves.
        if (group->myUserId && user->id == *group->myUserId)
            continue;
        GiftMemberEntry entry;
        entry.target.userId = user->id;
        entry.target.displayName = userDisplayName(user);
        // An empty address leaves the target's avatar unset.
        if (!user->avatarUrl.isEmpty())
            entry.target.avatarUrl = user->avatarUrl;
        entry.target.group = context;
        GroupRole role = group.roleOf(user->id);
        // A map that lacks this member leaves the role from the record in place.
        if (roles) {
            const auto known = roles->constFind(user->id);
            if (known != roles->constEnd())
                role = *known;
        }
        entry.isAdmin = role != GroupRole::Member;
        entries.append(entry);
    }
    return entries;
}

QString transferIssueName(TransferIssue issue)
{
    switch (issue) {
    case TransferIssue::insufficient: return QStringLiteral("TransferIssue.insufficient");
    }
    // Reached only by a value outside the enum; the switch has no default.
    return QString();
}

GiftPointsRequest giftPointsRequestFor(const GiftTarget& target, qint64 amount, const QString& note)
{
    GiftPointsRequest request;
    // The group is tested first, here and for the conversation below, so a target that has both
    // closes 2 pages and uses the group's conversation.
    if (target.group)
        request.pagesToClose = 2;
    else if (target.conversationId)
        request.pagesToClose = 1;
    request.toUserId = target.userId;
    request.recipientName = target.displayName;
    request.amount = amount;
    // Trimmed here too, for callers that pass raw text: a note of blanks only leaves the request
    // without one.
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty())
        request.note = trimmed;
    if (target.group)
        request.conversationId = target.group->conversationId;
    else
        request.conversationId = target.conversationId;
    return request;
}

}  // namespace quillo
