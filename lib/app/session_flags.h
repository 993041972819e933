#pragma once

#include "lib/base/observable.h"

#include <QString>

#include <optional>

namespace quillo {

// App-wide session flags that drive the router's redirect. Both start false;
// resolved turns true at the first setSignedIn and stays true.
Observable<bool>& signedInNotifier();
Observable<bool>& authResolvedNotifier();

bool isSignedIn();
// Records the outcome of a sign-in, sign-out or stored-session check; when
// nothing changed the router still re-runs its redirect.
void setSignedIn(bool value);

// At most one invite code that arrived while it could not be opened yet.
std::optional<QString> pendingInviteCode();
void setPendingInviteCode(std::optional<QString> code);

// Back to a fresh process: flags false, no remembered invite (tests).
void resetSessionFlagsForTesting();

}  // namespace quillo
