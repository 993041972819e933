#include "lib/transport/encryption/encryption_interceptor.h"

#include "lib/base/json_bytes.h"
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/http_client.h"

#include <QDateTime>
#include <QJsonObject>
#include <QUuid>

namespace quillo {

namespace {

const QString kPlainBody = QString::fromLatin1(encryption_extra::kPlainBody);
const QString kKid = QString::fromLatin1(encryption_extra::kKid);
const QString kSession = QString::fromLatin1(encryption_extra::kSession);
const QString kRequestId = QString::fromLatin1(encryption_extra::kRequestId);
const QString kRetryAttempted = QString::fromLatin1(encryption_extra::kRetryAttempted);

void removeEncryptionHeaders(HttpHeaders& headers)
{
    headers.remove(QStringLiteral("x-enc-kid"));
    headers.remove(QStringLiteral("x-enc-ts"));
    headers.remove(QStringLiteral("x-request-id"));
}

QString labelPath(const HttpRequestOptions& options)
{
    return options.url().path(QUrl::FullyEncoded);
}

// The message of a failure for the error the caller sees.
QString messageOf(std::exception_ptr failure, const QString& fallback)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EncryptionError& error) {
        return error.message();
    } catch (...) {
        return fallback;
    }
}

QJsonValue jsonOrUndefined(const HttpData& data)
{
    if (const auto* value = std::get_if<QJsonValue>(&data))
        return *value;
    return QJsonValue(QJsonValue::Undefined);
}

HttpResponse answerOf(const HttpError& error)
{
    HttpResponse answer;
    answer.statusCode = error.statusCode().value_or(0);
    answer.headers = error.headers();
    answer.rawBody = error.body();
    if (!error.data().isUndefined())
        answer.data = error.data();
    else if (!error.body().isEmpty())
        answer.data = error.body();
    return answer;
}

void putAnswer(HttpError& error, const HttpResponse& answer)
{
    error.withResponse(answer.statusCode, answer.rawBody, jsonOrUndefined(answer.data), answer.headers);
}

// The answer's body in byte form, whatever form the data took.
QByteArray bodyBytes(const HttpResponse& response)
{
    if (const auto* bytes = std::get_if<QByteArray>(&response.data))
        return *bytes;
    if (const auto* text = std::get_if<QString>(&response.data))
        return text->toUtf8();
    if (std::holds_alternative<QJsonValue>(response.data))
        return encodeJsonBytes(std::get<QJsonValue>(response.data)).value_or(QByteArray());
    return response.rawBody;
}

QString codeOf(const HttpError& error)
{
    const QJsonValue code = error.data().toObject().value(QStringLiteral("code"));
    return code.isString() ? code.toString() : QString();
}

}  // namespace

bool isPlaintextPath(const QString& path)
{
    for (const char* prefix : {"/api/crypto/", "/api/admin/", "/api/platform/", "/api/legal/"}) {
        if (path.startsWith(QLatin1String(prefix)))
            return true;
    }
    return path == QLatin1String("/health") || path.startsWith(QLatin1String("/docs"));
}

bool retryableEncryptionCode(const QString& code)
{
    return code == QLatin1String(enc_code::kKeyExpired) || code == QLatin1String(enc_code::kRequired) ||
           code == QLatin1String(enc_code::kReplay);
}

EncryptionInterceptor::EncryptionInterceptor(HttpClient& client, std::shared_ptr<EncryptionSessionManager> manager,
                                             RequestIdSource requestIds, UnixClock clock)
    : client_(client), manager_(std::move(manager)),
      requestIds_(requestIds ? std::move(requestIds)
                             : RequestIdSource([] { return QUuid::createUuid().toString(QUuid::WithoutBraces); })),
      clock_(clock ? std::move(clock) : UnixClock([] { return QDateTime::currentSecsSinceEpoch(); }))
{
}

QByteArray EncryptionInterceptor::encodeBody(const HttpBody& body)
{
    const QString unsupported = QString::fromLatin1(enc_code::kUnsupportedBody);
    switch (body.kind) {
    case HttpBody::Kind::Text: return body.text.toUtf8();
    case HttpBody::Kind::Bytes:
    case HttpBody::Kind::Stream:
        throw EncryptionError(unsupported,
                              QStringLiteral("Multipart and stream request bodies must bypass app encryption"));
    case HttpBody::Kind::None:
    case HttpBody::Kind::Json: break;
    }
    const auto encoded = body.encodedJson();
    if (!encoded)
        throw EncryptionError(unsupported, QStringLiteral("Request body cannot be encoded as JSON"));
    return *encoded;
}

