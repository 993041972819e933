#pragma once

#include "lib/models/chat_session_records.h"
#include "lib/transport/api/wallet_records.h"

#include <QString>

#include <optional>

namespace quillo {

// A points amount as its input shows it ("1,000"): the separators go, the
// rest is trimmed and must be decimal digits only, greater than 0 and small
// enough for an integer; anything else is none.
std::optional<qint64> parsePointsAmount(const QString& text);

// The most packets a group's red packet may have: one less than its members
// (the sender cannot claim their own), at least 1 and at most 100; an
// unknown count, or one below 1, gives 100.
qint64 maxRedPacketCount(std::optional<qint64> memberCount);

// What is wrong with a lucky draw's range, first match wins in this order.
enum class RangeProblem {
    minAboveMax,
    maxTooLow,   // even every packet at the max cannot reach the total
    minTooHigh,  // every packet at the min already exceeds the total
};

// The first problem of the form's entry.
struct RedPacketIssue {
    enum Kind {
        insufficient,  // the cost exceeds the balance
        tooSmall,      // a lucky total smaller than the number of packets
        badRange,
    };
    Kind kind = insufficient;
    std::optional<RangeProblem> range;  // badRange only

    static RedPacketIssue ofKind(Kind kind) { return {kind, std::nullopt}; }
    static RedPacketIssue ofRange(RangeProblem problem) { return {badRange, problem}; }
    bool operator==(const RedPacketIssue&) const = default;
};

// What the form hands to the wallet store: the total only in a lucky draw,
// the amount each only in an equal split, the range only in a lucky draw,
// the greeting only when not empty.
struct CreateRedPacketRequest {
    static inline const QString kLucky = QStringLiteral("LUCKY");
    static inline const QString kEqual = QStringLiteral("EQUAL");

    QString conversationId;
    QString type;
    qint64 count = 0;
    std::optional<qint64> totalAmount;
    std::optional<qint64> amountEach;
    std::optional<qint64> minAmount;
    std::optional<qint64> maxAmount;
    std::optional<QString> greeting;
    QString cover = QStringLiteral("classic_red");

    // The points the sender gives: the total, else count times the amount
    // each (0 without one).
    qint64 cost() const;
    // The transport's record of the same request (its body always carries
    // the classic cover).
    RedPacketFields fields() const;
    bool operator==(const CreateRedPacketRequest&) const = default;
};

// a × b, held at the largest integer instead of overflowing (both ≥ 0).
qint64 timesSaturated(qint64 a, qint64 b);

}  // namespace quillo
