/*
 * Signs the wired app in as a new user and steers how the reference server answers the profile
 * request. SetUp wires the services, marks the HTTP client with a scope, installs the hooks and
 * stores the session; a test then takes a repository or view model from the locator. The scope
 * ties the parts together: the client's requests, the mode changes and the log queries carry it,
 * so a test meets its own traffic. Tests hold GET /api/me, wait until it has arrived, look at the
 * state in between and release it.
 */
#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/startup/shell_transport_hooks.h"
#include "lib/settings/account_repository.h"
#include "lib/settings/profile_view_model.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>
#include <QJsonObject>

namespace quillo::testing {

// The wired app signed in as a fresh user of the reference server, its
// requests in a scope of their own, the app's clock manual, with the
// shell's transport hooks and recording dialogs. The helpers drive the
// server's account routes (tests/server/routes/account.js).
class ProfileTest : public WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        useManualClock();
        wire(testWiringOptions(admin.urlText()));
        // Has to follow wire(), so that the header is set on the client that this wiring provides.
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        setTransportUiHooks(&transportHooks);
        setDialogHooks(&dialogs);
        setRouterHooks(&router);
        signIn(admin.createSession());
    }

    void TearDown() override
    {
        admin.call("POST", QStringLiteral("/__admin/me/clear"), QJsonObject{{"scope", scope}});
        WiredAppTest::TearDown();
        // Both hooks point at members of this fixture and must not outlive it.
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        appLocaleNotifier().setValue(std::nullopt);
    }

    // The session stored as the signed-in one.
    void signIn(const QJsonObject& session)
    {
        // Also kept in the fixture, because setProfile() addresses the user by this id. Calling
        // signIn() again with another session switches the user for both.
        account = session;
        userId = account.value("user").toObject().value("id").toString();
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
    }

    std::shared_ptr<AccountRepository> repository() { return ServiceLocator::instance().get<AccountRepository>(); }
    std::shared_ptr<ProfileViewModel> newViewModel() { return ServiceLocator::instance().get<ProfileViewModel>(); }

    // The signed-in user's profile fields on the server.
    void setProfile(const QJsonObject& fields)
    {
        QJsonObject user = fields;
        // Inserted last, so it replaces any id in `fields` and the change always lands on the
        // signed-in user.
        user.insert(QStringLiteral("id"), userId);
        admin.seedChat(QJsonObject{{"users", QJsonArray{user}}});
    }
    // GET /api/me held (times; -1 always, 0 off) and/or failed with `status`.
    void holdMe(int times = 1) { meMode(QJsonObject{{"hold", times}}); }
    // Fails each request until stopFailingMe() by default; times = 1 fails one and lets the next
    // through.
    void failMe(int status, int times = -1, const QString& code = QStringLiteral("PROFILE_DOWN"),
                const QString& message = QStringLiteral("Profile service is down"))
    {
        meMode(QJsonObject{
            {"fail", QJsonObject{{"status", status}, {"code", code}, {"message", message}, {"times", times}}}});
    }
    // Sends an explicit null for "fail" and does not mention a hold.
    void stopFailingMe() { meMode(QJsonObject{{"fail", QJsonValue::Null}}); }
    int heldMe()
    {
        return admin.call("GET", QStringLiteral("/__admin/me/held?scope=") + scope).toObject().value("held").toInt();
    }
    bool waitHeldMe(int count)
    {
        // Polls the server, and is satisfied by more than `count` as well; false after ten
        // seconds.
        return waitUntil([&] { return heldMe() >= count; }, std::chrono::seconds(10));
    }
    // Returns how many requests were let go.
    int releaseMe()
    {
        return admin.call("POST", QStringLiteral("/__admin/me/release"), QJsonObject{{"scope", scope}})
            .toObject()
            .value("released")
            .toInt();
    }

    int requestsTo(const QString& path) { return static_cast<int>(admin.requestsTo(scope, path).size()); }
    // The scope's last logged request to `path`.
    QJsonObject lastRequestTo(const QString& path)
    {
        const QJsonArray logged = admin.requestsTo(scope, path);
        return logged.isEmpty() ? QJsonObject() : logged.last().toObject();
    }

    ServerAdmin admin;
    // GoogleTest builds a new fixture object for each test, so each test gets a scope of its own.
    QString scope = ServerAdmin::newScope();
    QJsonObject account;
    QString userId;
    ShellTransportHooks transportHooks;
    RecordingDialogs dialogs;
    RecordingRouter router;

private:
    // Takes the body by value because the scope is added to it.
    void meMode(QJsonObject body)
    {
        body.insert(QStringLiteral("scope"), scope);
        admin.call("POST", QStringLiteral("/__admin/me/mode"), body);
    }
};

}  // namespace quillo::testing
