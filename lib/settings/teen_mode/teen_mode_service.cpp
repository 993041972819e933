/*
 * Keeps the teen-mode status in step with the server and derives the lock, the heartbeat timer and
 * the daily popup from it. Answers to refreshes, heartbeats and PIN operations all go through
 * applyStatus(), which sets the lock and arms the next heartbeat. A lock message takes effect at
 * once and is then followed by a refresh. Answers are applied only between start() and reset(),
 * and only if the generation is still the one their request began with. After a wait, coroutines
 * check through a QPointer that the service still exists.
 */
#include "lib/settings/teen_mode/teen_mode_service.h"

#include "lib/app/app_localizations.h"
#include "lib/app/call_hooks.h"
#include "lib/base/app_preferences.h"
#include "lib/base/detached_task.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/socket/socket_service.h"

#include <QJsonObject>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("TeenModeService");

// Picks the wait before the next heartbeat: 60 seconds or more left gives the normal interval, 45
// gives 45 seconds, and 0 or less gives one second, so the timer never fires without a pause. A
// locked status takes the normal interval whatever is left; otherwise a spent budget would mean a
// request every second for as long as the lock lasts.
std::chrono::milliseconds heartbeatDelayFor(const TeenModeStatus& status)
{
    using std::chrono::seconds;
    if (status.lockReason || status.remainingSeconds >= 60)
        return TeenModeService::kHeartbeatInterval;
    // With less than a minute left the next heartbeat comes when the budget
    // runs out, so the lock begins on time.
    return seconds(std::max<qint64>(status.remainingSeconds, 1));
}

QCoro::Task<void> endRunningCalls()
{
    auto ending = callHooks().endAllCallSessions();
    co_await std::move(ending);
}

}  // namespace

TeenModeService::TeenModeService(std::shared_ptr<ApiClient> api, std::shared_ptr<SocketService> socket,
                                 std::shared_ptr<AppPreferences> preferences, TeenModeServiceOptions options)
    : api_(std::move(api)), socket_(std::move(socket)), preferences_(std::move(preferences)),
      today_(std::move(options.today))
{
    if (!today_)
        today_ = [] { return QDate::currentDate(); };
    AppLifecycleSource* lifecycle = options.lifecycle ? options.lifecycle : &appLifecycle();
    // Read once here because the signal reports only later changes.
    inForeground_ = lifecycle->state() == AppLifecycleState::Resumed;
    connect(lifecycle, &AppLifecycleSource::stateChanged, this, &TeenModeService::onAppLifecycle);
    if (socket_) {
        socket_->listen(&SocketService::teenModeLockedStream, this,
                        [this](const QJsonObject& lock) { onLockedResponse(lock); });
    }
}

TeenModeService::~TeenModeService() = default;

// A lock plays no part here, so heartbeats go on while the app is locked and their answers can
// lift the lock.
bool TeenModeService::isActive() const
{
    return started_ && status_ && status_->featureEnabled && status_->enabled;
}

QCoro::Task<void> TeenModeService::start()
{
    // A repeated start() keeps the generation, so requests already running for this session stay
    // valid.
    if (!started_) {
        ++generation_;
        started_ = true;
    }
    const QPointer<TeenModeService> self(this);
    auto refresh = refreshStatus();
    co_await std::move(refresh);
    if (!self)
        co_return;
    noteNewDay();
    if (inForeground_ && isActive()) {
        auto heartbeat = sendHeartbeat();
        co_await std::move(heartbeat);
    }
}

void TeenModeService::reset()
{
    started_ = false;
    // Outdates every answer still on its way. Checking started_ alone would not do: after a quick
    // reset() and start() it is true again, and the previous session's answer would be applied to
    // the new one.
    ++generation_;
    heartbeatTimer_.reset();
    pendingRefresh_.reset();
    // Directly: a sign-out hangs up no call on its way.
    status_.reset();
    lockReason_.reset();
    loading_ = false;
    dailyPopupPending_ = false;
    lastDayKey_.reset();
    notifyIfActive();
}

