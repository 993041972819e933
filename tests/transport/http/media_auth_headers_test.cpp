/*
 * Checks which addresses may receive credentials, which headers media requests carry, and how
 * createHttpClient assembles the shared client. The three-argument isTrustedApiUrl is tested on
 * its arguments, while the one-argument form follows the HttpClient registered in ServiceLocator
 * and the base_url in EnvStore. mediaAuthHeaders reads the token through the registered
 * SecureStore, which an in-memory storage answers over the same messenger. The locator, the
 * environment and the app locale are shared by the whole process, so the fixture clears them
 * around its tests.
 */
#include "lib/base/app_state.h"
#include "lib/base/env_store.h"
#include "lib/base/service_locator.h"
#include "lib/transport/encryption/encryption_interceptor.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/auth_interceptor.h"
#include "lib/transport/http/create_http_client.h"
#include "lib/transport/http/media_auth_headers.h"
#include "lib/transport/stores/secure_store.h"
#include "quillo_build/encryption_test_config.h"
#include "tests/support/run_task.h"
#include "tests/transport/support/memory_secure_storage.h"

#include <gtest/gtest.h>

using namespace quillo;
using namespace quillo::testing;

namespace {

// An origin is scheme, host and port together, and all three must match. A path with one leading
// slash belongs to the API itself, but two slashes name another host.
TEST(IsTrustedApiUrl, OnlyTheApiOriginAndAnHttpsEnvironmentOriginGetCredentials)
{
    const QString api = QStringLiteral("https://api.example.com/");
    const std::optional<QString> env = QStringLiteral("https://media.example.com");
    struct Case {
        const char* url;
        bool trusted;
    };
    // Port 443 is the default of https, so writing it out changes nothing, while 8443 is another
    // origin. A host that merely begins with the API's name is a different host, and plain http to
    // the right host is refused as well.
    const Case cases[] = {
        {"/uploads/a.png", true},
        {"  /uploads/a.png  ", true},
        {"//evil.example/x.png", false},
        {"", false},
        {"   ", false},
        {"data:image/png;base64,AAAA", false},
        {"blob:https://api.example.com/1", false},
        {"https://api.example.com/files/1", true},
        {"https://API.Example.com:443/files/1", true},
        {"https://api.example.com:8443/files/1", false},
        {"http://api.example.com/files/1", false},
        {"https://media.example.com/a.jpg", true},
        {"https://evil.example/a.jpg", false},
        {"https://api.example.com.evil.example/a.jpg", false},
        {"ftp://api.example.com/a", false},
        {"not a url", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isTrustedApiUrl(QString::fromUtf8(c.url), api, env), c.trusted) << c.url;
    // A plain-http environment origin never gets credentials.
    EXPECT_FALSE(isTrustedApiUrl(QStringLiteral("http://media.example.com/a.jpg"), api,
                                 QStringLiteral("http://media.example.com")));
    // With neither an API address nor an environment address there is nothing to match, so even an
    // https address is refused.
    EXPECT_FALSE(isTrustedApiUrl(QStringLiteral("https://api.example.com/x"), QString(), std::nullopt));
}

class MediaHeadersTest : public ::testing::Test {
protected:
    // Clears what tests outside this fixture may have registered, since the first checks depend on
    // an empty locator.
    void SetUp() override { ServiceLocator::instance().reset(); }
    // The environment and the locale are reset as well, because the tests below change them and
    // later tests in the process would see the values.
    void TearDown() override
    {
        ServiceLocator::instance().reset();
        EnvStore::instance().clear();
        appLocaleNotifier().setValue(std::nullopt);
    }

    embedding::BinaryMessenger messenger;
    // Declared after the messenger whose pointer it takes, so it is built later and destroyed
    // earlier.
    MemorySecureStorage storage{&messenger};
};

TEST_F(MediaHeadersTest, HeadersCarryTheTrimmedTokenAndTheUiLanguage)
{
    // Three situations give no headers at all: no store registered, a store without a token, and a
    // token made of blanks. The language by itself is not worth sending.
    EXPECT_EQ(runTask(mediaAuthHeaders()), std::nullopt);
    ServiceLocator::instance().registerSingleton<SecureStore>(std::make_shared<SecureStore>(&messenger));
    EXPECT_EQ(runTask(mediaAuthHeaders()), std::nullopt);
    storage.values.insert(QStringLiteral("accessToken"), QStringLiteral("   "));
    EXPECT_EQ(runTask(mediaAuthHeaders()), std::nullopt);

    // The stored "  tok-1 " is trimmed before use, so both token headers carry tok-1 without
    // blanks, and the locale zh is written as zh-CN.
    storage.values.insert(QStringLiteral("accessToken"), QStringLiteral("  tok-1 "));
    appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("zh")));
    const auto headers = runTask(mediaAuthHeaders());
    ASSERT_TRUE(headers);
    EXPECT_EQ(*headers, (QMap<QString, QString>{{QStringLiteral("Authorization"), QStringLiteral("Bearer tok-1")},
                                                {QStringLiteral("accessToken"), QStringLiteral("tok-1")},
                                                {QStringLiteral("lang"), QStringLiteral("zh-CN")}}));
    // A failing read of the storage must lead to no headers and not to an exception, although the
    // token is still stored.
    storage.failures[QStringLiteral("read")] = 1;
    EXPECT_EQ(runTask(mediaAuthHeaders()), std::nullopt);
}

