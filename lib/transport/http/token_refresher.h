#pragma once

#include "lib/base/single_flight.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class HttpClient;
class SecureStore;

// Renews the access token with the stored refresh token. The server rotates
// the refresh token on every use, so all callers (the HTTP pipeline and the
// socket alike) share one refresh in flight; each caller keeps its own
// reaction to the outcome.
class TokenRefresher {
public:
    TokenRefresher(HttpClient& client, std::shared_ptr<SecureStore> store);

    // The new access token, or none when no refresh token is stored or the
    // server rejected it (400, 401 or 403). Any other failure (time-out, no
    // network, a server error, an ENC_ code, an answer that is no session)
    // is thrown: it says nothing about the session.
    QCoro::Task<std::optional<QString>> refreshOnce();
    bool isRefreshing() const { return flight_.isRunning(); }

private:
    QCoro::Task<std::optional<QString>> refreshTokens();

    HttpClient& client_;
    std::shared_ptr<SecureStore> store_;
    SingleFlight<std::optional<QString>> flight_;
};

}  // namespace quillo
