#pragma once

// The running app signed in to an account of the reference server, with more
// sessions of the same user made as other devices, and the helpers the
// account security pages' tests share: the dialogs' buttons, a session's own
// requests with its tokens, the server's security modes
// (tests/server/routes/account.js) and renders in both languages.
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/http_error.h"
#include "tests/screens/running_app_fixture.h"

#include <QAbstractButton>
#include <QDateTime>
#include <QJsonArray>
#include <QLineEdit>
#include <QTest>

#include <functional>

namespace quillo::testing {

class AccountSecurityTest : public RunningAppTest {
protected:
    explicit AccountSecurityTest(QString suite) : RunningAppTest(std::move(suite)) {}

    void SetUp() override
    {
        RunningAppTest::SetUp();
        wireToServer();
        phone = QStringLiteral("137%1").arg((QDateTime::currentMSecsSinceEpoch() + ++serial()) % 100000000, 8, 10,
                                            QLatin1Char('0'));
        userId = admin.createAccount(QStringLiteral("CN"), phone, password);
    }
    void TearDown() override
    {
        admin.call("POST", QStringLiteral("/__admin/me/clear"), QJsonObject{{"scope", scope}});
        RunningAppTest::TearDown();
    }

    // Another device of the user: a session of its own on the server.
    QJsonObject addOtherDevice() { return admin.createSession(QJsonObject{{"userId", userId}}); }

    // The app's own session of the user, then the running app on its chats.
    void signInApp()
    {
        appSession = admin.createSession(QJsonObject{{"userId", userId}});
        runTask(ServiceLocator::instance().get<TenantEndpointStore>()->saveOrganization(admin.urlText(),
                                                                                        QStringLiteral("acme")));
        store(session_key::kAccessToken, appSession.value("accessToken").toString());
        store(session_key::kRefreshToken, appSession.value("refreshToken").toString());
        store(session_key::kDeviceId, appSession.value("deviceId").toString());
        store(session_key::kUserId, userId);
        showRoot();
        ASSERT_TRUE(waitUntil([&] { return root->router()->currentLocation() == QStringLiteral("/chats"); },
                              std::chrono::seconds(15)));
        ASSERT_TRUE(settled());
    }

    template <typename Page> Page* push(Page* page)
    {
        auto pushed = root->router()->pushPage(page);
        (void)pushed;
        drainEvents();
        return page;
    }
    void popTop()
    {
        root->router()->pop(QVariant());
        drainEvents();
    }
    bool signedOut()
    {
        // The sign-out's bounded clean-up waits on the app's clock.
        return waitUntil(
            [&] {
                clock->advance(std::chrono::milliseconds(250));
                return root->router()->currentLocation().startsWith(QStringLiteral("/organization-code"));
            },
            std::chrono::seconds(15));
    }

    QAbstractButton* visibleButton(const QString& name)
    {
        for (auto* button : root->window()->findChildren<QAbstractButton*>(name)) {
            if (button->isVisible())
                return button;
        }
        return nullptr;
    }
    // Waits for the shell's dialog and answers it; the dialog's title.
    QString answerDialog(bool confirm)
    {
        const QString name = confirm ? QStringLiteral("dialogConfirmButton") : QStringLiteral("dialogCancelButton");
        QAbstractButton* button = nullptr;
        if (!waitUntil([&] { return (button = visibleButton(name)) != nullptr; }))
            return QString();
        const QString title = dialogLabel("dialogTitle") ? dialogLabel("dialogTitle")->text() : QString();
        QTest::mouseClick(button, Qt::LeftButton);
        drainEvents();
        return title;
    }
    bool toastShows(const QString& text)
    {
        return waitUntil([&] { return toastText() == text; }, std::chrono::seconds(10));
    }

    // The status a request of that session gets with its own token (0 without an answer).
    int statusWithToken(const QByteArray& method, const QString& path, const QString& token,
                        const QJsonValue& body = {})
    {
        HttpClient client;
        HttpRequestOptions options = client.newRequest(method, admin.urlText() + path);
        if (!token.isEmpty())
            options.headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
        if (!body.isUndefined())
            options.body = HttpBody::fromJson(body);
        try {
            return runTask(client.fetch(options)).statusCode;
        } catch (const HttpError& error) {
            return error.statusCode().value_or(0);
        }
    }
    // Neither the session's access token nor its refresh token works any more.
    bool refused(const QJsonObject& session)
    {
        const int access = statusWithToken("GET", QStringLiteral("/api/me"), session.value("accessToken").toString());
        const int refresh = statusWithToken("POST", QStringLiteral("/api/auth/refresh"), QString(),
                                            QJsonObject{{"refreshToken", session.value("refreshToken").toString()}});
        return access == 401 && refresh / 100 == 4;
    }
    bool works(const QJsonObject& session)
    {
        return statusWithToken("GET", QStringLiteral("/api/me"), session.value("accessToken").toString()) == 200;
    }

    void securityMode(QJsonObject body)
    {
        body.insert(QStringLiteral("scope"), scope);
        admin.call("POST", QStringLiteral("/__admin/me/security-mode"), body);
    }
    int requestsTo(const QString& method, const QString& path)
    {
        int count = 0;
        for (const QJsonValue& entry : admin.requestsTo(scope, path))
            count += entry.toObject().value("method").toString() == method ? 1 : 0;
        return count;
    }

    // Renders of a page made afresh in each language (the app bar takes its
    // title when it is made); `ready` waits for what the page loads.
    void shootEach(
        const QString& name, const std::function<QWidget*()>& make,
        const std::function<bool()>& ready = [] { return true; })
    {
        for (const char* language : {"en", "zh"}) {
            useLanguage(language);
            QWidget* page = make();
            push(page);
            EXPECT_TRUE(waitUntil(ready, std::chrono::seconds(10)));
            save(name + u'_' + QString::fromLatin1(language));
            popTop();
        }
        useLanguage("en");
        drainEvents();
    }

    static int& serial()
    {
        static int value = 0;
        return value;
    }

    const QString password = QStringLiteral("secret 123");
    QString phone;
    QString userId;
    QJsonObject appSession;
};

}  // namespace quillo::testing
