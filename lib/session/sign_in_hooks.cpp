/*
 * Defines the two hook interfaces' virtual destructors out of line.
 */
#include "lib/session/sign_in_hooks.h"

namespace quillo {

IncomingCallStarter::~IncomingCallStarter() = default;

AppearancePuller::~AppearancePuller() = default;

}  // namespace quillo
