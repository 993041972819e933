#pragma once

#include <qcorotask.h>

#include <memory>

namespace quillo {

class SecureStore;

// The contacts subsystem's part of the wiring so far: the friend remark
// store and the friends repository that writes into it, lazy singletons;
// the contacts, friend requests, QR card and friends picker view models,
// factories.
void registerContactsServices();

// The secure store the locator holds (the signed-in user's id is read from it).
std::shared_ptr<SecureStore> locateSecureStore();

// Sign-out, the roster's last place (16): the friend remarks of the account,
// before the secure store is wiped so that the store can still tell whose
// key to remove. Guarded: a failure is logged and sign-out goes on.
QCoro::Task<void> resetContactsSession();

}  // namespace quillo
