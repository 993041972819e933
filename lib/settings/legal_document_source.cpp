/*
 * Tests a document's address against the rule for API base addresses, then fetches it as text
 * through the shared client, with the request marked to skip authorization and encryption.
 */
#include "lib/settings/legal_document_source.h"

#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/http/http_client.h"

#include <stdexcept>

namespace quillo {

LegalDocumentSource::LegalDocumentSource(std::shared_ptr<HttpClient> http) : http_(std::move(http)) {}

bool LegalDocumentSource::isAllowedDocumentUrl(const QUrl& url)
{
    // The query and fragment are cut off first, so the base address rule judges only what comes
    // before them.
    return TenantEndpointStore::isAllowedApiBaseUrl(url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment));
}

QCoro::Task<QString> LegalDocumentSource::fetch(QUrl url)
{
    // Runs before the client is used. In this coroutine the exception reaches the caller when the
    // task is awaited.
    if (!isAllowedDocumentUrl(url))
        throw std::invalid_argument("Legal document address refused: " + url.toString().toStdString());
    const auto http = http_;
    // The client's default headers and time-outs; the address is absolute.
    HttpRequestOptions options = http->newRequest("GET", url.toString(QUrl::FullyEncoded));
    options.responseType = HttpResponseType::Text;
    options.extras.insert(QString::fromLatin1(http_extra::kSkipAuth), true);
    options.extras.insert(QString::fromLatin1(http_extra::kSkipEncryption), true);
    const HttpResponse response = co_await http->fetch(options);
    QString text;
    // A body the client did not hand over as a string is decoded from its raw bytes as UTF-8.
    if (const auto* decoded = std::get_if<QString>(&response.data))
        text = *decoded;
    else
        text = QString::fromUtf8(response.rawBody);
    co_return text;
}

}  // namespace quillo
