#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quillo {

// One running call of another kind (the group call, the voice meeting) as
// the one-to-one calls see it: those kinds build on the calls, so the calls
// reach them only through what they register here.
struct CallSlotEntry {
    // Its session exists (a meeting counts only while it is not closed).
    std::function<bool()> isActive;
    // The running session, as an identity to compare later; null when none.
    std::function<const void*()> current;
    // Brings its screen back (restores the group session, opens the
    // meeting's room), for the session that `current` gave.
    std::function<void(const void* session)> returnTo;
    // Calls the callback on every change of that session until the answer
    // is called; may be empty when the kind has no change notifier.
    std::function<std::function<void()>(const void* session, std::function<void()> onChange)> follow;
    // Ends the running session the normal way (group calls only).
    std::function<QCoro::Task<void>()> end;
    // The running session's call id, empty when none (group calls only).
    std::function<QString()> callId;
    // The running session reached its end (ended, failed or closed).
    std::function<bool()> hasEnded;
};

struct CallSlotHooks {
    CallSlotEntry group;
    CallSlotEntry meeting;
};

// The entries the group calls and the meetings register at start-up; empty
// entries count as no running call.
CallSlotHooks& callSlotHooks();

// What a slot of another kind calls after its session changed: the in-call
// flag follows, and a notice about an earlier call may hide.
void callSlotChanged();

}  // namespace quillo
