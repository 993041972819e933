#pragma once

#include "lib/transport/http/http_client.h"
#include "lib/transport/http/language_interceptor.h"

#include <memory>

namespace quillo {

class EncryptionSessionManager;
class SecureStore;
class TokenRefresher;

struct HttpClientSetup {
    // The organization directory until an organization is chosen.
    QString baseUrl;
    // The UI language for the language step; the app locale when empty.
    LanguageInterceptor::LanguageSource uiLanguage;
};

// The one shared HTTP client: JSON accept header, 15 s time-outs and the
// interceptors language, encryption, authentication, in that order.
std::shared_ptr<HttpClient> createHttpClient(std::shared_ptr<EncryptionSessionManager> sessions,
                                             std::shared_ptr<SecureStore> store, HttpClientSetup setup = {});

// The token refresh shared by everything that renews tokens (the HTTP
// pipeline and the socket); null for a client without authentication.
std::shared_ptr<TokenRefresher> tokenRefresherOf(const HttpClient& client);

}  // namespace quillo
