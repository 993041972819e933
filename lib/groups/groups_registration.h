#pragma once

#include <qcorotask.h>

namespace quillo {

// The groups subsystem's part of the start-up wiring: the group access cache,
// a lazy singleton over the app preferences and the signed-in user's id, and
// the group detail view model, a factory over a group row with the group
// repository and that cache.
void registerGroupsServices();

// Sign-out, the roster's place 9: every account's group access and check-in
// snapshots go (GroupAccessCache::clearAll, awaited); a failure is logged and
// the roster goes on.
QCoro::Task<void> resetGroupsSession();

}  // namespace quillo
