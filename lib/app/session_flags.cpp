#include "lib/app/session_flags.h"

#include "lib/app/ui_hooks.h"

namespace quillo {
namespace {
std::optional<QString>& pendingInvite()
{
    static std::optional<QString> code;
    return code;
}
}  // namespace

Observable<bool>& signedInNotifier()
{
    static Observable<bool> notifier(false);
    return notifier;
}

Observable<bool>& authResolvedNotifier()
{
    static Observable<bool> notifier(false);
    return notifier;
}

bool isSignedIn()
{
    return signedInNotifier().value();
}

void setSignedIn(bool value)
{
    const bool changed = signedInNotifier().value() != value;
    const bool wasResolved = authResolvedNotifier().value();
    if (changed)
        signedInNotifier().setValue(value);
    authResolvedNotifier().setValue(true);
    // The router refreshes on its own when a flag changes; a repeated call
    // must still re-run the redirect, so that a pending invite opens.
    if (!changed && wasResolved)
        refreshRouter();
}

std::optional<QString> pendingInviteCode()
{
    return pendingInvite();
}

void setPendingInviteCode(std::optional<QString> code)
{
    pendingInvite() = std::move(code);
}

void resetSessionFlagsForTesting()
{
    signedInNotifier().setValue(false);
    authResolvedNotifier().setValue(false);
    pendingInvite().reset();
}

}  // namespace quillo
