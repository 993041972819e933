#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace quillo {

// Reads an ISO-8601 date and time: an optional sign and a year of four to six
// digits, month and day with or without dashes; optionally "T" or a blank and
// hours, optionally minutes and seconds (colons optional) and a fraction after
// "." or ","; optionally a zone, "Z" or a signed offset, possibly after a
// blank. With a zone the result is UTC, without it local time. Fields past
// their range carry over (month 13 is January of the next year). None for a
// text that is not of this form.
std::optional<QDateTime> parseTimestampOrNull(const QString& text);

// The time, or the current time when there is none (read only then).
inline QDateTime timeOrNow(const std::optional<QDateTime>& time)
{
    return time ? *time : QDateTime::currentDateTime();
}

// The form every writer of ours puts times in: UTC with milliseconds and "Z",
// which parseTimestampOrNull reads back to the same instant.
QString timestampToIsoText(const QDateTime& time);

}  // namespace quillo
