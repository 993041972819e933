#pragma once

#include "lib/transport/api/auth_records.h"

#include <qcorotask.h>

#include <memory>

namespace quillo {

class AppearancePuller;
class IncomingCallStarter;
class PermissionService;
class SecureStore;
class SocketService;

// The services a finished sign-in (or registration) reaches. Only the
// secure store is needed; a service that is missing is skipped.
struct SignInServices {
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<PermissionService> permissions;
    std::shared_ptr<AppearancePuller> appearance;
    std::shared_ptr<IncomingCallStarter> incomingCalls;
    std::shared_ptr<SocketService> socket;

    // Those registered with the service locator.
    static SignInServices fromLocator();
};

// Keeps the session's five keys, then starts, in this order and without
// waiting for any: the notification permission check, the chat request kept
// from before sign-in, the appearance pull, the incoming calls and the
// socket's foreground state. When a key cannot be written the keys are
// deleted again, so that a sign-in reported as failed does not sign the user
// in at the next start; then the write's error is thrown (a failed deletion
// is logged).
QCoro::Task<void> finishSignIn(AuthSession session, SignInServices services);

}  // namespace quillo
