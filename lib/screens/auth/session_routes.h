#pragma once

namespace quillo {

class AppRouter;

// The sign-in subsystem's pages: the company-code step at
// "/organization-code" (Continue to sign-in unless the extra is false; no
// back arrow with hideBackButton=true), the auth tabs screen at "/login"
// (sign-in first, the query's tenantCode) and "/register" (sign-up first, the
// query's tenantCode, else that of the organization given as the extra).
void installSessionRoutes(AppRouter& router);

}  // namespace quillo
