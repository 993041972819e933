#pragma once

#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class HttpClient;

// Fetches a legal document's HTML through the shared HTTP client. The
// documents are public: the request carries no credentials and is never
// sealed. Only https addresses are fetched, or http on a loopback host (the
// rule the organization addresses of sign-up follow), so a document the
// directory points elsewhere is never read in the clear.
class LegalDocumentSource {
public:
    explicit LegalDocumentSource(std::shared_ptr<HttpClient> http);

    static bool isAllowedDocumentUrl(const QUrl& url);
    // The answer's text; throws std::invalid_argument for a refused address
    // and the HTTP client's error for a failed request.
    QCoro::Task<QString> fetch(QUrl url);

private:
    std::shared_ptr<HttpClient> http_;
};

}  // namespace quillo