QCoro::Task<std::optional<HttpResponse>> EncryptionInterceptor::onRequest(HttpRequestOptions& options)
{
    if (manager_->keyring().isEmpty() || options.extraFlag(QString::fromLatin1(http_extra::kSkipEncryption)) ||
        isPlaintextPath(options.url().path())) {
        co_return std::nullopt;
    }
    std::exception_ptr failure;
    try {
        co_await seal(options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HttpError error(HttpFailureKind::Unknown, messageOf(failure, QStringLiteral("Unable to encrypt request")));
        error.withCause(failure);
        throw error;
    }
    co_return std::nullopt;
}

QCoro::Task<void> EncryptionInterceptor::seal(HttpRequestOptions& options)
{
    const QUrl url = options.url();
    const EncryptionSessionPtr session = co_await manager_->sessionFor(url);
    if (!session)
        co_return;
    if (!options.extras.contains(kPlainBody))
        options.extras.insert(kPlainBody, QVariant::fromValue(options.body));
    const HttpBody plain = options.extras.value(kPlainBody).value<HttpBody>();
    const QString requestId = requestIds_();
    const QString method = QString::fromLatin1(options.method).toUpper();
    const QString path = labelPath(options);

    removeEncryptionHeaders(options.headers);
    options.headers.set(QStringLiteral("X-Enc-Kid"), session->kid);
    options.headers.set(QStringLiteral("X-Request-Id"), requestId);
    options.extras.insert(kKid, session->kid);
    options.extras.insert(kSession, QVariant::fromValue(session));
    options.extras.insert(kRequestId, requestId);
    options.responseType = HttpResponseType::Bytes;
    if (plain.isNone()) {
        options.body = HttpBody::none();
        co_return;
    }
    const QString timestamp = QString::number(clock_());
    const QByteArray encoded = encodeBody(plain);
    const QString label = manager_->protocol().httpRequestLabel(session->kid, method, path, requestId, timestamp);
    options.body = HttpBody::fromBytes(codec_.sealNow(encoded, label, session->clientToServerKey));
    options.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/octet-stream"));
    options.headers.set(QStringLiteral("X-Enc-Ts"), timestamp);
}

void EncryptionInterceptor::decryptResponse(HttpResponse& response, const HttpRequestOptions& options) const
{
    const QString kid = options.extras.value(kKid).toString();
    const QString requestId = options.extras.value(kRequestId).toString();
    if (kid.isEmpty() || requestId.isEmpty())
        return;
    if (response.header("x-enc") == "1") {
        const QByteArray envelope = bodyBytes(response);
        if (envelope.isEmpty()) {
            throw EncryptionError(QString::fromLatin1(enc_code::kBadEnvelope),
                                  QStringLiteral("Encrypted response has no body"));
        }
        const QString label = manager_->protocol().httpResponseLabel(
            kid, QString::fromLatin1(options.method).toUpper(), labelPath(options), requestId, response.statusCode);
        const auto session = options.extras.value(kSession).value<EncryptionSessionPtr>();
        if (!session || session->kid != kid) {
            throw EncryptionError(QString::fromLatin1(enc_code::kKeyExpired),
                                  QStringLiteral("Encryption session is no longer available"));
        }
        const QByteArray plain = codec_.openNow(envelope, label, session->serverToClientKey);
        const auto json = parseJsonBytes(plain);
        if (!json) {
            throw EncryptionError(QString::fromLatin1(enc_code::kBadEnvelope),
                                  QStringLiteral("Decrypted payload is not valid JSON"));
        }
        response.data = *json;
        response.rawBody = plain;
        response.headers.insert("content-type", "application/json");
        return;
    }
    if (const auto* text = std::get_if<QString>(&response.data)) {
        if (const auto json = parseJsonBytes(text->toUtf8()))
            response.data = *json;
    } else if (const auto* bytes = std::get_if<QByteArray>(&response.data); bytes && !bytes->isEmpty()) {
        if (const auto json = parseJsonBytes(*bytes))
            response.data = *json;
    }
}

QCoro::Task<void> EncryptionInterceptor::onResponse(HttpResponse& response, HttpRequestOptions& options)
{
    if (!options.extras.contains(kKid))
        co_return;
    std::exception_ptr failure;
    try {
        decryptResponse(response, options);
        if (response.statusCode != 204 && response.header("x-enc") != "1") {
            throw EncryptionError(QString::fromLatin1(enc_code::kDowngrade),
                                  QStringLiteral("Encrypted request received a plaintext response"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HttpError error(HttpFailureKind::Unknown, messageOf(failure, QStringLiteral("Unable to decrypt response")));
        putAnswer(error, response);
        error.withCause(failure);
        throw error;
    }
}

QCoro::Task<std::optional<HttpResponse>> EncryptionInterceptor::onError(HttpError& error, HttpRequestOptions& options)
{
    if (!error.hasResponse() || !options.extras.contains(kSession))
        co_return std::nullopt;
    std::exception_ptr failure;
    std::optional<HttpResponse> resolved;
    try {
        HttpResponse answer = answerOf(error);
        decryptResponse(answer, options);
        putAnswer(error, answer);
        const QString code = codeOf(error);
        if (retryableEncryptionCode(code) && !options.extraFlag(kRetryAttempted)) {
            options.extras.insert(kRetryAttempted, true);
            bool resend = true;
            if (code != QLatin1String(enc_code::kReplay)) {
                const QUrl url = options.url();
                manager_->invalidate(url, options.extras.value(kKid).toString());
                const EncryptionSessionPtr renewed = co_await manager_->sessionFor(url);
                resend = renewed != nullptr;
            }
            if (resend) {
                HttpRequestOptions copy = options;
                copy.body = options.extras.value(kPlainBody).value<HttpBody>();
                removeEncryptionHeaders(copy.headers);
                resolved = co_await client_.fetch(copy);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        HttpError wrapped(error.kind(), messageOf(failure, QStringLiteral("Unable to decrypt error response")));
        wrapped.withResponse(error.statusCode().value_or(0), error.body(), error.data(), error.headers());
        wrapped.withCause(failure);
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError& resendError) {
            wrapped.withRequestExtras(resendError.requestExtras());
        } catch (...) {
        }
        error = wrapped;
        co_return std::nullopt;
    }
    co_return resolved;
}

}  // namespace quillo
