#pragma once

#include "lib/transport/encryption/envelope_codec.h"
#include "lib/transport/http/http_interceptor.h"

#include <QString>

#include <functional>
#include <memory>

namespace quillo {

class EncryptionSessionManager;
class HttpClient;

// Paths that never travel sealed: the handshake itself and the public
// admin, platform, legal, health and documentation paths.
bool isPlaintextPath(const QString& path);
// ENC_KEY_EXPIRED, ENC_REQUIRED and ENC_REPLAY earn one resend.
bool retryableEncryptionCode(const QString& code);

// The pipeline's second step. For hosts with pinned keys it makes sure a
// session exists, seals the body under the request label, asks for the
// answer as bytes and opens sealed answers (error answers too) back into
// JSON; it refuses a plaintext success answer to a sealed request and
// resends once when the server reports an expired or required session or a
// replay. All of its state per request lives in the request's extras.
class EncryptionInterceptor : public HttpInterceptor {
public:
    using RequestIdSource = std::function<QString()>;
    using UnixClock = std::function<qint64()>;

    EncryptionInterceptor(HttpClient& client, std::shared_ptr<EncryptionSessionManager> manager,
                          RequestIdSource requestIds = {}, UnixClock clock = {});

    QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override;
    QCoro::Task<void> onResponse(HttpResponse& response, HttpRequestOptions& options) override;
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error, HttpRequestOptions& options) override;

    // The plain body as bytes; throws EncryptionError ENC_UNSUPPORTED_BODY
    // for byte streams and values that are no JSON.
    static QByteArray encodeBody(const HttpBody& body);
    // Opens a sealed answer in place, or decodes a plain one leniently.
    void decryptResponse(HttpResponse& response, const HttpRequestOptions& options) const;

private:
    QCoro::Task<void> seal(HttpRequestOptions& options);

    HttpClient& client_;
    std::shared_ptr<EncryptionSessionManager> manager_;
    EnvelopeCodec codec_;
    RequestIdSource requestIds_;
    UnixClock clock_;
};

namespace encryption_extra {
inline constexpr const char* kPlainBody = "_encryptionPlainBody";
inline constexpr const char* kKid = "_encryptionKid";
inline constexpr const char* kSession = "_encryptionSession";
inline constexpr const char* kRequestId = "_encryptionRequestId";
inline constexpr const char* kRetryAttempted = "_encryptionRetryAttempted";
}  // namespace encryption_extra

}  // namespace quillo
