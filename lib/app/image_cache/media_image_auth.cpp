/*
 * Keeps the process's one replaceable MediaImageAuth and implements the default, which forwards to
 * the transport's free functions of the same names. mediaImageAuth() fills an empty slot on
 * demand, so a null passed to setMediaImageAuth() brings the default back on the next call.
 */
#include "lib/app/image_cache/media_image_auth.h"

#include "lib/base/service_locator.h"
#include "lib/transport/api/media_urls.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/media_auth_headers.h"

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
    authSlot() = std::move(auth);
}

std::shared_ptr<MediaImageAuth> mediaImageAuth()
{
    auto& auth = authSlot();
    if (!auth)
        auth = std::make_shared<TransportImageAuth>();
    return auth;
}

QString TransportImageAuth::resolveMediaUrl(const QString& text) const
{
    // The qualifier is needed: the bare name would find this member and recurse.
    return quillo::resolveMediaUrl(text);
}

bool TransportImageAuth::isTrustedApiUrl(const QString& url) const
{
    return quillo::isTrustedApiUrl(url);
}

QCoro::Task<std::optional<HeaderMap>> TransportImageAuth::mediaAuthHeaders()
{
    // Covers both the call and the wait, so a failure in either reads as "no headers".
    try {
        auto lookup = quillo::mediaAuthHeaders();
        const std::optional<HeaderMap> headers = co_await std::move(lookup);
        co_return headers;
    } catch (...) {
        co_return std::nullopt;
    }
}

}  // namespace quillo
