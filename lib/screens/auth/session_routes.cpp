#include "lib/screens/auth/session_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/register/company_code_screen.h"

namespace quillo {

void installSessionRoutes(AppRouter& router)
{
    const QString tenantKey = QStringLiteral("tenantCode");
    router.setPageBuilder(QStringLiteral("login"), [tenantKey](const RouteMatch& match) -> QWidget* {
        return new AuthTabsScreen(0, match.queryValue(tenantKey), std::nullopt);
    });
    router.setPageBuilder(QStringLiteral("register"), [tenantKey](const RouteMatch& match) -> QWidget* {
        std::optional<OrganizationLookupResult> organization;
        if (match.extra.metaType() == QMetaType::fromType<OrganizationLookupResult>())
            organization = match.extra.value<OrganizationLookupResult>();
        return new AuthTabsScreen(1, match.queryValue(tenantKey), organization);
    });
    router.setPageBuilder(QStringLiteral("input-code-organization"), [](const RouteMatch& match) -> QWidget* {
        // Continue leads to sign-in unless the extra says false; sign-out and
        // the redirect hide the back button.
        const bool toLogin = match.extra.metaType() == QMetaType::fromType<bool>() ? match.extra.toBool() : true;
        const bool showBack = match.queryValue(QStringLiteral("hideBackButton")) != QStringLiteral("true");
        return new CompanyCodeScreen(toLogin, showBack);
    });
}

}  // namespace quillo
