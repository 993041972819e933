/*
 * Keeps one process-wide pointer to the registered call hooks and falls back to a base-class
 * object while it is null.
 */
#include "lib/app/call_hooks.h"

namespace quillo {
namespace {

CallHooks*& registered()
{
    static CallHooks* hooks = nullptr;
    return hooks;
}

}  // namespace

CallHooks::~CallHooks() = default;

bool CallHooks::isAnyCallActive() const
{
    return false;
}

bool CallHooks::isIncomingCallShown() const
{
    return false;
}

void CallHooks::presentIncomingCallIfResumed() {}

void CallHooks::startIncomingCalls() {}

QCoro::Task<void> CallHooks::endAllCallSessions()
{
    co_return;
}

void setCallHooks(CallHooks* hooks)
{
    registered() = hooks;
}

CallHooks& callHooks()
{
    static CallHooks fallback;
    // Chosen anew on each call, so a kept reference does not follow a later setCallHooks().
    return registered() ? *registered() : fallback;
}

}  // namespace quillo
