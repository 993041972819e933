/*
 * Registers how the legal document page and the profile tab are made, so other screens can show
 * them.
 */
#include "lib/settings/views/settings_routes.h"

#include "lib/screens/auth/legal_links.h"
#include "lib/screens/home/home_shell_page.h"
#include "lib/settings/views/legal_document_page.h"
#include "lib/settings/views/profile_tab.h"

namespace quillo {

void installSettingsRoutes(AppRouter& router)
{
    (void)router;
    // Both builders make a new page without a parent on each call.
    setLegalDocumentPageFactory([](LegalDocumentKind kind, std::optional<QString> tenantCode) -> QWidget* {
        return new LegalDocumentPage(kind, std::move(tenantCode));
    });
    // The home screen's third tab.
    HomeShellPage::setTabPageBuilder(2, [] { return static_cast<QWidget*>(new ProfileTab()); });
}

}  // namespace quillo