QCoro::Task<void> TeenModeService::refreshStatus()
{
    if (!started_)
        co_return;
    // Callers that arrive during a refresh wait for that one instead of sending a second request.
    if (pendingRefresh_) {
        const Completer<void> joined = pendingRefresh_->done;
        co_await joined.future();
        co_return;
    }
    loading_ = true;
    notifyIfActive();
    // Tells this refresh from a later one. If a reset drops refresh 1 and a new session begins
    // refresh 2, the end of 1 finds id 2 and leaves the pending entry and the loading flag alone.
    const quint64 id = ++nextRefresh_;
    Completer<void> done;
    pendingRefresh_ = Refresh{id, done};
    const QPointer<TeenModeService> self(this);
    auto fetch = fetchStatus(self, generation_);
    co_await std::move(fetch);
    // Comes before the checks below, so that joined callers are released even when a reset has
    // dropped the entry or the service is gone.
    done.complete();
    // A reset meanwhile has dropped the pending refresh and cleared loading.
    if (!self || !self->pendingRefresh_ || self->pendingRefresh_->id != id)
        co_return;
    self->pendingRefresh_.reset();
    self->loading_ = false;
    self->notifyIfActive();
}

QCoro::Task<void> TeenModeService::fetchStatus(QPointer<TeenModeService> self, int generation)
{
    std::optional<TeenModeStatus> answer;
    try {
        const std::optional<QString> lang = currentLanguageCode();
        auto call = self->api_->getTeenMode(lang);
        answer = co_await std::move(call);
    } catch (...) {
        // The previous status and lock stay; the page shows what it has.
        co_return;
    }
    if (!self || !self->started_ || self->generation_ != generation)
        co_return;
    self->applyStatus(*answer);
}

void TeenModeService::applyStatus(const TeenModeStatus& status)
{
    // Stored first, because scheduleHeartbeat() reads the enabled flags and the remaining time
    // from it.
    status_ = status;
    // Whether the user has switched it on plays no part in the lock.
    std::optional<TeenModeLockReason> lock;
    if (status.featureEnabled)
        lock = status.lockReason;
    setLockReason(lock);
    if (inForeground_ && status.featureEnabled && status.enabled)
        scheduleHeartbeat();
    else
        heartbeatTimer_.reset();
    notifyIfActive();
}

void TeenModeService::setLockReason(std::optional<TeenModeLockReason> reason)
{
    if (reason == lockReason_)
        return;
    // Calls are ended only on the step from unlocked to locked. A change from one reason to
    // another just updates the reason.
    const bool wasUnlocked = !lockReason_;
    lockReason_ = reason;
    notifyIfActive();
    if (wasUnlocked && reason)
        startDetached(endRunningCalls(), kTag, QStringLiteral("ending the calls"));
}

void TeenModeService::scheduleHeartbeat(std::optional<std::chrono::milliseconds> delay)
{
    // At most one timer is armed at a time: a new schedule replaces the old one, and an inactive
    // or background service is left with none.
    heartbeatTimer_.reset();
    if (!isActive() || !inForeground_)
        return;
    // isActive() has already made sure that there is a status to read.
    const std::chrono::milliseconds due = delay ? *delay : heartbeatDelayFor(*status_);
    heartbeatTimer_ = appClock().start(due, [this] { onHeartbeatDue(); });
}

void TeenModeService::onHeartbeatDue()
{
    // The timer is used up. The next one is armed by the answer or by the retry, so a slow request
    // delays the following heartbeat instead of overlapping it.
    heartbeatTimer_.reset();
    startDetached(sendHeartbeat(), kTag, QStringLiteral("heartbeat"));
}

QCoro::Task<void> TeenModeService::sendHeartbeat()
{
    if (!isActive())
        co_return;
    const int generation = generation_;
    const QPointer<TeenModeService> self(this);
    std::optional<TeenModeStatus> answer;
    try {
        const std::optional<QString> lang = currentLanguageCode();
        auto call = api_->sendTeenModeHeartbeat(lang);
        answer = co_await std::move(call);
    } catch (...) {
        // A lock error has already reached onLockedResponse through the HTTP
        // pipeline; nothing is shown or logged.
    }
    if (!self)
        co_return;
    if (answer) {
        if (self->started_ && self->generation_ == generation)
            self->applyStatus(*answer);
        co_return;
    }
    // Reached only after a failure. The retry has its own delay, since no new status came to
    // derive one from, and the state is checked again because it may have changed during the wait.
    if (self->started_ && self->generation_ == generation && self->isActive() && self->inForeground_)
        self->scheduleHeartbeat(kHeartbeatRetry);
}