TEST_F(MediaHeadersTest, TrustFollowsTheSharedClientsBaseUrlAndTheEnvironmentFile)
{
    // No client is registered yet and no environment is loaded, so nothing is trusted.
    EXPECT_FALSE(isTrustedApiUrl(QStringLiteral("https://org.example/a.png")));
    auto sessions =
        std::make_shared<EncryptionSessionManager>(EncryptionKeyring(), test_deployment::encryptionProtocol());
    auto client = createHttpClient(sessions, std::make_shared<SecureStore>(&messenger),
                                   HttpClientSetup{QStringLiteral("https://org.example"), {}});
    // The locator and the test hold the same client, so the change of base URL below takes effect
    // without registering it again.
    ServiceLocator::instance().registerSingleton<HttpClient>(client);
    EXPECT_TRUE(isTrustedApiUrl(QStringLiteral("https://org.example/a.png")));
    client->setBaseUrl(QStringLiteral("https://other.example"));
    EXPECT_FALSE(isTrustedApiUrl(QStringLiteral("https://org.example/a.png")));
    // The client still points elsewhere, so it is the environment's address that makes this origin
    // trusted again.
    EnvStore::instance().loadFromText(QStringLiteral("base_url=https://org.example\n"));
    EXPECT_TRUE(isTrustedApiUrl(QStringLiteral("https://org.example/a.png")));
}

TEST(CreateHttpClient, BuildsTheSharedClientWithItsBaseOptionsAndStepOrder)
{
    embedding::BinaryMessenger messenger;
    auto sessions =
        std::make_shared<EncryptionSessionManager>(EncryptionKeyring(), test_deployment::encryptionProtocol());
    auto client = createHttpClient(sessions, std::make_shared<SecureStore>(&messenger),
                                   HttpClientSetup{QString::fromUtf8(test_deployment::kDirectoryEndpoint), {}});
    const HttpBaseOptions& base = client->baseOptions();
    EXPECT_EQ(base.headers.value(QStringLiteral("accept")), QStringLiteral("application/json"));
    EXPECT_EQ(base.connectTimeout, std::chrono::seconds(15));
    EXPECT_EQ(base.sendTimeout, std::chrono::seconds(15));
    EXPECT_EQ(base.receiveTimeout, std::chrono::seconds(15));
    const auto& steps = client->interceptors();
    // The checks below index into the list, so a wrong count must end the test here.
    ASSERT_EQ(steps.size(), 3u);
    // Hooks run in list order, so the language is settled before the encryption step sees the
    // request, and the auth step comes last.
    EXPECT_TRUE(dynamic_cast<LanguageInterceptor*>(steps[0].get()));
    EXPECT_TRUE(dynamic_cast<EncryptionInterceptor*>(steps[1].get()));
    EXPECT_TRUE(dynamic_cast<AuthInterceptor*>(steps[2].get()));
    EXPECT_TRUE(tokenRefresherOf(*client));
    // A new request starts from the base options. The header is found as "accept" above and as
    // "Accept" here, so look-ups ignore case.
    const HttpRequestOptions request = client->newRequest("GET", QStringLiteral("/api/me"));
    EXPECT_EQ(request.connectTimeout, std::chrono::seconds(15));
    EXPECT_EQ(request.headers.value(QStringLiteral("Accept")), QStringLiteral("application/json"));
}

}  // namespace
