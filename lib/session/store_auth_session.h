#pragma once

#include "lib/transport/api/auth_records.h"

#include <qcorotask.h>

namespace quillo {

class SecureStore;

// Keeps a signed-in session in the secure store, each write finished before
// the next: accessToken, refreshToken, deviceId, userId (the user's id, else
// the access token's user claim; not written when neither gives one) and
// loginResponse (the session's stored form as JSON text). A failed write
// throws and leaves the later keys unwritten.
QCoro::Task<void> storeAuthSession(const SecureStore& store, AuthSession session);

// The id storeAuthSession keeps as userId; none when it writes none.
std::optional<QString> sessionUserId(const AuthSession& session);

}  // namespace quillo
