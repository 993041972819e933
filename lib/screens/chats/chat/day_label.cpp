/*
 * Turns a time into a day label: the caller's words for today and yesterday, otherwise a date
 * whose form depends on year and language.
 */
#include "lib/screens/chats/chat/day_label.h"

#include "lib/base/date_skeleton.h"

#include <QRegularExpression>

namespace quillo {

namespace {

QString languageOf(const QString& localeTag)
{
    // Without a separator indexOf() gives -1, and left(-1) keeps the whole tag; "zh_CN" gives
    // "zh".
    const qsizetype cut = localeTag.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return localeTag.left(cut).trimmed().toLower();
}

}  // namespace

// Counts local midnights, not 24-hour spans: 23:59 to 00:01 is 1. Future times give negatives,
// which formatDayLabel() shows as dates.
qint64 calendarDaysBetween(const QDateTime& now, const QDateTime& time)
{
    return time.toLocalTime().date().daysTo(now.toLocalTime().date());
}

QString formatDayLabel(const QDateTime& time, const QString& localeTag, const QDateTime& now, const QString& today,
                       const QString& yesterday)
{
    const qint64 days = calendarDaysBetween(now, time);
    if (days == 0)
        return today;
    if (days == 1)
        return yesterday;
    const QDate date = time.toLocalTime().date();
    if (date.year() == now.toLocalTime().date().year())
        return formatDateSkeleton(time, QStringLiteral("MMMd"), localeTag);
    // Month and day are zero-padded, as in 2023年03月05日.
    if (languageOf(localeTag) == QLatin1String("zh"))
        return QStringLiteral("%1年%2月%3日")
            .arg(date.year())
            .arg(date.month(), 2, 10, QLatin1Char('0'))
            .arg(date.day(), 2, 10, QLatin1Char('0'));
    return formatDateSkeleton(time, QStringLiteral("yMMMd"), localeTag);
}

}  // namespace quillo
