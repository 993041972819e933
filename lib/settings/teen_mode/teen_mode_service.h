#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/app/view_model/view_model_base.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/transport/api/account_records.h"

#include <QDate>
#include <QJsonValue>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class AppPreferences;
class SocketService;

struct TeenModeServiceOptions {
    // The lifecycle the service follows; the app's one (appLifecycle()) when null.
    AppLifecycleSource* lifecycle = nullptr;
    // The device's local date; the system's when empty.
    std::function<QDate()> today;
};

// The app-wide holder of the signed-in account's teen-mode state. The server
// keeps the state, counts the time and decides every limit and day boundary;
// the app reports that it is in use with a heartbeat while it is in the
// foreground, and locks itself when an answer or a lock error from the HTTP
// pipeline or the socket says that the daily budget is spent or that the night
// curfew has begun. The first lock hangs up the running calls.
//
// A change notifier (changed()) that lives for the process and is reset, not
// destroyed, at sign-out. Every start and reset raises a generation; an
// answer of an older one is dropped, whatever it says. Heartbeats run on one
// one-shot timer of the app's clock.
class TeenModeService : public ViewModelBase {
    Q_OBJECT
public:
    static constexpr const char* kDailyPopupDayKey = "teen_mode_daily_popup_day";
    static constexpr std::chrono::milliseconds kHeartbeatInterval{60000};
    static constexpr std::chrono::milliseconds kHeartbeatRetry{15000};

    // Follows the lifecycle and the socket's teen-mode stream for its whole
    // life. A null socket (the sign-out roster's tests) is not followed.
    TeenModeService(std::shared_ptr<ApiClient> api, std::shared_ptr<SocketService> socket,
                    std::shared_ptr<AppPreferences> preferences, TeenModeServiceOptions options = {});
    ~TeenModeService() override;

    const std::optional<TeenModeStatus>& status() const { return status_; }
    // The lock in force; none when unlocked.
    std::optional<TeenModeLockReason> lockReason() const { return lockReason_; }
    bool started() const { return started_; }
    bool loading() const { return loading_; }
    bool inForeground() const { return inForeground_; }
    bool dailyPopupPending() const { return dailyPopupPending_; }
    bool heartbeatArmed() const { return heartbeatTimer_ != nullptr; }

    // Begins following the signed-in user; completes when the first status
    // and, in the foreground while active, the first heartbeat are done.
    QCoro::Task<void> start();
    // Stops and forgets everything, without hanging up any call. Virtual for
    // the sign-out roster's tests.
    virtual void reset();
    void onAppLifecycle(AppLifecycleState state);
    // Started, a status is present, and teen mode is available and on.
    bool isActive() const;

    // One status fetch shared by every caller while it runs; a failure is
    // swallowed and leaves the status and the lock as they were.
    QCoro::Task<void> refreshStatus();
    // One heartbeat; a failure is retried after 15 s while still current,
    // active and in the foreground.
    QCoro::Task<void> sendHeartbeat();
    // Arms the heartbeat timer: the delay given, else the rule of the status
    // (60 s under a lock or with a minute or more left, else the seconds left
    // but at least 1 s). Nothing is armed unless active and in the foreground.
    void scheduleHeartbeat(std::optional<std::chrono::milliseconds> delay = std::nullopt);
    void applyStatus(const TeenModeStatus& status);
    // A new lock (none before) hangs up the running calls without waiting; a
    // change from one reason to the other ends nothing.
    void setLockReason(std::optional<TeenModeLockReason> reason);
    // A lock error body of the HTTP pipeline or a socket payload with "code"
    // "TEEN_MODE_LOCKED"; anything else, and anything before start, is ignored.
    void onLockedResponse(const QJsonValue& payload);

    // The password operations; their failures reach the caller unchanged and
    // leave the state untouched.
    QCoro::Task<void> enable(QString pin);
    QCoro::Task<void> disable(QString pin);
    QCoro::Task<void> unlockForToday(QString pin);

    // The daily popup's bookkeeping: the popup is due once per local day
    // while teen mode is on.
    void noteNewDay();
    bool shouldShowDailyPopup() const;
    QCoro::Task<void> markDailyPopupShown();
    // The device's local date, such as 2025-03-07.
    QString teenModeDayKey() const;

private:
    using PinRequest = QCoro::Task<TeenModeStatus> (ApiClient::*)(TeenModePin, std::optional<QString>);

    struct Refresh {
        quint64 id = 0;
        Completer<void> done;
    };

    static QCoro::Task<void> fetchStatus(QPointer<TeenModeService> self, int generation);
    static QCoro::Task<void> returnToForeground(QPointer<TeenModeService> self);
    QCoro::Task<void> runPinOperation(PinRequest request, QString pin, bool heartbeatAfter);
    void onHeartbeatDue();

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SocketService> socket_;
    std::shared_ptr<AppPreferences> preferences_;
    std::function<QDate()> today_;

    std::optional<TeenModeStatus> status_;
    std::optional<TeenModeLockReason> lockReason_;
    bool started_ = false;
    int generation_ = 0;
    bool loading_ = false;
    bool dailyPopupPending_ = false;
    std::optional<QString> lastDayKey_;
    bool inForeground_ = true;
    std::unique_ptr<ClockTimer> heartbeatTimer_;
    std::optional<Refresh> pendingRefresh_;
    quint64 nextRefresh_ = 0;
};

}  // namespace quillo
