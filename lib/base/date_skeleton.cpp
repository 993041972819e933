/*
 * Turns date skeletons into locale patterns and patterns into text through ICU. A skeleton passes
 * through patternFor, then formatterForPattern, then format; a ready pattern joins at the second
 * step. Both lookups keep their results, failures included, in static hashes that have no lock and
 * are never emptied, so calls must stay on one thread.
 */
#include "lib/base/date_skeleton.h"

#include <QHash>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>

namespace quillo {

namespace {

icu::UnicodeString toIcu(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

QString fromIcu(const icu::UnicodeString& text)
{
    // The length is passed because ICU's buffer need not end in a null character.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

icu::Locale icuLocale(const QString& tag)
{
    QByteArray name = tag.trimmed().toUtf8();
    // Both "zh-CN" and "zh_CN" reach ICU as "zh_CN". The caches key on the tag as given, so the
    // two spellings still get separate entries.
    name.replace('-', '_');
    return icu::Locale::createCanonical(name.constData());
}

struct Formatter {
    QString pattern;
    std::unique_ptr<icu::SimpleDateFormat> format;
};

// Formatters by locale and pattern.
const Formatter& formatterForPattern(const QString& pattern, const QString& localeTag)
{
    // Holding the formatters by pointer keeps returned references valid when the hash grows and
    // moves its entries.
    static QHash<QString, std::shared_ptr<Formatter>> cache;
    // The line break keeps the two parts apart; without it tag "a" with pattern "bc" and tag "ab"
    // with pattern "c" would share a key.
    const QString key = localeTag + QLatin1Char('\n') + pattern;
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return **found;
    auto formatter = std::make_shared<Formatter>();
    formatter->pattern = pattern;
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icuLocale(localeTag), status);
    if (U_SUCCESS(status)) {
        // ICU reads the host's zone once per process; the local fields come
        // from Qt instead (which follows the zone as it is now), so the
        // formatter only writes them out and works in UTC.
        format->setTimeZone(*icu::TimeZone::getGMT());
        formatter->format = std::move(format);
    }
    // Stored even when ICU refused the pattern: the null format then makes format() fall back to
    // ISO text, and later calls don't try again.
    cache.insert(key, formatter);
    return *formatter;
}

// The generator's best pattern by locale and skeleton.
QString patternFor(const QString& skeleton, const QString& localeTag)
{
    static QHash<QString, QString> cache;
    const QString key = localeTag + QLatin1Char('\n') + skeleton;
    const auto found = cache.constFind(key);
    if (found != cache.constEnd())
        return *found;
    QString best;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(localeTag), status));
    // When either ICU step fails the pattern stays empty, and that empty result is cached too.
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString pattern = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status))
            best = fromIcu(pattern);
    }
    return *cache.insert(key, best);
}

QString format(const Formatter& formatter, const QDateTime& time)
{
    if (!formatter.format)
        return time.toLocalTime().toString(Qt::ISODate);
    const QDateTime local = time.toLocalTime();
    // Relabels the local date and time as UTC to match the formatter's zone. At UTC+8, 06:30 UTC
    // is 14:30 local; it goes in as 14:30 UTC and prints as 14:30, where the unchanged instant
    // would print 06:30.
    const QDateTime fields(local.date(), local.time(), Qt::UTC);
    icu::UnicodeString out;
    formatter.format->format(static_cast<UDate>(fields.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

}  // namespace

QString formatDateSkeleton(const QDateTime& time, const QString& skeleton, const QString& localeTag)
{
    return format(formatterForPattern(patternFor(skeleton, localeTag), localeTag), time);
}

QString dateSkeletonPattern(const QString& skeleton, const QString& localeTag)
{
    return patternFor(skeleton, localeTag);
}

QString formatDatePattern(const QDateTime& time, const QString& pattern, const QString& localeTag)
{
    return format(formatterForPattern(pattern, localeTag), time);
}

QString formatHourMinute(const QString& pattern, const QString& localeTag)
{
    const QString hourMinute = patternFor(QStringLiteral("Hm"), localeTag);
    if (pattern.isEmpty())
        return hourMinute;
    // With "d MMM" and a locale whose form is "HH:mm", the result is "d MMM HH:mm".
    return pattern + QLatin1Char(' ') + hourMinute;
}

}  // namespace quillo
