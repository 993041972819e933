#pragma once

#include "lib/transport/api/group_records.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <chrono>
#include <optional>

namespace quillo {

// A group's check-in day is the calendar date in the group's own time zone,
// never the device's.

// The zone of the time-zone database with that name; none when the name is
// blank after trimming or the database does not know it.
std::optional<QTimeZone> timeZoneLocation(const QString& name);
// The day ("yyyy-MM-dd") of `at` (now when none) in the named zone; none
// without a known zone.
std::optional<QString> checkInDayKey(const QString& zoneName, std::optional<QDateTime> at = std::nullopt);
// How long from `nowUtc` to the next midnight of the named zone, by the
// zone's own date arithmetic (a day of a clock change is 23 or 25 hours); a
// zero or negative span becomes one second. None without a known zone.
std::optional<std::chrono::milliseconds> checkInRolloverDelay(const QString& zoneName, const QDateTime& nowUtc);

// How one day of a check-in calendar is shown.
enum class CheckInDayState { today, checked, missed, none };
// "CheckInDayState." and the value's name.
QString checkInDayStateText(CheckInDayState state);
// Day keys compare as texts ("yyyy-MM-dd" sorts by date): today wins over a
// check-in; a day without a check-in is missed only on or after `since`
// and before today.
CheckInDayState checkInDayState(const GroupCheckInCalendar& calendar, const QString& dayKey);
// The Gregorian month length, 28 to 31.
int daysInMonth(int year, int month);
// The cells of the month ("yyyy-MM") in rows of seven from Sunday: an empty
// text for a blank cell, else the day's key; empty when the month is no
// year and month.
QStringList checkInMonthCells(const QString& month);
// The month `delta` months from `month` ("yyyy-MM"), the year carried; ""
// when the month is no year and month.
QString shiftedCheckInMonth(const QString& month, int delta);
// Paging forward stops at today's month.
bool isBeforeTodaysMonth(const GroupCheckInCalendar& calendar);

}  // namespace quillo
