#pragma once

#include <memory>

namespace quillo {

class AppPreferences;
class AppRouter;

// The app shell's services: permissions, push and the icon badge, the
// preferences facade and the notification chat opener.
void registerAppServices(std::shared_ptr<AppPreferences> preferences);

// What the shell keeps of the signed-in account: the opener's pending
// request and the pictures fetched with the account's credentials, each
// guarded on its own.
void resetAppSession();

// The shell's own pages: the splash at "/", the consent page, the home frame
// and the not-found page for unknown locations.
void installAppRoutes(AppRouter& router);

}  // namespace quillo
