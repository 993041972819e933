#pragma once

#include "lib/models/chat_session_records.h"
#include "lib/models/group_conversation.h"
#include "lib/models/group_types.h"
#include "lib/models/user_summary.h"
#include "lib/transport/api/wallet_records.h"

#include <QHash>
#include <QList>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quillo {

// A recent gift recipient: no group, no conversation.
GiftTarget giftTargetOfRecent(const RecentGiftRecipient& recipient);

// Pushes the gift amount page ("/wallet/transfer/amount") for the target;
// completes when that page closes.
QCoro::Task<void> openGiftAmount(GiftTarget target);

// One row of the member picker: the member as a gift target, and whether the
// member's role is not plain member (the owner counts too).
struct GiftMemberEntry {
    GiftTarget target;
    bool isAdmin = false;
    bool operator==(const GiftMemberEntry&) const = default;
};

// The rows for `users` in their order, without the signed-in user (the
// record's own id): each with the group's context of `memberCount` members,
// its role from `roles` when that holds the id, else the record's roleOf.
QList<GiftMemberEntry> buildGiftMemberEntries(const GroupConversation& group, const QList<UserSummary>& users,
                                              qint64 memberCount,
                                              const std::optional<QHash<QString, GroupRole>>& roles = std::nullopt);

// The amount is larger than the balance.
enum class TransferIssue { insufficient };
// "TransferIssue." and the value's name.
QString transferIssueName(TransferIssue issue);

// What the gift form submits.
struct GiftPointsRequest {
    // Pages a successful send closes before the sent page: 0 from the
    // wallet, 1 from a direct chat (the amount page), 2 from a group (the
    // amount page and the member picker).
    int pagesToClose = 0;
    QString toUserId;
    QString recipientName;
    qint64 amount = 0;
    std::optional<QString> note;  // trimmed; none when empty
    // The group's conversation when in a group, else the target's (may be none).
    std::optional<QString> conversationId;
    bool operator==(const GiftPointsRequest&) const = default;
};
GiftPointsRequest giftPointsRequestFor(const GiftTarget& target, qint64 amount, const QString& note);

// One successful gift: what was asked and what the server answered.
struct GiftPointsResult {
    GiftPointsRequest request;
    TransferReceipt receipt;
    bool operator==(const GiftPointsResult&) const = default;
};

}  // namespace quillo
