/*
 * Writes a signed-in session to the secure store key by key and works out which user id belongs to
 * it.
 */
#include "lib/session/store_auth_session.h"

#include "lib/transport/stores/secure_store.h"

namespace quillo {

std::optional<QString> sessionUserId(const AuthSession& session)
{
    // An empty id counts as missing, both in the user record and in the token's claim, so an empty
    // userId is never stored.
    if (session.user && !session.user->id.isEmpty())
        return session.user->id;
    const std::optional<QString> claimed = decodeJwtUserId(session.accessToken);
    if (!claimed || claimed->isEmpty())
        return std::nullopt;
    return claimed;
}

// The store is held by reference, so the caller must keep it alive until the task completes; the
// session is a copy.
QCoro::Task<void> storeAuthSession(const SecureStore& store, AuthSession session)
{
    const QString accessTokenKey = QString::fromLatin1(session_key::kAccessToken);
    const QString refreshTokenKey = QString::fromLatin1(session_key::kRefreshToken);
    const QString deviceIdKey = QString::fromLatin1(session_key::kDeviceId);
    const QString userIdKey = QString::fromLatin1(session_key::kUserId);
    const QString loginResponseKey = QString::fromLatin1(session_key::kLoginResponse);
    co_await store.write(accessTokenKey, session.accessToken);
    co_await store.write(refreshTokenKey, session.refreshToken);
    co_await store.write(deviceIdKey, session.deviceId);
    const std::optional<QString> userId = sessionUserId(session);
    // Without an id the key is skipped, not deleted: a userId already in the store stays there.
    if (userId)
        co_await store.write(userIdKey, *userId);
    const QString loginResponse = QString::fromUtf8(session.toJson().toJsonBytes());
    co_await store.write(loginResponseKey, loginResponse);
}

}  // namespace quillo
