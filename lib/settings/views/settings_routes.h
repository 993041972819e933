#pragma once

namespace quillo {

class AppRouter;

// The settings pages other screens open: so far the legal document page,
// which the legal links push over the current page, and the profile tab,
// which the home screen takes as its third tab.
void installSettingsRoutes(AppRouter& router);

}  // namespace quillo
