/*
 * Reduces the many addresses one media file can have to a single string for caches to look it up
 * by. mediaCacheKey tries the file id through fileApiIdIn, then URL parsing, then plain cutting of
 * the text.
 */
#include "lib/media/media_cache_key.h"

#include <QRegularExpression>
#include <QUrl>

namespace quillo {

std::optional<QString> fileApiIdIn(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("/api/files/([^/?#]+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // The pattern needs one character, but that may be a space, so the trimmed id can still be
    // empty.
    const QString id = match.captured(1).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

std::optional<QString> mediaCacheKey(const std::optional<QString>& url)
{
    if (!url)
        return std::nullopt;
    const QString text = url->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    if (const std::optional<QString> id = fileApiIdIn(text))
        return QStringLiteral("/api/files/") + *id;
    // Strict parsing rejects malformed text instead of repairing it. A relative "a/b.png?x=1" has
    // no scheme, so it falls to the cut below and gives "a/b.png".
    QUrl parsed(text, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.scheme().isEmpty()) {
        // Without the marks: "https://h/a?x" and "https://h/a" are one picture.
        parsed.setQuery(QString());
        parsed.setFragment(QString());
        return parsed.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    }
    QString key = text.section(QLatin1Char('?'), 0, 0);
    return key.section(QLatin1Char('#'), 0, 0);
}

std::optional<QString> fileIdOfPathSegments(const QString& url)
{
    const QUrl parsed(url.trimmed());
    const QStringList segments = parsed.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const qsizetype at = segments.indexOf(QStringLiteral("files"));
    // "/files/42/raw" gives "42"; "/raw/files" has nothing after the match.
    if (at < 0 || at + 1 >= segments.size())
        return std::nullopt;
    return segments.at(at + 1);
}

}  // namespace quillo
