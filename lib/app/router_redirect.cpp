/*
 * Decides where a navigation must go, testing consent first, then an invite link in the location,
 * then whether the session check has finished, and last the signed-in state. An invite that cannot
 * open yet is parked in pendingInvite and taken out on a later pass, once the user is signed in.
 * The one-argument overload feeds this rule from the app-wide flags and stores the parked code
 * back.
 */
#include "lib/app/router_redirect.h"

#include "lib/app/invite_link.h"
#include "lib/app/session_flags.h"
#include "lib/base/app_state.h"

#include <QSet>

namespace quillo {
namespace {

bool isSignInFlowPath(const QString& path)
{
    static const QSet<QString> paths = {
        QStringLiteral("/"),
        QStringLiteral("/login"),
        QStringLiteral("/register"),
        QStringLiteral("/forgot-password"),
        QStringLiteral("/reset-password"),
        QStringLiteral("/otp-verification"),
        QStringLiteral("/organization-code"),
    };
    return paths.contains(path);
}

bool sendsSignedInUsersHome(const QString& path)
{
    // The splash, password and OTP paths are not listed, so a signed-in user is left on them.
    return path == QLatin1String("/login") || path == QLatin1String("/register") ||
           path == QLatin1String(kOrganizationCodePath);
}

QString invitePath(const QString& code)
{
    return QStringLiteral("/g/") + code;
}

}  // namespace

std::optional<QString> routerRedirect(const QUrl& location, const RedirectState& state,
                                      std::optional<QString>& pendingInvite)
{
    const QString path = location.path();
    const auto code = parseInviteLink(location);
    if (!state.consent) {
        if (code)
            pendingInvite = code;
        if (path == QLatin1String(kConsentPath))
            return std::nullopt;
        return QString::fromLatin1(kConsentPath);
    }
    if (path == QLatin1String(kConsentPath))
        return QString::fromLatin1(kSplashPath);
    if (code) {
        if (!state.resolved) {
            pendingInvite = code;
            return QString::fromLatin1(kSplashPath);
        }
        if (!state.signedIn) {
            pendingInvite = code;
            return QString::fromLatin1(kSignedOutLocation);
        }
        // The rewritten "/g/..." location has no scheme, so the next pass does not rewrite it
        // again.
        if (location.scheme().toLower() == QLatin1String(kAppUrlScheme))
            return invitePath(*code);
        return std::nullopt;
    }
    if (!state.resolved)
        return std::nullopt;
    if (state.signedIn && pendingInvite) {
        // Copied before the reset, which destroys the stored code; clearing it makes the invite
        // open once and not on every later navigation.
        const QString remembered = *pendingInvite;
        pendingInvite.reset();
        return invitePath(remembered);
    }
    if (!state.signedIn) {
        // kSignedOutLocation itself passes here, as path() leaves out "?hideBackButton=true";
        // without that the redirect would repeat endlessly.
        if (isSignInFlowPath(path))
            return std::nullopt;
        return QString::fromLatin1(kSignedOutLocation);
    }
    if (sendsSignedInUsersHome(path))
        return QString::fromLatin1(kChatsPath);
    return std::nullopt;
}

std::optional<QString> routerRedirect(const QUrl& location)
{
    const RedirectState state{privacyConsentNotifier().value(), authResolvedNotifier().value(),
                              signedInNotifier().value()};
    std::optional<QString> pending = pendingInviteCode();
    auto target = routerRedirect(location, state, pending);
    setPendingInviteCode(pending);
    return target;
}

}  // namespace quillo
