/*
 * Parses text strictly as a URL; empty text returns early because QUrl counts an empty URL as
 * invalid.
 */
#include "lib/app/uri_utils.h"

namespace quillo {

std::optional<QUrl> tryParseUri(const QString& text)
{
    if (text.isEmpty())
        return QUrl();
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

}  // namespace quillo
