#pragma once

#include <qcorotask.h>

namespace quillo {

// What a finished sign-in starts in the subsystems above the session. They
// implement these and register them with the service locator; the session
// never includes them.

// The incoming-call pipeline of the one-to-one calls.
class IncomingCallStarter {
public:
    virtual ~IncomingCallStarter();
    virtual QCoro::Task<void> start() = 0;
};

// The theme and language the account keeps on the server.
class AppearancePuller {
public:
    virtual ~AppearancePuller();
    virtual QCoro::Task<void> pull() = 0;
};

}  // namespace quillo
