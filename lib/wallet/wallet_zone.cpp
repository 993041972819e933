/*
 * Converts instants to the wallet's zone through a fixed table and formats months as request keys.
 */
#include "lib/wallet/wallet_zone.h"

namespace quillo {

// Minutes east of UTC, the same all year; no daylight saving is applied.
const QMap<QString, int>& walletZoneOffsets()
{
    static const QMap<QString, int> offsets = {
        {QStringLiteral("Asia/Shanghai"), 480},
        {QStringLiteral("Asia/Hong_Kong"), 480},
        {QStringLiteral("Asia/Taipei"), 480},
        {QStringLiteral("Asia/Singapore"), 480},
        {QStringLiteral("Asia/Manila"), 480},
        {QStringLiteral("Asia/Ho_Chi_Minh"), 420},
        {QStringLiteral("Asia/Bangkok"), 420},
        {QStringLiteral("Asia/Jakarta"), 420},
        {QStringLiteral("Asia/Tokyo"), 540},
        {QStringLiteral("Asia/Seoul"), 540},
        {QStringLiteral("Asia/Kolkata"), 330},
        {QStringLiteral("Asia/Dubai"), 240},
        {QStringLiteral("UTC"), 0},
    };
    return offsets;
}

QDateTime toWalletZoneTime(const QDateTime& instant, const QString& zoneName)
{
    const auto found = walletZoneOffsets().constFind(zoneName);
    // A name outside the table falls back to the device's local time.
    if (found == walletZoneOffsets().constEnd())
        return instant.toLocalTime();
    // Qt expects seconds: 330 minutes become 19800, which is +05:30.
    return instant.toOffsetFromUtc(*found * 60);
}

QString walletMonthKey(const QDate& month)
{
    // Pads the month to two digits, so March 2024 gives "2024-03".
    return QStringLiteral("%1-%2").arg(month.year()).arg(month.month(), 2, 10, QLatin1Char('0'));
}

}  // namespace quillo
