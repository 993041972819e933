/*
 * Turns media texts into addresses that can be loaded, under three rules of differing strictness.
 * resolveMediaUrlOnBase passes on what it cannot join, absoluteAvatarUrl joins schemeless texts to
 * a base and drops schemes other than http(s), and acceptServerMediaUrl filters server data
 * without joining it. The short forms take their base from currentApiBaseUrl.
 */
#include "lib/transport/api/media_urls.h"

#include "lib/base/service_locator.h"
#include "lib/transport/http/http_client.h"

#include <QUrl>

namespace quillo {

namespace {

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

// The scheme of a text that reads as an absolute URI, in lower case; empty
// for a relative reference.
QString schemeOf(const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.isRelative())
        return QString();
    return url.scheme().toLower();
}

bool isHttpScheme(const QString& scheme)
{
    // The comparison is case-sensitive, so the scheme must come in lower case, as schemeOf returns
    // it.
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

}  // namespace

QString resolveMediaUrlOnBase(const QString& base, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    for (const char* prefix : {"http://", "https://", "data:", "blob:"}) {
        if (trimmed.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
            return trimmed;
    }
    if (!trimmed.startsWith(QLatin1Char('/')))
        return trimmed;
    return withoutTrailingSlashes(base) + trimmed;
}

QString currentApiBaseUrl()
{
    auto& locator = ServiceLocator::instance();
    // Looked up at each call, so an address built earlier keeps the base it was built with.
    return locator.isRegistered<HttpClient>() ? locator.get<HttpClient>()->baseUrl() : HttpBaseOptions().baseUrl;
}

QString resolveMediaUrl(const QString& text)
{
    return resolveMediaUrlOnBase(currentApiBaseUrl(), text);
}

std::optional<QString> absoluteAvatarUrl(const std::optional<QString>& text, const QString& apiBaseUrl)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // The scheme is judged before the base, so a full http(s) address works even when the base is
    // empty.
    const QString scheme = schemeOf(trimmed);
    if (!scheme.isEmpty())
        return isHttpScheme(scheme) ? std::optional<QString>(trimmed) : std::nullopt;
    const QString base = withoutTrailingSlashes(apiBaseUrl.trimmed());
    if (base.isEmpty())
        return std::nullopt;
    QString path = trimmed;
    while (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    return base + QLatin1Char('/') + path;
}

QString absoluteMediaUrl(const std::optional<QString>& path)
{
    return absoluteAvatarUrl(path, currentApiBaseUrl()).value_or(QString());
}

std::optional<QString> acceptServerMediaUrl(const std::optional<QString>& text, bool inlineImages)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Must come before the scheme test, which would drop the data scheme.
    if (inlineImages && trimmed.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return trimmed;
    // A text starting with "//" names a host, not a path, so it is kept out here; having no
    // scheme, it ends as none.
    if (trimmed.startsWith(QLatin1Char('/')) && !trimmed.startsWith(QLatin1String("//")))
        return trimmed;
    const QString scheme = schemeOf(trimmed);
    const QUrl url(trimmed, QUrl::TolerantMode);
    // A host is required too: "http:a.png" has the right scheme but no host, so it reads as none.
    if (isHttpScheme(scheme) && !url.host().isEmpty())
        return trimmed;
    return std::nullopt;
}

}  // namespace quillo
