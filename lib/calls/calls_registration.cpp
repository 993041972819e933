#include "lib/calls/calls_registration.h"

#include "lib/base/app_preferences.h"
#include "lib/calls/incoming_call_platform_hook.h"

namespace quillo {

void registerCallsServices()
{
    // Once per process: the wiring runs once, so the listener is added once.
    addLanguageSavedListener(&incomingCallPlatformHook);
}

}  // namespace quillo
