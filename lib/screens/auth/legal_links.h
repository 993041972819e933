#pragma once

#include "lib/settings/legal_document_kind.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillo {

// Builds the page of a legal document for an organization (none: the
// personal workspace or no choice yet). The settings subsystem installs it;
// without one a plain page names the document.
using LegalDocumentPageFactory = std::function<QWidget*(LegalDocumentKind kind, std::optional<QString> tenantCode)>;
void setLegalDocumentPageFactory(LegalDocumentPageFactory factory);

// Pushes the document's page over the page of `context` on its router, as a
// plain page rather than a route. Nothing happens outside a router.
void openLegalDocument(QWidget* context, LegalDocumentKind kind, std::optional<QString> tenantCode);

}  // namespace quillo
