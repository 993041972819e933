#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>

namespace quillo {

// Whether the root view that started the check is still there.
using RootMounted = std::function<bool()>;

// The stored-session check of the start-up: decides signed in or out from
// the stored access token, then checks the token with the server in the
// background and clears the stored session only when the server refuses it.
// Failures reach the caller (the shell logs them and signs out).
QCoro::Task<void> checkStoredSession(RootMounted mounted);

// The stored access token; up to three reads 150 ms apart, the last
// failure thrown ("Stored access token is unavailable" when none is known).
QCoro::Task<std::optional<QString>> readStoredAccessToken();

// A GET of /api/me with the token found; only an authentication failure
// while the same token is still stored clears the session and signs out.
QCoro::Task<void> validateStoredSession(QString token, RootMounted mounted);

// Deletes the five session keys at once, waiting at most 3 s; failures logged.
QCoro::Task<void> clearStoredSession();

// Installs checkStoredSession as the shell's stored-session check.
void installStoredSessionCheck(RootMounted mounted);

}  // namespace quillo
