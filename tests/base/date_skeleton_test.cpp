// The locale's form of date skeletons, from ICU's pattern generator.
#include "lib/base/date_skeleton.h"

#include <gtest/gtest.h>

using namespace quillo;

namespace {

TEST(DateSkeletonTest, TheLocaleDecidesOrderAndWords)
{
    // Hour, minute and day are all single digits, so padding shows: Hm must give 09:07 while the
    // day stays a bare 5.
    const QDateTime time(QDate(2023, 3, 5), QTime(9, 7));
    struct Case {
        const char* skeleton;
        const char* locale;
        QString expected;
    };
    // Locale names come with a hyphen and with an underscore, and both forms must be understood.
    // en-US and en_GB differ only in order, and in Chinese yMMM and yMMMM give the same text.
    const QList<Case> cases{
        {"MMMd", "en-US", QStringLiteral("Mar 5")},         {"MMMd", "en_GB", QStringLiteral("5 Mar")},
        {"MMMd", "zh-CN", QStringLiteral("3月5日")},        {"yMMMd", "en-US", QStringLiteral("Mar 5, 2023")},
        {"yMMMd", "zh_CN", QStringLiteral("2023年3月5日")}, {"Hm", "en-US", QStringLiteral("09:07")},
        {"Hm", "zh-CN", QStringLiteral("09:07")},           {"yMMM", "en-US", QStringLiteral("Mar 2023")},
        {"yMMM", "zh-CN", QStringLiteral("2023年3月")},     {"yMMMM", "en-US", QStringLiteral("March 2023")},
        {"yMMMM", "zh-CN", QStringLiteral("2023年3月")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDateSkeleton(time, QString::fromLatin1(c.skeleton), QString::fromLatin1(c.locale)), c.expected)
            << c.skeleton << " " << c.locale;
    }
}

TEST(DateSkeletonTest, AnUnknownLocaleStillGivesADateAndCachedFormattersAgree)
{
    // In a zone behind UTC this minute is already 6 March in UTC. At five hours behind, 23:59 is
    // 04:59 on the next day, so formatting in UTC would print Mar 6 in the last check.
    const QDateTime time(QDate(2023, 3, 5), QTime(23, 59));
    const QString first = formatDateSkeleton(time, QStringLiteral("yMMMd"), QStringLiteral("xx-YY"));
    // Only the year is checked, because the order and words used for an unknown locale are left to
    // ICU.
    EXPECT_TRUE(first.contains(QStringLiteral("2023"))) << first.toStdString();
    EXPECT_EQ(formatDateSkeleton(time, QStringLiteral("yMMMd"), QStringLiteral("xx-YY")), first);
    EXPECT_EQ(dateSkeletonPattern(QStringLiteral("Hm"), QStringLiteral("en-US")), QStringLiteral("HH:mm"));
    // The local time of the day decides, not UTC's.
    EXPECT_EQ(formatDateSkeleton(time, QStringLiteral("MMMd"), QStringLiteral("en-US")), QStringLiteral("Mar 5"));
}

}  // namespace

namespace {

TEST(DateSkeletonTest, HourMinuteIsAppendedAfterOneBlank)
{
    const QDateTime time(QDate(2023, 3, 5), QTime(21, 7));
    const QString monthDay = dateSkeletonPattern(QStringLiteral("MMMd"), QStringLiteral("en-US"));
    const QString withTime = formatHourMinute(monthDay, QStringLiteral("en-US"));
    // The pattern is compared before any formatting, so a doubled or absent blank shows here and
    // not only in the final text.
    EXPECT_EQ(withTime, monthDay + QStringLiteral(" HH:mm"));
    EXPECT_EQ(formatDatePattern(time, withTime, QStringLiteral("en-US")), QStringLiteral("Mar 5 21:07"));
    const QString chinese =
        formatHourMinute(dateSkeletonPattern(QStringLiteral("MMMd"), QStringLiteral("zh-CN")), QStringLiteral("zh-CN"));
    EXPECT_EQ(formatDatePattern(time, chinese, QStringLiteral("zh-CN")), QStringLiteral("3月5日 21:07"));
    // With nothing to append to, the joining blank must go too, or the result would start with a
    // space.
    EXPECT_EQ(formatHourMinute(QString(), QStringLiteral("en-US")), QStringLiteral("HH:mm")) << "no pattern: Hm alone";
}

}  // namespace
