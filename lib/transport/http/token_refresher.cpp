/*
 * Trades the stored refresh token for a new session and saves that session. Callers enter through
 * refreshOnce, which has SingleFlight run refreshTokens. The run reads the token, posts it and
 * sorts failures in two: a refusal gives none, while a failure that leaves the session's fate open
 * is thrown. Writing starts only once the answer has been parsed, so a failed request leaves the
 * stored tokens as they were.
 */
#include "lib/transport/http/token_refresher.h"

#include "lib/models/json_reader.h"
#include "lib/transport/api/auth_records.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

namespace {
// The server's code of a failed call, upper-cased; empty when it gave none.
QString serverCode(const HttpError& error)
{
    // A body that is not a JSON object turns into an empty object here, so the result is the empty
    // text and not an error.
    const QJsonValue code = error.data().toObject().value(QStringLiteral("code"));
    if (code.isString())
        return code.toString().trimmed().toUpper();
    if (code.isDouble())
        return QString::number(code.toDouble());
    return {};
}
}  // namespace

TokenRefresher::TokenRefresher(HttpClient& client, std::shared_ptr<SecureStore> store)
    : client_(client), store_(std::move(store))
{
}

QCoro::Task<std::optional<QString>> TokenRefresher::refreshOnce()
{
    // The attempt captures this, so the refresher must outlive a refresh that is still running.
    SingleFlight<std::optional<QString>>::Attempt attempt = [this] { return refreshTokens(); };
    co_return co_await flight_.run(attempt);
}

QCoro::Task<std::optional<QString>> TokenRefresher::refreshTokens()
{
    const QString refreshKey = QString::fromLatin1(session_key::kRefreshToken);
    const auto stored = co_await store_->read(refreshKey);
    if (!stored || stored->trimmed().isEmpty())
        co_return std::nullopt;

    HttpRequestOptions request = client_.newRequest("POST", QStringLiteral("/api/auth/refresh"));
    request.extras.insert(QString::fromLatin1(http_extra::kSkipAuth), true);
    request.headers.set(QStringLiteral("lang"), QStringLiteral("en"));
    request.body = HttpBody::fromJson(RefreshTokenRequest{*stored}.toJson());

    HttpResponse response;
    std::optional<HttpError> failure;
    try {
        response = co_await client_.fetch(request);
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure) {
        // Without an answer the status becomes 0, which is none of the refusal codes, so a
        // time-out is thrown. A 401 with code "enc_x" is thrown too, since serverCode upper-cases
        // it before the prefix test.
        const int status = failure->statusCode().value_or(0);
        if (!serverCode(*failure).startsWith(QLatin1String("ENC_")) &&
            (status == 400 || status == 401 || status == 403)) {
            co_return std::nullopt;
        }
        throw *failure;
    }
    const auto data = response.json();
    if (!data || !data->isObject())
        throw JsonFormatError(QStringLiteral("AuthSession"), QStringLiteral("expected an object"));
    const AuthSession session = AuthSession::fromJson(data->toObject());

    const QString accessKey = QString::fromLatin1(session_key::kAccessToken);
    const QString deviceKey = QString::fromLatin1(session_key::kDeviceId);
    // The new token is returned only after all three writes have ended.
    co_await store_->write(accessKey, session.accessToken);
    co_await store_->write(refreshKey, session.refreshToken);
    co_await store_->write(deviceKey, session.deviceId);
    co_return session.accessToken;
}

}  // namespace quillo
