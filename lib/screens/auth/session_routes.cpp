/*
 * Gives the router one page builder per signed-out route, each turning a RouteMatch into a new
 * screen. Plain strings come from the query and typed objects from the route's extra, which is
 * used only if its type matches exactly; otherwise a default applies. The builders run after
 * installSessionRoutes() has returned, so they capture by value what they need from it.
 */
#include "lib/screens/auth/session_routes.h"

#include "lib/app/session_flags.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/app_router.h"
#include "lib/screens/auth/auth_tabs_screen.h"
#include "lib/screens/auth/forgot_password/forgot_password_screen.h"
#include "lib/screens/auth/otp_verification_screen.h"
#include "lib/screens/auth/register/company_code_screen.h"
#include "lib/screens/auth/reset_password/reset_password_screen.h"
#include "lib/session/otp_verification_extra.h"

namespace quillo {

void installSessionRoutes(AppRouter& router)
{
    const QString tenantKey = QStringLiteral("tenantCode");
    router.setPageBuilder(QStringLiteral("login"), [tenantKey](const RouteMatch& match) -> QWidget* {
        return new AuthTabsScreen(0, match.queryValue(tenantKey), std::nullopt);
    });
    router.setPageBuilder(QStringLiteral("register"), [tenantKey](const RouteMatch& match) -> QWidget* {
        std::optional<OrganizationLookupResult> organization;
        // With another type or no extra the organization stays empty. Calling value() without this
        // test would yield a default-constructed organization that looks like a found one.
        if (match.extra.metaType() == QMetaType::fromType<OrganizationLookupResult>())
            organization = match.extra.value<OrganizationLookupResult>();
        return new AuthTabsScreen(1, match.queryValue(tenantKey), organization);
    });
    // An extra of false gives toLogin == false, while no extra, or the string "false", gives true,
    // since only a real bool is read.
    router.setPageBuilder(QStringLiteral("input-code-organization"), [](const RouteMatch& match) -> QWidget* {
        // Continue leads to sign-in unless the extra says false; sign-out and
        // the redirect hide the back button.
        const bool toLogin = match.extra.metaType() == QMetaType::fromType<bool>() ? match.extra.toBool() : true;
        // Only the exact text "true" hides the button; "1", "TRUE" or a missing parameter leaves
        // it visible.
        const bool showBack = match.queryValue(QStringLiteral("hideBackButton")) != QStringLiteral("true");
        return new CompanyCodeScreen(toLogin, showBack);
    });
    router.setPageBuilder(QStringLiteral("otp-verification"), [tenantKey](const RouteMatch& match) -> QWidget* {
        std::optional<RegisterRequest> pending;
        std::optional<QString> debugCode;
        if (match.extra.metaType() == QMetaType::fromType<OtpVerificationExtra>()) {
            const auto extra = match.extra.value<OtpVerificationExtra>();
            pending = extra.pending;
            debugCode = extra.debugCode;
        }
        // The query wins over the pending registration: "A1" in the query and "B2" in pending give
        // "A1", no query value gives "B2", and neither gives an empty string.
        QString tenantCode = match.queryValue(tenantKey).value_or(QString());
        if (!match.queryValue(tenantKey) && pending)
            tenantCode = pending->tenantCode.value_or(QString());
        // A finished registration signs in and lands on the chats.
        const auto signedIn = [] {
            // The flag is set first, so whatever runs on the way to the chats already sees a
            // signed-in user.
            setSignedIn(true);
            goToChats();
        };
        return new OtpVerificationScreen(match.queryValue(QStringLiteral("phone")).value_or(QString()), pending,
                                         tenantCode, debugCode, signedIn);
    });
    // The optional is passed on as it is, so this screen can tell a missing code from a given one.
    router.setPageBuilder(QStringLiteral("forgot-password"), [tenantKey](const RouteMatch& match) -> QWidget* {
        return new ForgotPasswordScreen(match.queryValue(tenantKey));
    });
    router.setPageBuilder(QStringLiteral("reset-password"), [](const RouteMatch& match) -> QWidget* {
        const auto query = [&match](const char* key) {
            return match.queryValue(QString::fromLatin1(key)).value_or(QString());
        };
        // All four arguments are strings, so the compiler would not notice two of them swapped;
        // keep them in the constructor's order.
        return new ResetPasswordScreen(query("phone"), query("country"), query("number"), query("tenantCode"));
    });
}

}  // namespace quillo
