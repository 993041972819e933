#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillo {

inline constexpr const char* kSplashPath = "/";
inline constexpr const char* kConsentPath = "/first-launch-privacy";
inline constexpr const char* kChatsPath = "/chats";
inline constexpr const char* kOrganizationCodePath = "/organization-code";
// Where signed-out users land: the company-code page without a back button.
inline constexpr const char* kSignedOutLocation = "/organization-code?hideBackButton=true";

// The redirect's inputs, so the rule can be checked on its own.
struct RedirectState {
    bool consent = false;
    bool resolved = false;
    bool signedIn = false;
};

// Where the location must go instead, or none to stay. Remembers or clears
// the pending invite code as the rule requires.
std::optional<QString> routerRedirect(const QUrl& location, const RedirectState& state,
                                      std::optional<QString>& pendingInvite);
// The same over the app-wide flags and the process's pending invite.
std::optional<QString> routerRedirect(const QUrl& location);

}  // namespace quillo
