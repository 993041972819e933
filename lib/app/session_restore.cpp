/*
 * Runs the installed stored-session check, one at a time, and records "signed out" when none is
 * installed or it throws; after a normal return the session flags are left as the restorer set
 * them.
 */
#include "lib/app/session_restore.h"

#include "lib/app/session_flags.h"
#include "lib/base/logger.h"

namespace quillo {
namespace {

struct RestoreState {
    StoredSessionRestorer restorer;
    bool running = false;
};

RestoreState& restoreState()
{
    static RestoreState state;
    return state;
}

}  // namespace

void setStoredSessionRestorer(StoredSessionRestorer restorer)
{
    restoreState().restorer = std::move(restorer);
}

QCoro::Task<void> restoreStoredSession()
{
    auto& state = restoreState();
    if (state.running)
        co_return;
    if (!state.restorer) {
        setSignedIn(false);
        co_return;
    }
    state.running = true;
    // The copy keeps the callable alive while its coroutine is suspended, even if another restorer
    // is installed meanwhile.
    const StoredSessionRestorer restorer = state.restorer;
    try {
        co_await restorer();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] stored auth state unavailable: %1").arg(describeError(error)));
        setSignedIn(false);
    }
    restoreState().running = false;
}

}  // namespace quillo
