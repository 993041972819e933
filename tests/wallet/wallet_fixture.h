#pragma once

#include "lib/app/app_localizations.h"
#include "lib/app/startup/shell_transport_hooks.h"
#include "lib/base/detached_task.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/account_feature_store.h"
#include "lib/wallet/wallet_repository.h"
#include "lib/wallet/wallet_store.h"
#include "tests/app/startup/recording_shell_hooks.h"
#include "tests/app/startup/wired_app_fixture.h"
#include "tests/transport/support/server_admin.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <chrono>

namespace quillo::testing {

// The wired app signed in as a fresh user of the reference server, its
// requests in a scope of their own, the app's clock manual, the shell's
// transport hooks and recording dialogs (a 403 with a message shows one).
// The helpers drive the server's wallet test routes (tests/server/routes/wallet.js).
class WalletTest : public WiredAppTest {
protected:
    void SetUp() override
    {
        WiredAppTest::SetUp();
        appLocaleNotifier().setValue(AppLocale::fromLanguageCode(QStringLiteral("en")));
        useManualClock();
        wire(testWiringOptions(admin.urlText()));
        ServiceLocator::instance().get<HttpClient>()->setDefaultHeader(QStringLiteral("x-test-scope"), scope);
        setTransportUiHooks(&transportHooks);
        setDialogHooks(&dialogs);
        setRouterHooks(&router);
        signInFreshUser();
    }

    void TearDown() override
    {
        admin.call("POST", QStringLiteral("/__admin/wallet/clear"), QJsonObject{{"scope", scope}});
        if (ServiceLocator::instance().isRegistered<SocketService>())
            ServiceLocator::instance().get<SocketService>()->reset();
        WiredAppTest::TearDown();
        setDialogHooks(nullptr);
        setRouterHooks(nullptr);
        appLocaleNotifier().setValue(std::nullopt);
    }

    // A new account of the server, stored as the signed-in one.
    void signInFreshUser()
    {
        account = admin.createSession();
        userId = account.value("user").toObject().value("id").toString();
        store(session_key::kAccessToken, account.value("accessToken").toString());
        store(session_key::kRefreshToken, account.value("refreshToken").toString());
        store(session_key::kDeviceId, account.value("deviceId").toString());
        store(session_key::kUserId, userId);
    }

    std::shared_ptr<WalletStore> walletStore() { return ServiceLocator::instance().get<WalletStore>(); }
    std::shared_ptr<WalletRepository> repository() { return ServiceLocator::instance().get<WalletRepository>(); }
    std::shared_ptr<AccountFeatureStore> features() { return ServiceLocator::instance().get<AccountFeatureStore>(); }

    // The signed-in user's wallet on the server, replaced: { balance?,
    // currency?, timezone?, features?: { wallet, "wallet.transfer" },
    // transactions?: [{ kind, direction?, amount, createdAt?, ... }], noWallet? }.
    QJsonObject seedWallet(QJsonObject wallet)
    {
        wallet.insert(QStringLiteral("userId"), userId);
        return admin.call("POST", QStringLiteral("/__admin/wallet"), wallet).toObject();
    }
    // Only the account features.
    void setFeatures(const QJsonObject& flags)
    {
        admin.seedChat(QJsonObject{{"userFeatures", QJsonArray{QJsonObject{{"userId", userId}, {"features", flags}}}}});
    }
    // The admin step: "ADMIN_CREDIT" or "ADMIN_DEBIT" of `amount`, with
    // `extra` (title, note, createdAt, omitBalance); the server emits
    // "wallet:updated". Answers { balance, transaction }.
    QJsonObject adjustPoints(const QString& kind, qint64 amount, QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("userId"), userId);
        extra.insert(QStringLiteral("kind"), kind);
        extra.insert(QStringLiteral("amount"), amount);
        return admin.call("POST", QStringLiteral("/__admin/wallet/adjust"), extra).toObject();
    }
    // From now on (`times` -1) the scope's requests to `path` whose query has
    // every key of `query` fail with `status` (a message, so a 403 shows the
    // refusal dialog rather than signing out).
    void failWallet(const QString& path, const QJsonObject& query, int status, int times = -1)
    {
        admin.call(
            "POST", QStringLiteral("/__admin/wallet/fail"),
            QJsonObject{{"scope", scope}, {"path", path}, {"query", query}, {"status", status}, {"times", times}});
    }
    // The next `times` matching requests wait until releaseWallet().
    void holdWallet(const QString& path, const QJsonObject& query = {}, int times = 1)
    {
        admin.call("POST", QStringLiteral("/__admin/wallet/hold"),
                   QJsonObject{{"scope", scope}, {"path", path}, {"query", query}, {"times", times}});
    }
    int heldWallet()
    {
        return admin.call("GET", QStringLiteral("/__admin/wallet/held?scope=") + scope)
            .toObject()
            .value("held")
            .toInt();
    }
    // Spins the event loop until the server holds `count` requests.
    bool waitHeld(int count)
    {
        return waitUntil([&] { return heldWallet() >= count; }, std::chrono::seconds(10));
    }
    int releaseWallet()
    {
        return admin.call("POST", QStringLiteral("/__admin/wallet/release"), QJsonObject{{"scope", scope}})
            .toObject()
            .value("released")
            .toInt();
    }

    // The socket connected as the signed-in user (for "wallet:updated").
    void connectSocket()
    {
        const auto socket = ServiceLocator::instance().get<SocketService>();
        runTask(socket->connect(account.value("accessToken").toString(), admin.urlText()), std::chrono::seconds(20));
    }

    // The wall time of the app's clock.
    void setWallNow(const QString& isoTime)
    {
        const QDateTime time = QDateTime::fromString(isoTime, Qt::ISODate);
        clock->setWallNow(std::chrono::milliseconds(time.toMSecsSinceEpoch()));
    }

    // The scope's logged requests to `path`.
    int requestsTo(const QString& path) { return static_cast<int>(admin.requestsTo(scope, path).size()); }

    // One history entry as the server stores it.
    static QJsonObject entry(const QString& kind, qint64 amount, const QString& createdAt, QJsonObject extra = {})
    {
        extra.insert(QStringLiteral("kind"), kind);
        extra.insert(QStringLiteral("amount"), amount);
        extra.insert(QStringLiteral("createdAt"), createdAt);
        return extra;
    }

    ServerAdmin admin;
    QString scope = ServerAdmin::newScope();
    QJsonObject account;
    QString userId;
    ShellTransportHooks transportHooks;
    RecordingDialogs dialogs;
    RecordingRouter router;
};

}  // namespace quillo::testing
