#include "lib/settings/views/settings_routes.h"

#include "lib/screens/auth/legal_links.h"
#include "lib/settings/views/legal_document_page.h"

namespace quillo {

void installSettingsRoutes(AppRouter& router)
{
    (void)router;
    setLegalDocumentPageFactory([](LegalDocumentKind kind, std::optional<QString> tenantCode) -> QWidget* {
        return new LegalDocumentPage(kind, std::move(tenantCode));
    });
}

}  // namespace quillo
