// The floating date chip's day text.
#include "lib/screens/chats/chat/day_label.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

// Builds a local time. The default of noon keeps rows that give only a date well away from
// midnight.
QDateTime at(int y, int m, int d, int h = 12, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(DayLabelTest, CalendarDaysDecideTodayYesterdayAndTheDateForms)
{
    struct Case {
        const char* what;
        QDateTime time;
        QDateTime now;
        const char* locale;
        QString expected;
    };
    // One minute past midnight separates calendar days from elapsed time: 23:59 is only two
    // minutes earlier, yet must read as yesterday.
    const QDateTime justAfterMidnight = at(2027, 6, 10, 0, 1);
    // The year appears only when it differs from now's, and yesterday is decided before that:
    // December 31 seen on January 1 is still "Yesterday". A future day gets its date, not "Today".
    const QList<Case> cases{
        {"yesterday at 23:59", at(2027, 6, 9, 23, 59), justAfterMidnight, "en-US", QStringLiteral("Yesterday")},
        {"today at 00:00", at(2027, 6, 10, 0, 0), justAfterMidnight, "en-US", QStringLiteral("Today")},
        {"today, Chinese", at(2027, 6, 10, 0, 0), justAfterMidnight, "zh-CN", QStringLiteral("今天")},
        {"two days ago", at(2027, 6, 8), justAfterMidnight, "en-US", QStringLiteral("Jun 8")},
        {"two days ago, Chinese", at(2027, 6, 8), justAfterMidnight, "zh-CN", QStringLiteral("6月8日")},
        {"another year, Chinese", at(2023, 3, 5), justAfterMidnight, "zh-CN", QStringLiteral("2023年03月05日")},
        {"another year, POSIX tag", at(2023, 3, 5), justAfterMidnight, "zh_TW", QStringLiteral("2023年03月05日")},
        {"another year", at(2023, 3, 5), justAfterMidnight, "en-US", QStringLiteral("Mar 5, 2023")},
        {"tomorrow (clock skew)", at(2027, 6, 11), justAfterMidnight, "en-US", QStringLiteral("Jun 11")},
        {"over new year", at(2026, 12, 31, 23, 30), at(2027, 1, 1, 0, 5), "en-US", QStringLiteral("Yesterday")},
    };
    for (const Case& c : cases) {
        // The prefix covers both zh-CN and zh_TW. The caller supplies the two words, and the
        // function picks between them and a date.
        const bool chinese = QString::fromLatin1(c.locale).startsWith(QLatin1String("zh"));
        const QString today = chinese ? QStringLiteral("今天") : QStringLiteral("Today");
        const QString yesterday = chinese ? QStringLiteral("昨天") : QStringLiteral("Yesterday");
        EXPECT_EQ(formatDayLabel(c.time, QString::fromLatin1(c.locale), c.now, today, yesterday), c.expected) << c.what;
    }
    // The first argument is now, so a later day counts as negative. Below, 23 hours and 59 minutes
    // still make one full calendar day.
    EXPECT_EQ(calendarDaysBetween(justAfterMidnight, at(2027, 6, 11)), -1);
    EXPECT_EQ(calendarDaysBetween(justAfterMidnight, at(2027, 6, 9, 0, 2)), 1);
}

}  // namespace
