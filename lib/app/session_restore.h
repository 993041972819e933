#pragma once

#include <qcorotask.h>

#include <functional>

namespace quillo {

// The stored-session check that ends the splash's wait. The sign-in subsystem
// installs the real check (reading the secure store) once it exists; until
// then — as when no secure store is registered — the check ends at once with
// the user signed out.
using StoredSessionRestorer = std::function<QCoro::Task<void>()>;
void setStoredSessionRestorer(StoredSessionRestorer restorer);

// Runs the check at most once at a time; a second call while one runs returns at once.
QCoro::Task<void> restoreStoredSession();

}  // namespace quillo
