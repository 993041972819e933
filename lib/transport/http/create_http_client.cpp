/*
 * Builds an HttpClient from a setup and appends its language, encryption and authentication steps,
 * which fetch then runs in the order they were added, for answers as well as for requests. The
 * token refresher made here ends up in the authentication step, and the lookup below finds it
 * there again.
 */
#include "lib/transport/http/create_http_client.h"

#include "lib/transport/encryption/encryption_interceptor.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/auth_interceptor.h"
#include "lib/transport/http/token_refresher.h"
#include "lib/transport/stores/secure_store.h"

namespace quillo {

std::shared_ptr<HttpClient> createHttpClient(std::shared_ptr<EncryptionSessionManager> sessions,
                                             std::shared_ptr<SecureStore> store, HttpClientSetup setup)
{
    HttpBaseOptions base;
    base.baseUrl = setup.baseUrl;
    base.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    auto client = std::make_shared<HttpClient>(base);
    // The store is copied here because the authentication step below still needs it and takes it
    // by move.
    auto refresher = std::make_shared<TokenRefresher>(*client, store);
    client->addInterceptor(std::make_shared<LanguageInterceptor>(setup.uiLanguage));
    client->addInterceptor(std::make_shared<EncryptionInterceptor>(*client, std::move(sessions)));
    client->addInterceptor(std::make_shared<AuthInterceptor>(*client, std::move(store), std::move(refresher)));
    return client;
}

std::shared_ptr<TokenRefresher> tokenRefresherOf(const HttpClient& client)
{
    for (const auto& interceptor : client.interceptors()) {
        if (const auto* auth = dynamic_cast<const AuthInterceptor*>(interceptor.get()))
            return auth->refresher();
    }
    return nullptr;
}

}  // namespace quillo
