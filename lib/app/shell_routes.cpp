/*
 * Binds the splash, consent and not-found pages to the router; the two names must equal those in
 * the route table, and each builder call creates a new widget.
 */
#include "lib/app/shell_routes.h"

#include "lib/app/app_router.h"
#include "lib/screens/not_found/page_not_found_view.h"
#include "lib/screens/privacy/privacy_consent_screen.h"
#include "lib/screens/splash/splash_screen.h"

namespace quillo {

void installShellRoutes(AppRouter& router)
{
    router.setPageBuilder(QStringLiteral("splash"), [](const RouteMatch&) { return new SplashScreen(); });
    router.setPageBuilder(QStringLiteral("first-launch-privacy"),
                          [](const RouteMatch&) { return new PrivacyConsentScreen(); });
    router.setErrorPageBuilder([](const QUrl&) { return new PageNotFoundView(); });
}

}  // namespace quillo
