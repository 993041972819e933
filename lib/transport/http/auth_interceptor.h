#pragma once

#include "lib/transport/http/http_interceptor.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillo {

class HttpClient;
class SecureStore;
class TokenRefresher;

// The last step of the pipeline: adds the bearer token, renews an expired
// session once for all waiting requests and resends, ends the session when
// the server rejects it, and turns a forbidden answer into the teen-mode
// lock, the "Action not allowed" dialog or a sign-out.
class AuthInterceptor : public HttpInterceptor {
public:
    AuthInterceptor(HttpClient& client, std::shared_ptr<SecureStore> store, std::shared_ptr<TokenRefresher> refresher);

    QCoro::Task<std::optional<HttpResponse>> onRequest(HttpRequestOptions& options) override;
    QCoro::Task<std::optional<HttpResponse>> onError(HttpError& error, HttpRequestOptions& options) override;

    // The shared token refresh (see TokenRefresher::refreshOnce).
    QCoro::Task<std::optional<QString>> refreshOnce();
    // Deletes the three token keys, resets the session services, marks the
    // user signed out and opens the signed-out landing page.
    QCoro::Task<void> clearSession();
    // clearSession, once at a time.
    QCoro::Task<void> signOutOnce();
    // At most one dialog at a time, and only when a screen can show it.
    QCoro::Task<void> showNotAllowed(QString message);

    const std::shared_ptr<TokenRefresher>& refresher() const { return refresher_; }

private:
    HttpClient& client_;
    std::shared_ptr<SecureStore> store_;
    std::shared_ptr<TokenRefresher> refresher_;
    bool signingOut_ = false;
    bool dialogShowing_ = false;
};

// The teen-mode enable, disable and unlock endpoints, whose 403 answers are
// the user's own mistakes, not a forbidden session.
bool isTeenModeEndpoint(const QString& path);

}  // namespace quillo
