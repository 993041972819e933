#pragma once

#include "lib/session/organization_lookup_error.h"
#include "lib/session/organization_lookup_result.h"
#include "lib/transport/api/auth_records.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class ApiClient;
class HttpClient;
class HttpError;
class TenantEndpointStore;

// The organization directory and the signed-in user's tenant. The directory
// is a static JSON document per company code, {"apiBaseUrl", "name"}, under
// "/t/<code>.json" of the build's directory endpoint (the endpoint store
// knows it), another host than any organization's: the lookups go through the shared HTTP client with neither
// the language header nor credentials. Nothing is cached, retried or saved
// here; saving the organization found is the caller's step.
class TenantRepository {
public:
    TenantRepository(std::shared_ptr<HttpClient> httpClient, std::shared_ptr<TenantEndpointStore> endpoints,
                     std::shared_ptr<ApiClient> apiClient);

    // The organization of a company code: its name as the directory has it,
    // the code trimmed (case kept), the initials of the name and the API base
    // URL trimmed (a trailing "/" kept). Fails with OrganizationLookupError;
    // a document whose name or URL is no text fails as its read does.
    QCoro::Task<OrganizationLookupResult> lookupOrganization(QString code);
    // Only the API base URL, trimmed and without trailing "/"s; the name is
    // not read. Fails with OrganizationLookupError.
    QCoro::Task<QString> lookupApiBaseUrl(QString code);
    // GET /api/tenants/me of the organization's own API.
    QCoro::Task<TenantInfo> currentTenant();

    // The document's address for a code, percent-encoded as one path segment.
    QString documentUrl(const QString& trimmedCode) const;

    // A failed directory request as the error the screens show: a 400 or 404
    // is "Organization not found" with status 404; else the directory's own
    // message; else "Unable to connect. ..." for a time-out or a broken
    // connection; else "Organization not found".
    static OrganizationLookupError mapOrganizationLookupError(const HttpError& failure);
    // The first letters of the first two words of the name, else its first
    // two characters, upper-cased: "Acme Design Team" → "AD", "acme" → "AC".
    static QString organizationInitials(const QString& name);

private:
    std::shared_ptr<HttpClient> httpClient_;
    std::shared_ptr<TenantEndpointStore> endpoints_;
    std::shared_ptr<ApiClient> apiClient_;
};

}  // namespace quillo
