#include "lib/contacts/friend_qr_payload.h"

#include <QUrl>

namespace quillo {

QString friendQrPayload(const QString& userId)
{
    if (userId.isEmpty())
        return {};
    return QStringLiteral("torvi://add-friend/") + userId;
}

std::optional<QString> parseFriendQrPayload(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    if (url.scheme() != QLatin1String("torvi") || url.host() != QLatin1String("add-friend"))
        return std::nullopt;
    // The path as written: the fully decoded form would turn "%2F" into a
    // slash and make one segment two.
    const QString path = url.path(QUrl::PrettyDecoded);
    if (!path.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString rest = path.mid(1);
    if (rest.isEmpty())
        return std::nullopt;
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return rest;
    return rest.left(slash);
}

}  // namespace quillo
