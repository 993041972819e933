#pragma once

#include "lib/base/completer.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class AppPreferences;

// Where the account's flags come from: the wallet repository runs the
// request through its own error handling; FeatureSourceOverApi is the plain
// REST call.
class AccountFeatureSource {
public:
    virtual ~AccountFeatureSource();
    // The answer of GET /api/me/features.
    virtual QCoro::Task<QJsonObject> getMyFeatures() = 0;
};

class FeatureSourceOverApi : public AccountFeatureSource {
public:
    explicit FeatureSourceOverApi(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}
    QCoro::Task<QJsonObject> getMyFeatures() override;

private:
    std::shared_ptr<ApiClient> api_;
};

// The feature flags the server grants the signed-in account, answered at once
// from a per-account cache in the preferences ("account_features.v1." + the
// user id) and refreshed from the server in the background. `changed()`
// tells listeners to read `features()` again.
//
// Every reload, forget and clear raises a generation; a cache load or a
// server refresh begun under an older one leaves no trace: it changes no
// flags, writes no cache and notifies nobody. Nothing is thrown to callers;
// failures are logged.
class AccountFeatureStore : public QObject {
    Q_OBJECT
public:
    using CurrentUserIdReader = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr const char* kCacheKeyPrefix = "account_features.v1.";

    AccountFeatureStore(std::shared_ptr<AccountFeatureSource> source, std::shared_ptr<AppPreferences> preferences,
                        CurrentUserIdReader readCurrentUserId);
    ~AccountFeatureStore() override;

    // None while nothing is loaded; an absent name counts as off.
    const std::optional<QMap<QString, bool>>& features() const { return features_; }
    bool isEnabled(const QString& name) const { return features_ && features_->value(name, false); }
    const std::optional<QDateTime>& cachedAtUtc() const { return cachedAtUtc_; }

    // The cache when nothing is loaded; the server when that gave nothing.
    QCoro::Task<void> ensureLoaded();
    // Joins a running refresh of whatever generation; else starts one.
    QCoro::Task<void> refresh();
    // A new account: forget everything, load its cache, then refresh unless a
    // refresh was started under the new generation meanwhile.
    QCoro::Task<void> reloadForAccount();
    // Sign-out of the current account: its cache key goes, the state resets.
    QCoro::Task<void> forgetAccount();
    // Every account's cache key goes (all removals at once), the state resets.
    // Virtual for the sign-out roster's tests.
    virtual QCoro::Task<void> clearAll();

signals:
    void changed();

private:
    struct Flight {
        quint64 id = 0;
        Completer<void> done;
    };

    // The work runs on after the store is gone; each step checks `self`.
    static QCoro::Task<void> runRefresh(QPointer<AccountFeatureStore> self, quint64 flight, Completer<void> done);
    static QCoro::Task<void> runLoad(QPointer<AccountFeatureStore> self, quint64 flight, Completer<void> done);
    static QCoro::Task<void> writeCache(QPointer<AccountFeatureStore> self, int generation);
    QCoro::Task<void> loadCache();
    QCoro::Task<std::optional<QString>> currentUserId(bool remember);
    void resetState();
    void log(const QString& line) const;

    std::shared_ptr<AccountFeatureSource> source_;
    std::shared_ptr<AppPreferences> preferences_;
    CurrentUserIdReader readCurrentUserId_;

    std::optional<QMap<QString, bool>> features_;
    std::optional<QDateTime> cachedAtUtc_;
    std::optional<QString> userId_;
    std::optional<Flight> loadInFlight_;
    std::optional<Flight> refreshInFlight_;
    quint64 nextFlight_ = 0;
    int generation_ = 0;
    int refreshGeneration_ = -1;
};

}  // namespace quillo
