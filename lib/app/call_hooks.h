#pragma once

#include <qcorotask.h>

namespace quillo {

// What the root view and the session services ask of the call subsystems
// (one-to-one calls, group calls and voice meetings). Those subsystems
// register their implementation when they start; until then no call runs,
// no incoming call is on screen and the other operations do nothing. Tests
// register their own.
class CallHooks {
public:
    virtual ~CallHooks();

    // A one-to-one call session, a group call session or a joined voice meeting exists.
    virtual bool isAnyCallActive() const;
    // The incoming-call screen shows a call now.
    virtual bool isIncomingCallShown() const;
    // Shows an incoming call that arrived while the app was in the background.
    virtual void presentIncomingCallIfResumed();
    // Starts the incoming-call pipeline for the signed-in user.
    virtual void startIncomingCalls();
    // Hangs up the running one-to-one call session and the running group
    // call session, each the normal way (its leave request is sent), side by
    // side; completes when both have ended. A kind with no running session
    // is skipped; a voice meeting is never touched. Teen mode calls it when a
    // lock begins.
    virtual QCoro::Task<void> endAllCallSessions();
};

// Not owned; null restores the do-nothing hooks.
void setCallHooks(CallHooks* hooks);
CallHooks& callHooks();

inline bool isAnyCallActive()
{
    return callHooks().isAnyCallActive();
}

}  // namespace quillo
