#pragma once

#include "lib/transport/socket/socket_service.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class EncryptionSessionManager;
class HttpClient;
class SecureStore;

// Which server deployment the app talks to: the organization directory
// until an organization is chosen, then that organization's API base URL.
// The choice lives in the secure store (apiBaseUrl, directoryEnvironment,
// tenantCode; this store is their only writer) and in the HTTP client's base
// URL; nothing is kept in memory. Every change of the base URL drops the
// cached encryption sessions, which belong to one server origin. Failures of
// the secure store and a base URL the HTTP client refuses reach the caller.
class TenantEndpointStore : public ApiBaseUrlSource {
public:
    // `directoryEndpoint` is the organization directory this build uses, the
    // HTTP client's first base URL.
    TenantEndpointStore(std::shared_ptr<SecureStore> secureStore, std::shared_ptr<HttpClient> httpClient,
                        std::shared_ptr<EncryptionSessionManager> encryptionSessions, QString directoryEndpoint);

    // At start-up: a stored API base URL saved under the directory in force
    // now becomes the base URL (the encryption sessions stay); one saved
    // under another directory, or with none, wipes the session and endpoint
    // keys; a directory mark without a URL is deleted alone.
    QCoro::Task<void> restore();
    // Keeps the chosen organization and points the HTTP client at it. The
    // URL comes from the directory, and sign-in sends passwords and tokens
    // there: one that isAllowedApiBaseUrl refuses throws
    // std::invalid_argument before anything is stored. A failed step stops
    // the later ones.
    QCoro::Task<void> saveOrganization(QString apiBaseUrl, QString tenantCode);
    // Forgets the organization (sign-out): back to the directory.
    QCoro::Task<void> clearTenant();
    // Deletes the five session keys and the three endpoint keys, then goes
    // back to the directory.
    QCoro::Task<void> wipeAll();

    // The stored API base URL without its trailing "/"s, else the HTTP
    // client's base URL of the moment.
    QCoro::Task<QString> apiBaseUrl() override;
    // The stored company code as it was stored, or none.
    QCoro::Task<std::optional<QString>> tenantCode();

    const QString& directoryEndpoint() const { return directoryEndpoint_; }

    // Surrounding white space and every trailing "/" removed.
    static QString trimTrailingSlashes(const QString& text);
    // An absolute https URL with a host; http only for a loopback host
    // ("localhost", 127.0.0.0/8, ::1).
    static bool isAllowedApiBaseUrl(const QString& url);

private:
    void pointAt(const QString& baseUrl);

    std::shared_ptr<SecureStore> secureStore_;
    std::shared_ptr<HttpClient> httpClient_;
    std::shared_ptr<EncryptionSessionManager> encryptionSessions_;
    QString directoryEndpoint_;
};

}  // namespace quillo
