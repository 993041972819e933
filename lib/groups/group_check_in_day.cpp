/*
 * Works out a group's calendar day from a zone name and an instant, measures the wait until that
 * day ends, and lays out and classifies the days of a month. Both time functions resolve the zone
 * through one lookup, so an unknown name gives none from either. Both month functions parse
 * through one helper and answer empty when it fails. No state is kept between calls.
 */
#include "lib/groups/group_check_in_day.h"

namespace quillo {

std::optional<QTimeZone> timeZoneLocation(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // An id the database lacks gives an invalid zone object, so validity has to be tested before
    // use.
    const QTimeZone zone(trimmed.toUtf8());
    if (!zone.isValid())
        return std::nullopt;
    return zone;
}

std::optional<QString> checkInDayKey(const QString& zoneName, std::optional<QDateTime> at)
{
    const std::optional<QTimeZone> zone = timeZoneLocation(zoneName);
    if (!zone)
        return std::nullopt;
    const QDateTime when = at ? at->toUTC() : QDateTime::currentDateTimeUtc();
    return when.toTimeZone(*zone).date().toString(QStringLiteral("yyyy-MM-dd"));
}

std::optional<std::chrono::milliseconds> checkInRolloverDelay(const QString& zoneName, const QDateTime& nowUtc)
{
    const std::optional<QTimeZone> zone = timeZoneLocation(zoneName);
    if (!zone)
        return std::nullopt;
    const QDateTime local = nowUtc.toTimeZone(*zone);
    // For 22:30 UTC on 5 March in a zone at UTC+8, local time is 06:30 on 6 March, so the target
    // is 00:00 on 7 March and the delay 17.5 hours.
    const QDateTime nextMidnight(local.date().addDays(1), QTime(0, 0), *zone);
    const qint64 delay = nowUtc.msecsTo(nextMidnight);
    if (delay <= 0)
        return std::chrono::milliseconds(1000);
    return std::chrono::milliseconds(delay);
}

QString checkInDayStateText(CheckInDayState state)
{
    switch (state) {
    case CheckInDayState::today: return QStringLiteral("CheckInDayState.today");
    case CheckInDayState::checked: return QStringLiteral("CheckInDayState.checked");
    case CheckInDayState::missed: return QStringLiteral("CheckInDayState.missed");
    case CheckInDayState::none: break;
    }
    return QStringLiteral("CheckInDayState.none");
}

CheckInDayState checkInDayState(const GroupCheckInCalendar& calendar, const QString& dayKey)
{
    if (dayKey == calendar.today)
        return CheckInDayState::today;
    if (calendar.days.contains(dayKey))
        return CheckInDayState::checked;
    // With since "2024-05-03" and today "2024-05-10", "2024-05-02" and "2024-05-11" give none,
    // "2024-05-04" gives missed.
    if (!calendar.since || dayKey < *calendar.since || dayKey >= calendar.today)
        return CheckInDayState::none;
    return CheckInDayState::missed;
}

int daysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 29 : 28;
    default: return 31;
    }
}

namespace {

// The added day lets Qt judge year and month: "2024-13" gives an invalid date.
QDate firstOfMonth(const QString& month)
{
    return QDate::fromString(month + QStringLiteral("-01"), QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

QStringList checkInMonthCells(const QString& month)
{
    const QDate first = firstOfMonth(month);
    if (!first.isValid())
        return {};
    QStringList cells;
    // Qt counts Monday as 1 and Sunday as 7, so the remainder makes Sunday 0. May 2024 starts on a
    // Wednesday: 3 blanks, 31 days and 1 closing blank make 35 cells.
    for (int blank = 0; blank < first.dayOfWeek() % 7; ++blank)
        cells.append(QString());
    const int days = daysInMonth(first.year(), first.month());
    for (int day = 1; day <= days; ++day)
        cells.append(month + QLatin1Char('-') + QStringLiteral("%1").arg(day, 2, 10, QLatin1Char('0')));
    while (cells.size() % 7 != 0)
        cells.append(QString());
    return cells;
}

QString shiftedCheckInMonth(const QString& month, int delta)
{
    const QDate first = firstOfMonth(month);
    if (!first.isValid())
        return {};
    // Starting from day 1, no month is too short for the date. "2024-01" shifted by -1 gives
    // "2023-12".
    const QDate shifted = first.addMonths(delta);
    return QString::number(shifted.year()) + QLatin1Char('-') +
           QStringLiteral("%1").arg(shifted.month(), 2, 10, QLatin1Char('0'));
}

bool isBeforeTodaysMonth(const GroupCheckInCalendar& calendar)
{
    // Today "2024-05-10" starts with "2024-05", so that month gives false and "2024-04" gives
    // true.
    return !calendar.today.startsWith(calendar.month);
}

}  // namespace quillo
