/*
 * Reads typed point amounts, caps packet counts and multiplies without overflow, and turns a
 * finished request into its cost and its transport record.
 */
#include "lib/wallet/send_red_packet_rules.h"

#include <algorithm>
#include <limits>

namespace quillo {

std::optional<qint64> parsePointsAmount(const QString& text)
{
    QString digits = text;
    // Commas go wherever they stand, so "1,000" and "10,00" both read as 1000; an inner space
    // still fails the digit check.
    digits.remove(QLatin1Char(','));
    digits = digits.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    // Only ASCII digits: QChar::isDigit would take other scripts' digits too.
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

qint64 maxRedPacketCount(std::optional<qint64> memberCount)
{
    constexpr qint64 kMostPackets = 100;
    if (!memberCount || *memberCount < 1)
        return kMostPackets;
    // 5 members allow 4 packets, 1 member is raised from 0 to 1, and 500 members are held at 100.
    return std::clamp<qint64>(*memberCount - 1, 1, kMostPackets);
}

qint64 timesSaturated(qint64 a, qint64 b)
{
    constexpr qint64 kMost = std::numeric_limits<qint64>::max();
    if (a <= 0 || b <= 0)
        return 0;
    // Dividing first tests for overflow without causing it, since b is above 0 here.
    if (a > kMost / b)
        return kMost;
    return a * b;
}

qint64 CreateRedPacketRequest::cost() const
{
    if (totalAmount)
        return *totalAmount;
    return timesSaturated(count, amountEach.value_or(0));
}

RedPacketFields CreateRedPacketRequest::fields() const
{
    RedPacketFields fields;
    fields.conversationId = conversationId;
    fields.type = type;
    fields.count = count;
    fields.totalAmount = totalAmount;
    fields.amountEach = amountEach;
    fields.minAmount = minAmount;
    fields.maxAmount = maxAmount;
    fields.greeting = greeting;
    return fields;
}

}  // namespace quillo
