/*
 * Finds an organization in the directory by its company code, and asks the organization's API for
 * the current tenant. Both lookups trim the code, build the address with documentUrl() and load it
 * through fetchDocument(), which turns an HttpError into an OrganizationLookupError by way of
 * mapOrganizationLookupError(). Each lookup then judges the body by its own rules:
 * lookupOrganization() wants a name and a URL, lookupApiBaseUrl() the URL alone. The repository
 * changes neither the base URL nor the stored keys.
 */
#include "lib/session/tenant_repository.h"

#include "lib/models/json_reader.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace quillo {
namespace {

// What the directory answered: the status and the body as JSON (undefined
// when it was empty or no JSON).
struct DirectoryAnswer {
    int status = 0;
    QJsonValue body;
};

QCoro::Task<DirectoryAnswer> fetchDocument(std::shared_ptr<HttpClient> client, QString url)
{
    HttpRequestOptions request = client->newRequest("GET", url);
    request.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    request.extras.insert(QString::fromLatin1(http_extra::kSkipLanguage), true);
    // The directory is another host than the organization's: it gets no token.
    request.extras.insert(QString::fromLatin1(http_extra::kSkipAuth), true);
    HttpResponse response;
    // Only an HttpError is kept here and mapped below; an exception of another type leaves the
    // coroutine unchanged.
    std::optional<HttpError> failure;
    try {
        response = co_await client->fetch(std::move(request));
    } catch (const HttpError& error) {
        failure = error;
    }
    if (failure)
        throw TenantRepository::mapOrganizationLookupError(*failure);
    DirectoryAnswer answer;
    answer.status = response.statusCode;
    // A body that cannot be read as JSON is no exception here. It becomes Undefined, fails the
    // callers' isObject() test and is reported by them with the HTTP status.
    answer.body = response.json().value_or(QJsonValue(QJsonValue::Undefined));
    co_return answer;
}

// The first characters of a text by code point, so that a character outside
// the basic plane is never cut in half.
QString firstCharacters(const QString& text, int count)
{
    QString taken;
    int seen = 0;
    // `seen` counts characters while `i` counts UTF-16 units. For a surrogate pair followed by
    // "ab" and a count of 2, the steps are 2 units and 1 unit, so 3 units are taken. A high
    // surrogate at the very end counts as one unit, which keeps the index within the text.
    for (qsizetype i = 0; i < text.size() && seen < count; ++seen) {
        const qsizetype width = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        taken += text.mid(i, width);
        i += width;
    }
    return taken;
}

}  // namespace

TenantRepository::TenantRepository(std::shared_ptr<HttpClient> httpClient,
                                   std::shared_ptr<TenantEndpointStore> endpoints, std::shared_ptr<ApiClient> apiClient)
    : httpClient_(std::move(httpClient)), endpoints_(std::move(endpoints)), apiClient_(std::move(apiClient))
{
}

// Expects a code that is already trimmed and not empty. The code "A/B 1" gives a path ending in
// "/t/A%2FB%201.json", so a "/" in a code cannot lead to another directory level.
QString TenantRepository::documentUrl(const QString& trimmedCode) const
{
    QString base = endpoints_->directoryEndpoint();
    while (base.endsWith(u'/'))
        base.chop(1);
    // As one path segment: "/", "#", "?", blanks and non-ASCII all escaped.
    const QByteArray segment = QUrl::toPercentEncoding(trimmedCode, "!*'()");
    return base + QStringLiteral("/t/") + QString::fromLatin1(segment) + QStringLiteral(".json");
}

