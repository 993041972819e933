#pragma once

#include <qcorotask.h>

namespace quillo {

// Awaited after a language change has been saved, so that a native
// incoming-call UI can pick up the new language. The desktop has none.
QCoro::Task<void> incomingCallPlatformHook();

}  // namespace quillo