void TeenModeService::onAppLifecycle(AppLifecycleState state)
{
    const bool wasInForeground = inForeground_;
    // Followed even before start(), which relies on it to decide whether to send the first
    // heartbeat.
    inForeground_ = state == AppLifecycleState::Resumed;
    // Moves between the other states change nothing.
    if (!started_ || wasInForeground == inForeground_)
        return;
    if (inForeground_) {
        startDetached(returnToForeground(QPointer<TeenModeService>(this)), kTag, QStringLiteral("foreground return"));
        return;
    }
    heartbeatTimer_.reset();
    // The last heartbeat: its answer arms no timer and its failure is not
    // retried, since the app is no longer in the foreground.
    if (isActive())
        startDetached(sendHeartbeat(), kTag, QStringLiteral("heartbeat"));
}

QCoro::Task<void> TeenModeService::returnToForeground(QPointer<TeenModeService> self)
{
    auto refresh = self->refreshStatus();
    co_await std::move(refresh);
    if (!self)
        co_return;
    self->noteNewDay();
    if (self->isActive()) {
        auto heartbeat = self->sendHeartbeat();
        co_await std::move(heartbeat);
    }
}

void TeenModeService::onLockedResponse(const QJsonValue& payload)
{
    if (!started_ || !payload.isObject())
        return;
    const QJsonObject lock = payload.toObject();
    if (lock.value(QStringLiteral("code")) != QJsonValue(QStringLiteral("TEEN_MODE_LOCKED")))
        return;
    // The reason is taken from the message, else from the last known status, else it is
    // dailyLimit. A lock message whose reason can't be read therefore still locks.
    std::optional<TeenModeLockReason> reason = teenModeLockReasonFromWire(lock.value(QStringLiteral("reason")));
    if (!reason && status_)
        reason = status_->lockReason;
    if (!reason)
        reason = TeenModeLockReason::dailyLimit;
    setLockReason(reason);
    // The lock above doesn't wait for this. If the refresh succeeds, its status replaces the
    // reason or lifts the lock; if it fails, the lock stays.
    startDetached(refreshStatus(), kTag, QStringLiteral("status refresh"));
}

QCoro::Task<void> TeenModeService::enable(QString pin)
{
    auto running = runPinOperation(&ApiClient::enableTeenMode, std::move(pin), true);
    co_await std::move(running);
}

QCoro::Task<void> TeenModeService::disable(QString pin)
{
    auto running = runPinOperation(&ApiClient::disableTeenMode, std::move(pin), false);
    co_await std::move(running);
}

QCoro::Task<void> TeenModeService::unlockForToday(QString pin)
{
    auto running = runPinOperation(&ApiClient::unlockTeenMode, std::move(pin), false);
    co_await std::move(running);
}

// Sends one of the PIN requests and applies the status it returns. Failures are not caught here:
// they reach the caller with status and lock unchanged.
QCoro::Task<void> TeenModeService::runPinOperation(PinRequest request, QString pin, bool heartbeatAfter)
{
    const int generation = generation_;
    const QPointer<TeenModeService> self(this);
    const TeenModePin body{std::move(pin)};
    const std::optional<QString> lang = currentLanguageCode();
    auto call = (api_.get()->*request)(body, lang);
    const TeenModeStatus answer = co_await std::move(call);
    if (!self || !self->started_ || self->generation_ != generation)
        co_return;
    self->applyStatus(answer);
    if (heartbeatAfter && self->inForeground_) {
        auto heartbeat = self->sendHeartbeat();
        co_await std::move(heartbeat);
    }
}

void TeenModeService::noteNewDay()
{
    if (!status_)
        return;
    const QString day = teenModeDayKey();
    // The day is noted even when teen mode is off, so switching it on later that day raises no
    // popup. Without a status the day is not noted, and a failed first load doesn't use it up.
    if (lastDayKey_ == day)
        return;
    lastDayKey_ = day;
    dailyPopupPending_ = status_->featureEnabled && status_->enabled;
    notifyIfActive();
}

bool TeenModeService::shouldShowDailyPopup() const
{
    if (!started_ || !inForeground_ || !status_ || !dailyPopupPending_)
        return false;
    // The stored day outlives both a restart and reset(), so the popup is not shown twice in a day
    // even though noteNewDay() sets the flag again.
    return preferences_->getString(QString::fromLatin1(kDailyPopupDayKey)) != teenModeDayKey();
}

QCoro::Task<void> TeenModeService::markDailyPopupShown()
{
    // Cleared before the write, so the popup stays away while the write runs and also if it fails.
    dailyPopupPending_ = false;
    const QString key = QString::fromLatin1(kDailyPopupDayKey);
    const QString day = teenModeDayKey();
    auto write = preferences_->setString(key, day);
    co_await std::move(write);
}

QString TeenModeService::teenModeDayKey() const
{
    return today_().toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace quillo
