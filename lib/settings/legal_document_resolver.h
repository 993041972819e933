#pragma once

#include "lib/settings/legal_document_kind.h"

#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class TenantEndpointStore;
class TenantRepository;

// Works out where a legal document is served: the organization's API (the
// one configured, else the one the directory names for the code, the
// personal workspace's when there is none), with the organization's code and
// the language as the query. Log tag "[Legal]".
class LegalDocumentResolver {
public:
    LegalDocumentResolver(std::shared_ptr<TenantEndpointStore> endpoints, std::shared_ptr<TenantRepository> tenants);

    // base + "/api/legal/" + the kind's name, ?tenantCode=code (when there is
    // one) &lang=("zh-CN" for "zh", else the code). A blank `tenantCode`
    // counts as none and the stored one is used. Fails when the secure store
    // or the directory lookup does.
    QCoro::Task<QUrl> resolveLegalDocumentUrl(LegalDocumentKind kind, QString languageCode,
                                              std::optional<QString> tenantCode);

private:
    std::shared_ptr<TenantEndpointStore> endpoints_;
    std::shared_ptr<TenantRepository> tenants_;
};

}  // namespace quillo
