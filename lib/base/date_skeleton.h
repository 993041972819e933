#pragma once

#include <QDateTime>
#include <QString>

namespace quillo {

// `time` (shown in local time) in the locale's own form of a date skeleton
// such as "MMMd", "yMMMd" or "Hm": which fields, not their order or the
// words between them, which the locale data decides. QLocale has no such
// form, so the patterns come from ICU's date-time pattern generator.
// `localeTag` is a BCP 47 or POSIX tag ("zh-CN", "en_US"); an unknown one
// falls back to ICU's root locale. Formatters are kept per locale and
// skeleton; UI thread only.
QString formatDateSkeleton(const QDateTime& time, const QString& skeleton, const QString& localeTag);

// The pattern ICU gives for the skeleton in that locale (for tests and callers
// that need the order of the fields); empty when ICU has none.
QString dateSkeletonPattern(const QString& skeleton, const QString& localeTag);

// `time` (local time) formatted with an ICU date pattern for the locale.
QString formatDatePattern(const QDateTime& time, const QString& pattern, const QString& localeTag);

// The pattern with the locale's hour-and-minute form ("Hm", hours 0 to 23)
// after one blank; the "Hm" pattern alone when `pattern` is empty.
QString formatHourMinute(const QString& pattern, const QString& localeTag);

}  // namespace quillo
