#pragma once

#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

using HeaderMap = QMap<QString, QString>;

// What the shared network image needs of the API: where a relative media
// path points, which addresses belong to the API, and the credentials sent
// with a picture of the API.
class MediaImageAuth {
public:
    virtual ~MediaImageAuth();
    // A media text as a loadable address.
    virtual QString resolveMediaUrl(const QString& text) const = 0;
    // Whether a media text names a picture of the API's own origin.
    virtual bool isTrustedApiUrl(const QString& url) const = 0;
    // Authorization, accessToken and lang; none when nobody is signed in or
    // the lookup fails. Never throws.
    virtual QCoro::Task<std::optional<HeaderMap>> mediaAuthHeaders() = 0;
};

// The app's rules, over the transport: the shared HTTP client's current base
// URL, the transport's origin rule and the stored access token.
class TransportImageAuth : public MediaImageAuth {
public:
    QString resolveMediaUrl(const QString& text) const override;
    bool isTrustedApiUrl(const QString& url) const override;
    QCoro::Task<std::optional<HeaderMap>> mediaAuthHeaders() override;
};

// The transport's rules unless replaced; null goes back to them.
void setMediaImageAuth(std::shared_ptr<MediaImageAuth> auth);
std::shared_ptr<MediaImageAuth> mediaImageAuth();

}  // namespace quillo
