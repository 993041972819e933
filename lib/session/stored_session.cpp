/*
 * Decides at start-up whether the stored session still counts. checkStoredSession reads the access
 * token and sets the signed-in flag from it at once, then leaves the question to the server to a
 * detached validateStoredSession. That one clears the session when the server's answer is an
 * authentication failure and the stored token is still the one that was checked. The `mounted`
 * callback is asked again after awaits, because the app's root may be gone by then.
 */
#include "lib/session/stored_session.h"

#include "lib/app/call_hooks.h"
#include "lib/app/session_flags.h"
#include "lib/app/session_restore.h"
#include "lib/base/bounded_wait.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/session/auth_failure.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/stores/secure_store.h"

#include <stdexcept>
#include <vector>

namespace quillo {
namespace {

// Three attempts have two pauses between them, so a store that keeps failing adds 300 ms of
// waiting.
constexpr int kTokenReadAttempts = 3;
constexpr std::chrono::milliseconds kTokenReadPause{150};
constexpr std::chrono::milliseconds kCleanupLimit{3000};

const char* const kSessionKeys[] = {session_key::kAccessToken, session_key::kRefreshToken, session_key::kDeviceId,
                                    session_key::kUserId, session_key::kLoginResponse};

QCoro::Task<std::optional<QString>> readAccessTokenOnce()
{
    const auto store = ServiceLocator::instance().get<SecureStore>();
    const QString key = QString::fromLatin1(session_key::kAccessToken);
    co_return co_await store->read(key);
}

}  // namespace

// Retries when the read throws. A read that succeeds without finding a token returns none at once,
// and the caller takes that as signed out.
QCoro::Task<std::optional<QString>> readStoredAccessToken()
{
    std::exception_ptr last;
    for (int attempt = 1; attempt <= kTokenReadAttempts; ++attempt) {
        try {
            co_return co_await readAccessTokenOnce();
        } catch (...) {
            last = std::current_exception();
        }
        if (attempt < kTokenReadAttempts)
            co_await waitFor(kTokenReadPause);
    }
    // Reached when the attempts are used up; the caller gets the error of the last one.
    if (last)
        std::rethrow_exception(last);
    throw std::logic_error("Stored access token is unavailable");
}

QCoro::Task<void> checkStoredSession(RootMounted mounted)
{
    if (!ServiceLocator::instance().isRegistered<SecureStore>()) {
        setSignedIn(false);
        co_return;
    }
    // A read that fails for good throws out of this function and leaves the signed-in flag as it
    // was.
    const std::optional<QString> token = co_await readStoredAccessToken();
    if (!mounted())
        co_return;
    if (!token || token->trimmed().isEmpty()) {
        setSignedIn(false);
        co_return;
    }
    // Signed in before the server has been asked, so a start without a network still opens the app
    // with the stored session.
    setSignedIn(true);
    try {
        callHooks().startIncomingCalls();
    } catch (...) {
        // The incoming-call pipeline's own failure does not decide the session.
    }
    startDetached(validateStoredSession(*token, mounted), QStringLiteral("App"),
                  QStringLiteral("stored session validation"));
}

// `token` is not sent with the request; it is kept to recognize the session that was checked.
QCoro::Task<void> validateStoredSession(QString token, RootMounted mounted)
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<ApiClient>())
        co_return;
    std::exception_ptr failure;
    try {
        const auto api = locator.get<ApiClient>();
        const std::optional<QString> lang = QStringLiteral("en");
        co_await api->getMe(lang);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    debugLog(QStringLiteral("[App] stored session validation failed: %1").arg(describeError(failure)));
    // Anything but an authentication failure, such as a timeout, keeps the session.
    if (!isAuthFailure(failure) || !mounted() || !locator.isRegistered<SecureStore>())
        co_return;
    try {
        // If the check began with token A and a refresh has stored B meanwhile, the two differ and
        // B is kept. A token that has since been removed differs as well, so nothing is cleared.
        const std::optional<QString> current = co_await readAccessTokenOnce();
        // A sign-in or a token refresh since the check replaced the session: keep it.
        if (current != token)
            co_return;
        co_await clearStoredSession();
        if (mounted())
            setSignedIn(false);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] invalid stored session cleanup failed: %1").arg(describeError(error)));
    }
}

// Logs a std::exception instead of passing it on, so validateStoredSession goes on to lower the
// signed-in flag even if a deletion failed.
QCoro::Task<void> clearStoredSession()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<SecureStore>())
        co_return;
    try {
        const auto store = locator.get<SecureStore>();
        std::vector<QCoro::Task<void>> deletions;
        for (const char* key : kSessionKeys)
            deletions.push_back(store->deleteKey(QString::fromLatin1(key)));
        // The deletions run side by side under one limit of 3 seconds, so a store that hangs
        // cannot block the sign-out of an invalid session.
        co_await waitAllWithin(std::move(deletions), kCleanupLimit);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] invalid session cleanup failed: %1").arg(describeError(error)));
    }
}

// The callback is captured by value, because the restorer may run long after this call has
// returned.
void installStoredSessionCheck(RootMounted mounted)
{
    setStoredSessionRestorer([mounted] { return checkStoredSession(mounted); });
}

}  // namespace quillo
