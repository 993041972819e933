/*
 * Keeps the single hook registry and, on a slot change, updates the in-call flag before rechecking
 * the notice.
 */
#include "lib/calls/call_slot_hooks.h"

#include "lib/calls/active_call_session.h"
#include "lib/calls/in_call_notifier.h"

namespace quillo {

CallSlotHooks& callSlotHooks()
{
    static CallSlotHooks hooks;
    return hooks;
}

void callSlotChanged()
{
    inCallNotifier().setValue(isAnyCallActiveNow());
    alreadyOnCallNoticeSlotChanged();
}

}  // namespace quillo
