#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/settings/legal_document_kind.h"

#include <QString>
#include <QUrl>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class LegalDocumentResolver;

// The state of one legal document page: the document's address once
// resolved, and whether the page stands loading or failed. A new instance
// per page (a factory over the kind); load never fails.
class LegalDocumentViewModel : public ViewModelBase, public std::enable_shared_from_this<LegalDocumentViewModel> {
    Q_OBJECT

public:
    LegalDocumentViewModel(LegalDocumentKind kind, std::shared_ptr<LegalDocumentResolver> resolver);

    LegalDocumentKind kind() const { return kind_; }
    LegalWebStatus status() const { return status_; }
    const std::optional<QUrl>& documentUrl() const { return documentUrl_; }

    // Loading with no address, then the resolved address (the status stays
    // loading: the page takes over) or, on failure, the failure status with
    // the log line "[legal] resolve uri failed: ".
    QCoro::Task<void> load(QString languageCode, std::optional<QString> tenantCode);
    // The page could not show the resolved document.
    void reportDocumentFailure();

private:
    static QCoro::Task<void> loadWith(std::shared_ptr<LegalDocumentViewModel> self, QString languageCode,
                                      std::optional<QString> tenantCode);

    LegalDocumentKind kind_;
    std::shared_ptr<LegalDocumentResolver> resolver_;
    LegalWebStatus status_ = LegalWebStatus::loading;
    std::optional<QUrl> documentUrl_;
    int generation_ = 0;
};

}  // namespace quillo
