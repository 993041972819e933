/*
 * Supplies the identity headers for media fetched outside the HTTP client and decides which
 * addresses may receive them. The two parts are separate: mediaAuthHeaders looks at no address, so
 * its callers have to ask isTrustedApiUrl themselves. That check compares origin keys from
 * EncryptionSessionManager, not text prefixes. The one-argument form gathers the current base URL
 * and the environment value, then leaves the decision to the three-argument form.
 */
#include "lib/transport/http/media_auth_headers.h"

#include "lib/base/env_store.h"
#include "lib/base/service_locator.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/language_interceptor.h"
#include "lib/transport/stores/secure_store.h"

#include <QUrl>

namespace quillo {

QCoro::Task<std::optional<QMap<QString, QString>>> mediaAuthHeaders()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<SecureStore>())
        co_return std::nullopt;
    std::optional<QString> token;
    try {
        const auto store = locator.get<SecureStore>();
        const QString key = QString::fromLatin1(session_key::kAccessToken);
        token = co_await store->read(key);
    } catch (...) {
        co_return std::nullopt;
    }
    // A token of nothing but white space counts as no token.
    if (!token || token->trimmed().isEmpty())
        co_return std::nullopt;
    const QString trimmed = token->trimmed();
    co_return QMap<QString, QString>{
        {QStringLiteral("Authorization"), QStringLiteral("Bearer ") + trimmed},
        {QStringLiteral("accessToken"), trimmed},
        {QStringLiteral("lang"), LanguageInterceptor::appLocaleApiLanguage()},
    };
}

bool isTrustedApiUrl(const QString& url, const QString& apiBaseUrl, const std::optional<QString>& envBaseUrl)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("data:"), Qt::CaseInsensitive) ||
        trimmed.startsWith(QLatin1String("blob:"), Qt::CaseInsensitive)) {
        return false;
    }
    // "//host/..." names another host without a scheme; it is not relative.
    if (trimmed.startsWith(u'/'))
        return !trimmed.startsWith(QLatin1String("//"));
    const QUrl candidate(trimmed, QUrl::StrictMode);
    const QString scheme = candidate.scheme().toLower();
    // A path without a leading slash, such as "img/a.png", also ends here, because it has no
    // scheme or host.
    if (!candidate.isValid() || candidate.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        return false;
    }
    const QString origin = EncryptionSessionManager::originKey(candidate);
    const QUrl api(apiBaseUrl.trimmed(), QUrl::StrictMode);
    // An empty base URL has no host and matches nothing, so without a registered client only the
    // environment value can admit an absolute URL.
    if (api.isValid() && !api.host().isEmpty() && EncryptionSessionManager::originKey(api) == origin)
        return true;
    if (envBaseUrl) {
        const QUrl env(envBaseUrl->trimmed(), QUrl::StrictMode);
        // The https condition applies to this origin alone: an http environment value is ignored
        // even when it equals the candidate's origin.
        if (env.isValid() && env.scheme().toLower() == QLatin1String("https") && !env.host().isEmpty() &&
            EncryptionSessionManager::originKey(env) == origin) {
            return true;
        }
    }
    return false;
}

bool isTrustedApiUrl(const QString& url)
{
    QString apiBaseUrl;
    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<HttpClient>())
        apiBaseUrl = locator.get<HttpClient>()->baseUrl();
    return isTrustedApiUrl(url, apiBaseUrl, EnvStore::instance().maybeGet(QStringLiteral("base_url")));
}

}  // namespace quillo
