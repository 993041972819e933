/*
 * Turns a session received from the server into a stored one and then starts what a signed-in user
 * needs. finishSignIn first awaits the five key writes; a failure there leads to undoSessionKeys
 * and a rethrow, so nothing further starts. On success the follow-up work runs as detached tasks
 * that the caller doesn't wait for. The services come in as a SignInServices value, which
 * fromLocator fills with null for what is not registered.
 */
#include "lib/session/sign_in_completion.h"

#include "lib/app/notifications/notification_chat_opener.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/base/bounded_wait.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/session/sign_in_hooks.h"
#include "lib/session/store_auth_session.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

#include <vector>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("SignIn");

// Checks before the lookup, so a service that is not registered gives null rather than reaching
// get.
template <typename T> std::shared_ptr<T> registered()
{
    auto& locator = ServiceLocator::instance();
    return locator.isRegistered<T>() ? locator.get<T>() : nullptr;
}

// This and the next two wrappers take the service pointer by value: the coroutine frame then owns
// a share of it, and the service outlives a detached run even if the other holders let go.
QCoro::Task<void> askNotificationPermission(std::shared_ptr<PermissionService> permissions)
{
    co_await permissions->ensureNotificationPermission();
}

QCoro::Task<void> pullAppearance(std::shared_ptr<AppearancePuller> appearance)
{
    co_await appearance->pull();
}

QCoro::Task<void> startIncomingCalls(std::shared_ptr<IncomingCallStarter> incomingCalls)
{
    co_await incomingCalls->start();
}

// Deletes the five session keys side by side; a failure is logged.
QCoro::Task<void> undoSessionKeys(std::shared_ptr<SecureStore> store)
{
    // storeAuthSession may have stopped after any of its writes, so the five keys are deleted
    // without asking which were written. A std::exception ends in the log here, which lets the
    // caller still throw the write's own error.
    try {
        std::vector<QCoro::Task<void>> deletions;
        // QCoro tasks start when they are created, so the deletions are already under way while
        // the vector is being filled.
        for (const char* key : {session_key::kAccessToken, session_key::kRefreshToken, session_key::kDeviceId,
                                session_key::kUserId, session_key::kLoginResponse})
            deletions.push_back(store->deleteKey(QString::fromLatin1(key)));
        co_await waitAll(std::move(deletions));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[%1] Session keys of a failed sign-in could not be deleted: %2")
                     .arg(kTag, describeError(error)));
    }
}

}  // namespace

SignInServices SignInServices::fromLocator()
{
    SignInServices services;
    services.secureStore = registered<SecureStore>();
    services.permissions = registered<PermissionService>();
    services.appearance = registered<AppearancePuller>();
    services.incomingCalls = registered<IncomingCallStarter>();
    services.socket = registered<SocketService>();
    return services;
}

QCoro::Task<void> finishSignIn(AuthSession session, SignInServices services)
{
    // C++ forbids co_await inside a catch block. The exception is therefore held here, and the
    // undo runs after the handler has ended.
    std::exception_ptr failure;
    try {
        // The secure store is dereferenced without a check, so it must be set; the other four
        // members are tested before use.
        co_await storeAuthSession(*services.secureStore, session);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await undoSessionKeys(services.secureStore);
        std::rethrow_exception(failure);
    }
    // Side by side, in this order, none awaited: their failures stay out of the sign-in.
    if (services.permissions)
        startDetached(askNotificationPermission(services.permissions), kTag, QStringLiteral("notification permission"));
    startDetached(openPendingChatIfRegistered(), kTag, QStringLiteral("pending chat"));
    if (services.appearance)
        startDetached(pullAppearance(services.appearance), kTag, QStringLiteral("appearance pull"));
    if (services.incomingCalls)
        startDetached(startIncomingCalls(services.incomingCalls), kTag, QStringLiteral("incoming calls start"));
    if (services.socket)
        services.socket->setAppState(SocketAppState::foreground);
}

}  // namespace quillo
