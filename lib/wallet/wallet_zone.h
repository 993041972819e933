#pragma once

#include <QDate>
#include <QDateTime>
#include <QMap>
#include <QString>

namespace quillo {

// The zones a wallet may name, to their fixed offset from UTC in minutes.
// The lookup is by exact, case-sensitive name; there is no daylight saving.
const QMap<QString, int>& walletZoneOffsets();

// The wall-clock time of `instant` in the wallet's zone: a known zone gives a
// time at that zone's fixed offset, any other name (the empty one too) the
// device's local time. Callers read the date and time fields of the result.
QDateTime toWalletZoneTime(const QDateTime& instant, const QString& zoneName);

// The month key of the history requests: "2025-03" for March 2025.
QString walletMonthKey(const QDate& month);

}  // namespace quillo
