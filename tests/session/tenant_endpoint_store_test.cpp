// The organization's endpoint: what the restore of the wired start-up makes
// of the stored keys, the save and the clear with their new handshakes, the
// fall-back to the HTTP client's base URL, and a restart after a save, with
// a directory server and an organization server of the test's own.
#include "lib/app/startup/root_app_state.h"
#include "lib/session/sign_out.h"
#include "lib/session/stored_session.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "tests/app/startup/private_server.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

namespace quillo {
namespace {

using testing::runTask;

const QString kDirectory = QStringLiteral("https://directory.test.example");
const QString kOrganization = QStringLiteral("https://acme.test.example");

const char* const kEightKeys[] = {session_key::kAccessToken,   session_key::kRefreshToken,
                                  session_key::kDeviceId,      session_key::kUserId,
                                  session_key::kLoginResponse, session_key::kApiBaseUrl,
                                  session_key::kTenantCode,    session_key::kDirectoryEnvironment};

class TenantEndpointStoreTest : public testing::WiredAppTest {
protected:
    std::shared_ptr<TenantEndpointStore> endpoints() { return ServiceLocator::instance().get<TenantEndpointStore>(); }
    QString baseUrl() { return ServiceLocator::instance().get<HttpClient>()->baseUrl(); }

    void storeAll(const QString& url, const std::optional<QString>& directory)
    {
        for (const char* key : kEightKeys)
            store(key, QStringLiteral("kept ") + QLatin1String(key));
        store(session_key::kApiBaseUrl, url);
        if (directory)
            store(session_key::kDirectoryEnvironment, *directory);
        else
            storage.values.remove(QString::fromLatin1(session_key::kDirectoryEnvironment));
    }

