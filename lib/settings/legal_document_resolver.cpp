/*
 * Builds the address of a legal document from the configured API base, the organization's code and
 * the language. The caller's code comes before the stored one, and the directory is asked for
 * another base only while the configured base is still the directory itself. Exceptions of the
 * awaited calls pass through to the caller.
 */
#include "lib/settings/legal_document_resolver.h"

#include "lib/base/logger.h"
#include "lib/session/company_code_view_model.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/session/tenant_repository.h"

#include <QUrlQuery>

namespace quillo {

LegalDocumentResolver::LegalDocumentResolver(std::shared_ptr<TenantEndpointStore> endpoints,
                                             std::shared_ptr<TenantRepository> tenants)
    : endpoints_(std::move(endpoints)), tenants_(std::move(tenants))
{
}

QCoro::Task<QUrl> LegalDocumentResolver::resolveLegalDocumentUrl(LegalDocumentKind kind, QString languageCode,
                                                                 std::optional<QString> tenantCode)
{
    // Held by the coroutine itself, so both objects last through the waits even if the resolver is
    // destroyed; no member is read after this.
    const auto endpoints = endpoints_;
    const auto tenants = tenants_;
    QString base = co_await endpoints->apiBaseUrl();
    QString code = tenantCode.value_or(QString()).trimmed();
    if (code.isEmpty()) {
        const std::optional<QString> stored = co_await endpoints->tenantCode();
        code = stored.value_or(QString()).trimmed();
    }
    const QString directory = TenantEndpointStore::trimTrailingSlashes(endpoints->directoryEndpoint());
    // Trimmed on both sides, so a base that differs from the directory only by trailing slashes
    // still counts as the directory.
    if (TenantEndpointStore::trimTrailingSlashes(base) == directory) {
        // No organization's API is configured yet: the directory names it.
        if (code.isEmpty())
            code = CompanyCodeViewModel::kPersonalWorkspaceCode;
        const QString lookedUp = co_await tenants->lookupApiBaseUrl(code);
        base = lookedUp;
    }
    QUrl address(TenantEndpointStore::trimTrailingSlashes(base) + QStringLiteral("/api/legal/") +
                 legalDocumentKindName(kind));
    QUrlQuery query;
    // A personal workspace code filled in above is sent too; the parameter is left out only when
    // an API is configured and no code is known.
    if (!code.isEmpty())
        query.addQueryItem(QStringLiteral("tenantCode"), code);
    QString lang = languageCode;
    if (lang == QLatin1String("zh"))
        lang = QStringLiteral("zh-CN");
    query.addQueryItem(QStringLiteral("lang"), lang);
    address.setQuery(query);
    debugLog(QStringLiteral("[Legal] ") + legalDocumentKindName(kind) + QStringLiteral(" url: ") + address.toString());
    co_return address;
}

}  // namespace quillo
