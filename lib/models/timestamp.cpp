/*
 * Converts between ISO-style text and date-times. Reading matches the whole text against one
 * pattern and computes from its captured groups, so the group numbers in the pattern and in the
 * reader must stay in step. A text with a zone becomes a UTC time, one without a local time.
 */
#include "lib/models/timestamp.h"

#include <QRegularExpression>

namespace quillo {

namespace {

const QRegularExpression& isoPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"                        // date
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"  // time
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));            // zone
    return pattern;
}

}  // namespace

std::optional<QDateTime> parseTimestampOrNull(const QString& text)
{
    const QRegularExpressionMatch match = isoPattern().match(text);
    if (!match.hasMatch())
        return std::nullopt;

    bool ok = false;
    const int year = match.captured(1).toInt(&ok);
    if (!ok)
        return std::nullopt;
    const int month = match.captured(2).toInt();
    const int day = match.captured(3).toInt();
    const int hours = match.captured(4).isEmpty() ? 0 : match.captured(4).toInt();
    const int minutes = match.captured(5).isEmpty() ? 0 : match.captured(5).toInt();
    const int seconds = match.captured(6).isEmpty() ? 0 : match.captured(6).toInt();
    int millis = 0;
    // Padded and cut to three digits, never rounded: "5" gives 500 and "123456" gives 123.
    if (const QString fraction = match.captured(7); !fraction.isEmpty())
        millis = (fraction + QStringLiteral("00")).left(3).toInt();

    // Month, day and time fields that run over carry into the next unit, as
    // the server's own date library does, instead of rejecting the text.
    const QDate date = QDate(year, 1, 1).addMonths(month - 1).addDays(day - 1);
    // QDate has no year 0, so "0000-01-01" matches the pattern but ends here.
    if (!date.isValid())
        return std::nullopt;
    const bool timeInRange = hours <= 23 && minutes <= 59 && seconds <= 59;
    const qint64 offsetOfDay = ((qint64(hours) * 60 + minutes) * 60 + seconds) * 1000 + millis;

    const bool hasZone = !match.captured(8).isEmpty();
    if (!hasZone) {
        // A clock time in range is set directly, since counting from midnight would miss it by the
        // shift on a day the local clock changes. QTime cannot hold 24:00, so that is counted on
        // from midnight into the next day.
        if (timeInRange)
            return QDateTime(date, QTime(hours, minutes, seconds, millis), Qt::LocalTime);
        return QDateTime(date, QTime(0, 0), Qt::LocalTime).addMSecs(offsetOfDay);
    }
    qint64 zoneOffsetMs = 0;
    if (!match.captured(9).isEmpty()) {
        const int zoneHours = match.captured(10).toInt();
        const int zoneMinutes = match.captured(11).isEmpty() ? 0 : match.captured(11).toInt();
        zoneOffsetMs = (qint64(zoneHours) * 60 + zoneMinutes) * 60 * 1000;
        if (match.captured(9) == QLatin1String("-"))
            zoneOffsetMs = -zoneOffsetMs;
    }
    // The offset is subtracted: 2024-01-01T01:00+02:00 is midnight plus 1 h minus 2 h, so
    // 2023-12-31T23:00Z.
    return QDateTime(date, QTime(0, 0), Qt::UTC).addMSecs(offsetOfDay - zoneOffsetMs);
}

QString timestampToIsoText(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

}  // namespace quillo