    int keysLeft() const
    {
        int left = 0;
        for (const char* key : kEightKeys)
            left += stored(key).has_value() ? 1 : 0;
        return left;
    }
};

TEST_F(TenantEndpointStoreTest, TheWiredRestoreOfTheStoredKeys)
{
    struct Case {
        const char* name;
        QString url;
        std::optional<QString> directory;
        QString baseUrl;
        int keysLeft;
    };
    const Case cases[] = {
        {"saved under this directory, trailing slashes", kOrganization + QStringLiteral("//"), kDirectory,
         kOrganization, 8},
        {"blanks around the URL", QStringLiteral("  ") + kOrganization + QStringLiteral("/ "), kDirectory,
         kOrganization, 8},
        {"saved under another directory", kOrganization, QStringLiteral("https://other.test.example"), kDirectory, 0},
        {"no directory mark", kOrganization, std::nullopt, kDirectory, 0},
        {"a directory mark but no URL", QString(), kDirectory, kDirectory, 6},
        {"a URL of blanks counts as none", QStringLiteral("   "), kDirectory, kDirectory, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServiceLocator::instance().reset();
        storage.values.clear();
        storeAll(c.url, c.directory);
        if (c.url.isNull())
            storage.values.remove(QString::fromLatin1(session_key::kApiBaseUrl));
        storage.calls.clear();
        wire(testing::testWiringOptions(kDirectory));
        EXPECT_EQ(baseUrl(), c.baseUrl);
        EXPECT_EQ(keysLeft(), c.keysLeft);
        if (c.keysLeft == 0) {
            // The wipe runs before anything else may read the session.
            EXPECT_EQ(storage.calls.size(), 10) << storage.calls.join(", ").toStdString();
            EXPECT_EQ(storage.calls.first(), QStringLiteral("read apiBaseUrl"));
        }
        if (c.baseUrl == kDirectory && c.keysLeft > 0) {
            EXPECT_FALSE(stored(session_key::kDirectoryEnvironment)) << "the lone mark is deleted";
            EXPECT_TRUE(stored(session_key::kAccessToken)) << "and nothing else";
        }
        EXPECT_EQ(runTask(endpoints()->apiBaseUrl()), c.baseUrl);
    }
}

TEST_F(TenantEndpointStoreTest, AStaleOrganizationIsWipedBeforeTheStoredSessionCheckReadsTheToken)
{
    storeAll(kOrganization, QStringLiteral("https://other.test.example"));
    wire(testing::testWiringOptions(kDirectory));
    installStoredSessionCheck([] { return true; });
    runTask(restoreStoredSession());
    EXPECT_FALSE(isSignedIn());
    const qsizetype tokenRead = storage.calls.indexOf(QStringLiteral("read accessToken"));
    const qsizetype tokenDeleted = storage.calls.indexOf(QStringLiteral("delete accessToken"));
    ASSERT_GE(tokenRead, 0);
    ASSERT_GE(tokenDeleted, 0);
    EXPECT_LT(tokenDeleted, tokenRead);
    EXPECT_EQ(keysLeft(), 0);
}

TEST_F(TenantEndpointStoreTest, SaveAndClearPointTheClientAndStartNewHandshakesWhileRestoreKeepsThem)
{
    testing::ServerAdmin admin;
    // Both addresses name the reference server, so each handshake really happens.
    const QString organization = admin.urlText() + QStringLiteral("/");
    wire(testing::testWiringOptions(admin.urlText()));
    auto& locator = ServiceLocator::instance();
    const auto sessions = locator.get<EncryptionSessionManager>();
    const auto handshake = [&] { return runTask(sessions->sessionForBaseUrl(admin.urlText())); };
    const auto first = handshake();
    ASSERT_TRUE(first);

    runTask(endpoints()->saveOrganization(organization, QStringLiteral(" AcMe ")));
    EXPECT_EQ(baseUrl(), admin.urlText());
    EXPECT_EQ(stored(session_key::kApiBaseUrl), admin.urlText());
    EXPECT_EQ(stored(session_key::kDirectoryEnvironment), admin.urlText());
    EXPECT_EQ(runTask(endpoints()->tenantCode()), QStringLiteral(" AcMe ")) << "as given";
    const auto afterSave = handshake();
    EXPECT_NE(afterSave, first) << "the save dropped the session";
    EXPECT_EQ(handshake(), afterSave);

    runTask(endpoints()->restore());
    EXPECT_EQ(handshake(), afterSave) << "the restore keeps the sessions";

    runTask(endpoints()->clearTenant());
    EXPECT_EQ(baseUrl(), admin.urlText());
    EXPECT_FALSE(runTask(endpoints()->tenantCode()));
    EXPECT_FALSE(stored(session_key::kApiBaseUrl));
    EXPECT_FALSE(stored(session_key::kDirectoryEnvironment));
    EXPECT_NE(handshake(), afterSave) << "the clear dropped the session";
    EXPECT_EQ(runTask(endpoints()->apiBaseUrl()), admin.urlText()) << "the client's base URL when nothing is stored";
}

TEST_F(TenantEndpointStoreTest, SignOutForgetsTheOrganizationWithTheSession)
{
    wire(testing::testWiringOptions(kDirectory));
    runTask(endpoints()->saveOrganization(kOrganization, QStringLiteral("ACME")));
    store(session_key::kAccessToken, QStringLiteral("token"));
    ASSERT_EQ(baseUrl(), kOrganization);
    runTask(signOut());
    EXPECT_EQ(baseUrl(), kDirectory);
    EXPECT_TRUE(storage.values.isEmpty());
    EXPECT_FALSE(runTask(endpoints()->tenantCode()));
}

TEST_F(TenantEndpointStoreTest, AFailedSaveStopsItsLaterSteps)
{
    wire(testing::testWiringOptions(kDirectory));
    storage.failures[QStringLiteral("write")] = 1;
    EXPECT_ANY_THROW(runTask(endpoints()->saveOrganization(kOrganization, QStringLiteral("ACME"))));
    EXPECT_FALSE(stored(session_key::kTenantCode));
    EXPECT_EQ(baseUrl(), kDirectory);
    EXPECT_EQ(TenantEndpointStore::trimTrailingSlashes(QStringLiteral(" /// ")), QString());
    EXPECT_EQ(TenantEndpointStore::trimTrailingSlashes(QStringLiteral(" https://a.example/api// ")),
              QStringLiteral("https://a.example/api"));
}

TEST_F(TenantEndpointStoreTest, AfterASaveAndARestartTheHandshakeAndTheSessionCheckGoToTheOrganization)
{
    testing::PrivateReferenceServer directory;
    testing::PrivateReferenceServer organization;
    ASSERT_FALSE(directory.url().isEmpty());
    ASSERT_FALSE(organization.url().isEmpty());
    testing::ServerAdmin directoryAdmin{QUrl(directory.url())};
    testing::ServerAdmin organizationAdmin{QUrl(organization.url())};

    wire(testing::testWiringOptions(directory.url()));
    runTask(endpoints()->saveOrganization(organization.url() + QStringLiteral("/"), QStringLiteral("ACME")));
    const QJsonObject account = organizationAdmin.createSession();
    store(session_key::kAccessToken, account.value("accessToken").toString());
    store(session_key::kRefreshToken, account.value("refreshToken").toString());

    // A new process: the same secure store, the same build.
    ServiceLocator::instance().reset();
    directoryAdmin.resetTraffic();
    organizationAdmin.resetTraffic();
    wire(testing::testWiringOptions(directory.url()));
    EXPECT_EQ(baseUrl(), organization.url());
    runTask(performEncryptionHandshake());
    installStoredSessionCheck([] { return true; });
    runTask(restoreStoredSession());
    EXPECT_TRUE(isSignedIn());
    ASSERT_TRUE(testing::settled());
    const QStringList reached = organizationAdmin.trafficRequests();
    EXPECT_TRUE(reached.contains(QStringLiteral("POST /api/crypto/handshake"))) << reached.join(", ").toStdString();
    EXPECT_TRUE(reached.contains(QStringLiteral("GET /api/me"))) << reached.join(", ").toStdString();
    EXPECT_EQ(directoryAdmin.traffic().value("count").toInt(), 0) << "nothing goes to the directory";
}

}  // namespace
}  // namespace quillo
