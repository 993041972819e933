#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/startup/shell_transport_hooks.h"
#include "lib/settings/teen_mode/teen_mode_service.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/socket/socket_service.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QJsonArray>

namespace quillo::testing {

// The call subsystems as teen mode sees them: it counts every request to
// hang up the running calls.
class CallEndingSpy : public ScriptedCallHooks {
public:
    int endings = 0;
    QCoro::Task<void> endAllCallSessions() override
    {
        ++endings;
        co_return;
    }
};

// The wired app signed in as a fresh user of the reference server, its
// requests in a scope of their own, the app's clock manual, the app's
// lifecycle following a scripted source (resumed), the shell's transport
// hooks, recording dialogs and a spy of the call hooks.
class TeenModeTest : public WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        useManualClock();
        wire(testWiringOptions(admin.urlText()));
        setCallHooks(&callSpy);
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        setTransportUiHooks(&transportHooks);
        setDialogHooks(&dialogs);
        setRouterHooks(&router);
        appLifecycle().follow(&lifecycle);
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
    }

    void TearDown() override
    {
        if (ServiceLocator::instance().isRegistered<TeenModeService>())
            service()->reset();
        WiredAppTest::TearDown();
        appLifecycle().stopFollowing(&lifecycle);
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        appLocaleNotifier().setValue(std::nullopt);
    }

    std::shared_ptr<TeenModeService> service() { return ServiceLocator::instance().get<TeenModeService>(); }
    std::shared_ptr<ApiClient> api() { return ServiceLocator::instance().get<ApiClient>(); }

    // Minimised and shown again, as the window's lifecycle passes the states.
    void toBackground()
    {
        for (const auto state : {AppLifecycleState::Inactive, AppLifecycleState::Hidden, AppLifecycleState::Paused})
            lifecycle.setState(state);
    }
    void toForeground()
    {
        for (const auto state : {AppLifecycleState::Hidden, AppLifecycleState::Inactive, AppLifecycleState::Resumed})
            lifecycle.setState(state);
    }

    // A status as the server writes it: teen mode available and on, ten
    // minutes left and no lock, with the fields given replacing those.
    static QJsonObject statusJson(const QJsonObject& changes = {})
    {
        QJsonObject json{{"featureEnabled", true},
                         {"enabled", true},
                         {"dailyMinutes", 40},
                         {"nightStart", "22:00"},
                         {"nightEnd", "06:00"},
                         {"usedSeconds", 1800},
                         {"remainingSeconds", 600},
                         {"lockReason", QJsonValue()},
                         {"timeZone", "Asia/Shanghai"},
                         {"unlockedToday", false},
                         {"serverTime", "2025-03-07T04:00:00.000Z"}};
        for (auto it = changes.begin(); it != changes.end(); ++it)
            json.insert(it.key(), it.value());
        return json;
    }
    void answerStatus(const QJsonValue& body, int status = 200, int times = 1)
    {
        admin.respond(scope, QStringLiteral("GET"), QStringLiteral("/api/me/teen-mode"), status, body, times);
    }
    void answerHeartbeat(const QJsonValue& body, int status = 200, int times = 1)
    {
        admin.respond(scope, QStringLiteral("POST"), QStringLiteral("/api/me/teen-mode/heartbeat"), status, body,
                      times);
    }
    static QJsonObject lockBody(const QJsonValue& reason)
    {
        QJsonObject body{{"code", "TEEN_MODE_LOCKED"}, {"message", "locked"}};
        if (!reason.isUndefined())
            body.insert(QStringLiteral("reason"), reason);
        return body;
    }

    // A scope of its own from here on, without the canned answers of the last one.
    void switchScope()
    {
        scope = ServerAdmin::newScope();
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
    }

    int requestsTo(const char* path) { return static_cast<int>(admin.requestsTo(scope, QLatin1String(path)).size()); }
    int heartbeats() { return requestsTo("/api/me/teen-mode/heartbeat"); }
    int statusFetches() { return requestsTo("/api/me/teen-mode"); }

    // The server's clock of this scope (it then stands still) and the account's teen-mode settings.
    void serverClockAt(const QString& at)
    {
        admin.call("POST", QStringLiteral("/__admin/clock"), QJsonObject{{"scope", scope}, {"at", at}});
    }
    void advanceServer(int seconds)
    {
        admin.call("POST", QStringLiteral("/__admin/clock"),
                   QJsonObject{{"scope", scope}, {"advanceSeconds", seconds}});
    }
    QJsonObject configureTeenMode(QJsonObject settings)
    {
        settings.insert(QStringLiteral("userId"), userId);
        settings.insert(QStringLiteral("scope"), scope);
        return admin.call("POST", QStringLiteral("/__admin/teen-mode"), settings).toObject();
    }

    // Moves the app's clock and lets what its timers started run to the end.
    void advance(std::chrono::milliseconds by)
    {
        clock->advance(by);
        ASSERT_TRUE(settled());
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    QJsonObject account;
    QString userId;
    ShellTransportHooks transportHooks;
    RecordingDialogs dialogs;
    RecordingRouter router;
    ScriptedLifecycleSource lifecycle;
    CallEndingSpy callSpy;
};

}  // namespace quillo::testing
