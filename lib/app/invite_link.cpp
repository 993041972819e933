/*
 * Turns a URL into an upper-case invite code, or into nothing. parseInviteLink chooses a route by
 * scheme and host, checks how many segments pathSegments finds, and leaves the verdict on the code
 * itself to normalizeInviteCode.
 */
#include "lib/app/invite_link.h"

#include <QRegularExpression>

namespace quillo {
namespace {

// Segments of a path the way a URI reader splits it: an absolute path drops
// its leading empty segment, a trailing "/" leaves an empty last one.
QStringList pathSegments(const QUrl& uri)
{
    QString path = uri.path(QUrl::FullyDecoded);
    if (path.isEmpty())
        return {};
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    return path.split(u'/');
}

}  // namespace

const QStringList& productWebHosts()
{
    static const QStringList hosts = {
        QStringLiteral("veskchat.com"),
        QStringLiteral("www.veskchat.com"),
        QStringLiteral("api.veskchat.com"),
        QStringLiteral("api-dev.veskchat.com"),
    };
    return hosts;
}

std::optional<QString> normalizeInviteCode(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Z0-9]{8}$"));
    const QString upper = text.toUpper();
    if (!pattern.match(upper).hasMatch())
        return std::nullopt;
    return upper;
}

std::optional<QString> parseInviteLink(const QUrl& uri)
{
    if (!uri.isValid())
        return std::nullopt;
    const QString scheme = uri.scheme().toLower();
    const QString host = uri.host().toLower();
    if (scheme == QLatin1String(kAppUrlScheme) && host == QLatin1String("g")) {
        const QStringList segments = pathSegments(uri);
        if (segments.size() != 1)
            return std::nullopt;
        return normalizeInviteCode(segments.first());
    }
    // Both must be missing: //host/g/abcd1234 has a host but no scheme, so it counts as neither
    // kind.
    const bool relative = scheme.isEmpty() && host.isEmpty();
    const bool productLink = scheme == QLatin1String("https") && productWebHosts().contains(host);
    if (!relative && !productLink)
        return std::nullopt;
    QStringList segments = pathSegments(uri);
    // /g/abcd1234/ splits into "g", "abcd1234" and ""; only that one empty end is dropped, so a
    // second trailing "/" is refused.
    if (segments.size() == 3 && segments.last().isEmpty())
        segments.removeLast();
    if (segments.size() != 2 || segments.first() != QLatin1String("g"))
        return std::nullopt;
    return normalizeInviteCode(segments.at(1));
}

}  // namespace quillo
