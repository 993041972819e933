#pragma once

#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <optional>

namespace quillo {

// The identity headers for pictures of the API fetched outside the HTTP
// client: Authorization, accessToken and lang, when a secure store is
// registered and holds a token; none otherwise or on any failure.
QCoro::Task<std::optional<QMap<QString, QString>>> mediaAuthHeaders();

// Whether a media URL may receive those headers: relative URLs (of the API
// itself) always; absolute http(s) URLs only on the exact origin (scheme,
// host, port) of the current API base URL, or on the environment file's
// base_url origin when that is https.
bool isTrustedApiUrl(const QString& url);
// The same with the two origins given (tests, callers without a locator).
bool isTrustedApiUrl(const QString& url, const QString& apiBaseUrl, const std::optional<QString>& envBaseUrl);

}  // namespace quillo
