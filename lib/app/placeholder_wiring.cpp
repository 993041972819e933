// TEMPORARY: stands in for the service roster until the services exist.
// The change that brings the roster replaces this file.
#include "lib/app/dependencies.h"

#include "lib/app/base/app_preferences.h"

namespace quillo {

QCoro::Task<void> configureDependencies()
{
    // The roster loads the preference store as its first registration; the
    // load is memoized, so this returns the store start-up already read.
    co_await loadPreferenceStore();
}

}  // namespace quillo
