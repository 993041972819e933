#include "lib/screens/auth/session_routes.h"

#include "lib/app/widgets/app_router.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/demo_organization_page.h"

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
    // Only the demo build: a way from the company-code step to its server.
    if (!demoOrganizationUrl().isEmpty()) {
        router.setPageBuilder(QStringLiteral("input-code-organization"), [](const RouteMatch& match) -> QWidget* {
            const bool toLogin = match.extra.metaType() == QMetaType::fromType<bool>() ? match.extra.toBool() : true;
            return new DemoOrganizationPage(demoOrganizationUrl(), toLogin);
        });
    }
}

}  // namespace quillo
