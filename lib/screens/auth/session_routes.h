#pragma once

namespace quillo {

class AppRouter;

// The sign-in subsystem's pages: the company-code step at
// "/organization-code" (Continue to sign-in unless the extra is false; no
// back arrow with hideBackButton=true), the auth tabs screen at "/login"
// (sign-in first, the query's tenantCode) and "/register" (sign-up first, the
// query's tenantCode, else that of the organization given as the extra), the
// one-time-code screen at "/otp-verification" (the query's phone and
// tenantCode, else the pending registration's, with the pending registration
// and its debug code as the extra; a registration ends signed in on the
// chats), and password recovery at "/forgot-password" (the query's
// tenantCode) and "/reset-password" (the query's phone, country, number and
// tenantCode, each "" when absent).
void installSessionRoutes(AppRouter& router);

}  // namespace quillo
