/*
 * Resolves media addresses against the HTTP client's base URL and supplies request headers,
 * through one replaceable shared object. mediaImageAuth() creates the transport-backed one on
 * demand when none is set.
 */
#include "lib/app/components/media_image_auth.h"

#include "lib/app/base/service_locator.h"
#include "lib/transport/http_client.h"
#include "lib/transport/media_auth_headers.h"

namespace quillo {
namespace {

std::shared_ptr<MediaImageAuth>& authSlot()
{
    static std::shared_ptr<MediaImageAuth> auth;
    return auth;
}

}  // namespace

MediaImageAuth::~MediaImageAuth() = default;

void setMediaImageAuth(std::shared_ptr<MediaImageAuth> auth)
{
    // After a null is set, the next mediaImageAuth() call creates the default again.
    authSlot() = std::move(auth);
}

std::shared_ptr<MediaImageAuth> mediaImageAuth()
{
    auto& auth = authSlot();
    if (!auth)
        auth = std::make_shared<TransportImageAuth>();
    return auth;
}

QString resolveMediaUrlAgainst(const QString& base, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QString();
    for (const char* prefix : {"http://", "https://", "data:", "blob:"}) {
        if (trimmed.startsWith(QLatin1String(prefix)))
            return trimmed;
    }
    // Only a path with a leading slash is joined to the base; "a/b.png" is returned as it is.
    if (!trimmed.startsWith(QLatin1Char('/')))
        return trimmed;
    QString root = base;
    // Leaves one slash at the seam: "/api//" and "/a.png" give "/api/a.png".
    while (root.endsWith(QLatin1Char('/')))
        root.chop(1);
    return root + trimmed;
}

QString TransportImageAuth::resolveMediaUrl(const QString& text) const
{
    QString base;
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<HttpClient>())
        base = locator.get<HttpClient>()->baseUrl();
    return resolveMediaUrlAgainst(base, text);
}

bool TransportImageAuth::isTrustedApiUrl(const QString& url) const
{
    // The qualifier is needed: the bare name would find this method and recurse.
    return quillo::isTrustedApiUrl(url);
}

QCoro::Task<std::optional<HeaderMap>> TransportImageAuth::mediaAuthHeaders()
{
    try {
        auto lookup = quillo::mediaAuthHeaders();
        const std::optional<HeaderMap> headers = co_await std::move(lookup);
        co_return headers;
    } catch (...) {
        // Any failure of the lookup reaches the awaiting caller as no headers, not as an
        // exception.
        co_return std::nullopt;
    }
}

}  // namespace quillo
