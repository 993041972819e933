/*
 * Keeps the HTTP client's base URL in step with the endpoint keys of the secure store. A choice is
 * read back by restore() at start-up, written by saveOrganization(), and removed by clearTenant()
 * or wipeAll(), which return to the directory. The methods that change the choice finish their
 * store work before they touch the client, so a store failure that is thrown leaves the base URL
 * as it was. The directory endpoint is stored beside the organization URL, and restore() compares
 * it with the current one to decide whether that URL still counts.
 */
#include "lib/session/tenant_endpoint_store.h"

#include "lib/base/bounded_wait.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/stores/secure_store.h"

#include <QHostAddress>
#include <QUrl>

#include <stdexcept>
#include <vector>

namespace quillo {
namespace {

QString keyName(const char* key)
{
    return QString::fromLatin1(key);
}

// A missing value, an empty one and one of white space alone all count as "nothing stored".
bool isBlank(const std::optional<QString>& value)
{
    return !value || value->trimmed().isEmpty();
}

// Deletes the keys side by side and waits for all of them.
QCoro::Task<void> deleteKeys(std::shared_ptr<SecureStore> store, std::vector<const char*> keys)
{
    // The coroutine holds its own copies of the store pointer and the key list, so both stay valid
    // until the last deletion has ended.
    std::vector<QCoro::Task<void>> deletions;
    for (const char* key : keys)
        deletions.push_back(store->deleteKey(keyName(key)));
    co_await waitAll(std::move(deletions));
}

}  // namespace

TenantEndpointStore::TenantEndpointStore(std::shared_ptr<SecureStore> secureStore,
                                         std::shared_ptr<HttpClient> httpClient,
                                         std::shared_ptr<EncryptionSessionManager> encryptionSessions,
                                         QString directoryEndpoint)
    : secureStore_(std::move(secureStore)), httpClient_(std::move(httpClient)),
      encryptionSessions_(std::move(encryptionSessions)), directoryEndpoint_(std::move(directoryEndpoint))
{
}

QString TenantEndpointStore::trimTrailingSlashes(const QString& text)
{
    // White space goes first, since a blank after the last "/" would hide it from the loop. "
    // api// " trims to 5 characters, `end` stops at 3 and "api" is left; "//" ends up empty.
    QString trimmed = text.trimmed();
    qsizetype end = trimmed.size();
    while (end > 0 && trimmed.at(end - 1) == u'/')
        --end;
    trimmed.truncate(end);
    return trimmed;
}

bool TenantEndpointStore::isAllowedApiBaseUrl(const QString& url)
{
    // Strict mode refuses malformed text that QUrl's default tolerant mode would try to repair.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.isRelative() || parsed.host().isEmpty())
        return false;
    const QString scheme = parsed.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    if (scheme != QLatin1String("http"))
        return false;
    const QString host = parsed.host().toLower();
    // A host that is no numeric address gives a null QHostAddress, which is not a loopback one.
    // Over http, any name but "localhost" is therefore refused without a DNS lookup.
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

void TenantEndpointStore::pointAt(const QString& baseUrl)
{
    httpClient_->setBaseUrl(baseUrl);
}

QCoro::Task<void> TenantEndpointStore::restore()
{
    const QString urlKey = keyName(session_key::kApiBaseUrl);
    const QString directoryKey = keyName(session_key::kDirectoryEnvironment);
    const std::optional<QString> stored = co_await secureStore_->read(urlKey);
    if (isBlank(stored)) {
        co_await secureStore_->deleteKey(directoryKey);
        co_return;
    }
    const std::optional<QString> savedUnder = co_await secureStore_->read(directoryKey);
    // A missing mark is an empty optional and differs from any string, so a URL stored without its
    // directory takes this branch too.
    if (savedUnder != directoryEndpoint_) {
        // Saved by a build with another directory: none of that deployment's keys stay.
        co_await wipeAll();
        co_return;
    }
    // A refused URL throws here and leaves the keys and the directory in place.
    pointAt(trimTrailingSlashes(*stored));
}

QCoro::Task<void> TenantEndpointStore::wipeAll()
{
    const std::vector<const char*> keys = {session_key::kAccessToken,   session_key::kRefreshToken,
                                           session_key::kDeviceId,      session_key::kUserId,
                                           session_key::kLoginResponse, session_key::kApiBaseUrl,
                                           session_key::kTenantCode,    session_key::kDirectoryEnvironment};
    // The key list names the session keys as well as the endpoint keys, so the tokens go together
    // with the server they were used for.
    co_await deleteKeys(secureStore_, keys);
    pointAt(directoryEndpoint_);
    encryptionSessions_->reset();
}

QCoro::Task<void> TenantEndpointStore::saveOrganization(QString apiBaseUrl, QString tenantCode)
{
    // The trimmed form is the one checked, stored and handed to the client, so the check covers
    // exactly the text that is used.
    const QString url = trimTrailingSlashes(apiBaseUrl);
    if (!isAllowedApiBaseUrl(url))
        throw std::invalid_argument("Organization API URL refused: \"" + url.toStdString() + "\"");
    // The URL and its directory mark belong together: restore() wipes everything when it finds the
    // URL without a matching mark.
    std::vector<QCoro::Task<void>> pair;
    pair.push_back(secureStore_->write(keyName(session_key::kApiBaseUrl), url));
    pair.push_back(secureStore_->write(keyName(session_key::kDirectoryEnvironment), directoryEndpoint_));
    co_await waitAll(std::move(pair));
    const QString codeKey = keyName(session_key::kTenantCode);
    co_await secureStore_->write(codeKey, tenantCode);
    // Reached only when all three writes have succeeded. The cached encryption sessions are
    // dropped right after the switch, as they were made with the former server.
    pointAt(url);
    encryptionSessions_->reset();
}

QCoro::Task<void> TenantEndpointStore::clearTenant()
{
    // Unlike wipeAll(), this leaves the tokens, the device id, the user id and the login response
    // in the store.
    const std::vector<const char*> keys = {session_key::kApiBaseUrl, session_key::kTenantCode,
                                           session_key::kDirectoryEnvironment};
    co_await deleteKeys(secureStore_, keys);
    pointAt(directoryEndpoint_);
    encryptionSessions_->reset();
}

QCoro::Task<QString> TenantEndpointStore::apiBaseUrl()
{
    const QString key = keyName(session_key::kApiBaseUrl);
    const std::optional<QString> stored = co_await secureStore_->read(key);
    // The store is read again on each call, and a blank entry counts as none.
    if (!isBlank(stored))
        co_return trimTrailingSlashes(*stored);
    co_return httpClient_->baseUrl();
}

QCoro::Task<std::optional<QString>> TenantEndpointStore::tenantCode()
{
    const QString key = keyName(session_key::kTenantCode);
    co_return co_await secureStore_->read(key);
}

}  // namespace quillo