QCoro::Task<OrganizationLookupResult> TenantRepository::lookupOrganization(QString code)
{
    const QString trimmed = code.trimmed();
    // Without this test an empty code would request the document "/t/.json".
    if (trimmed.isEmpty())
        throw OrganizationLookupError(OrganizationLookupError::kCodeRequired);
    const QString address = documentUrl(trimmed);
    const DirectoryAnswer answer = co_await fetchDocument(httpClient_, address);
    if (!answer.body.isObject())
        throw OrganizationLookupError(OrganizationLookupError::kInvalidResponse, answer.status);
    // A name or URL of another kind than text fails the read itself.
    const JsonReader entry(answer.body.toObject(), QStringLiteral("OrganizationDirectoryEntry"));
    const std::optional<QString> name = entry.text(QStringLiteral("name"));
    const std::optional<QString> apiBaseUrl = entry.text(QStringLiteral("apiBaseUrl"));
    // The name is tested before the URL, so an entry that lacks both is reported as not found.
    // Trimming serves the test only; the result keeps the name as received.
    if (!name || name->trimmed().isEmpty())
        throw OrganizationLookupError(OrganizationLookupError::kNotFound, answer.status);
    // A missing URL and a blank one end in the same error. A trailing "/" may stay, because
    // TenantEndpointStore::saveOrganization() removes it when the result is saved.
    const QString url = apiBaseUrl.value_or(QString()).trimmed();
    if (url.isEmpty())
        throw OrganizationLookupError(OrganizationLookupError::kApiUrlUnavailable, answer.status);
    OrganizationLookupResult result;
    result.name = *name;
    result.code = trimmed;
    result.initials = organizationInitials(*name);
    result.apiBaseUrl = url;
    co_return result;
}

QCoro::Task<QString> TenantRepository::lookupApiBaseUrl(QString code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        throw OrganizationLookupError(OrganizationLookupError::kCodeRequired);
    const QString address = documentUrl(trimmed);
    const DirectoryAnswer answer = co_await fetchDocument(httpClient_, address);
    // A body that is no object converts to an empty one, and a value that is no text becomes an
    // empty string. Both therefore end in kApiUrlUnavailable below, whereas lookupOrganization()
    // lets its reader fail on a URL of the wrong type.
    const QJsonValue value = answer.body.toObject().value(QStringLiteral("apiBaseUrl"));
    QString found = value.isString() ? value.toString().trimmed() : QString();
    // A value made of slashes alone ends up empty here and is refused as unavailable.
    while (found.endsWith(u'/'))
        found.chop(1);
    if (!answer.body.isObject() || found.isEmpty())
        throw OrganizationLookupError(OrganizationLookupError::kApiUrlUnavailable, answer.status);
    co_return found;
}

QCoro::Task<TenantInfo> TenantRepository::currentTenant()
{
    co_return co_await apiClient_->getMyTenant();
}

// The order of the tests decides the result: first the two statuses, then a message from the
// server, then the kind of failure. A message thus wins over the general connection text.
OrganizationLookupError TenantRepository::mapOrganizationLookupError(const HttpError& failure)
{
    const std::optional<int> status = failure.statusCode();
    // A failure without a status is an empty optional, which equals neither number. A 400 is
    // reported with status 404, so callers see one "not found" case.
    if (status == 404 || status == 400)
        return OrganizationLookupError(OrganizationLookupError::kNotFound, 404);
    const ApiError apiError = ApiError::fromHttpError(failure);
    if (const std::optional<QString> message = apiError.message())
        return OrganizationLookupError(*message, status, apiError);
    switch (failure.kind()) {
    case HttpFailureKind::ConnectionTimeout:
    case HttpFailureKind::ReceiveTimeout:
    case HttpFailureKind::ConnectionError:
        return OrganizationLookupError(OrganizationLookupError::kUnableToConnect, status, apiError);
    default: break;
    }
    return OrganizationLookupError(OrganizationLookupError::kNotFound, status, apiError);
}

QString TenantRepository::organizationInitials(const QString& name)
{
    const QString trimmed = name.trimmed();
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = trimmed.split(blanks, Qt::SkipEmptyParts);
    // A name of one word skips this block: "acme" has a single part and is cut to "AC" below.
    if (words.size() >= 2) {
        // Upper-casing follows the cut, so the result can exceed two characters: "ß" becomes "SS".
        const QString initials = (firstCharacters(words.at(0), 1) + firstCharacters(words.at(1), 1)).toUpper();
        if (!initials.isEmpty())
            return initials;
    }
    // Two characters or fewer: the whole name.
    return firstCharacters(trimmed, 2).toUpper();
}

}  // namespace quillo
