#pragma once

#include <QDateTime>
#include <QString>

namespace quillo {

// Calendar days from the date of `time` to the date of `now`, both in local
// time; the time of day plays no part. Negative for a later day.
qint64 calendarDaysBetween(const QDateTime& now, const QDateTime& time);

// The day of `time` as the floating date chip shows it: `today` and
// `yesterday` for those days; else the month and day in the locale's form
// in the current year; else 2023年03月05日 under Chinese and the locale's
// year, month and day form otherwise. A day after today (clock skew) is a
// date too.
QString formatDayLabel(const QDateTime& time, const QString& localeTag, const QDateTime& now, const QString& today,
                       const QString& yesterday);

}  // namespace quillo
