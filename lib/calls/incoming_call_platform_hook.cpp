/*
 * Finishes at once, so whoever awaits it goes straight on.
 */
#include "lib/calls/incoming_call_platform_hook.h"

namespace quillo {

QCoro::Task<void> incomingCallPlatformHook()
{
    co_return;
}

}  // namespace quillo
