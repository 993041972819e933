#pragma once

#include <qcorotask.h>

namespace quillo {

// The contacts subsystem's part of the wiring so far: the friend remark
// store and the friends repository that writes into it, lazy singletons;
// the contacts and friend requests view models, factories.
void registerContactsServices();

// Sign-out, the roster's last place (16): the friend remarks of the account,
// before the secure store is wiped so that the store can still tell whose
// key to remove. Guarded: a failure is logged and sign-out goes on.
QCoro::Task<void> resetContactsSession();

}  // namespace quillo
