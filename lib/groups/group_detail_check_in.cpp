// The daily check-in side of GroupDetailViewModel: the day's status, the
// check-in, the automatic check-in, the midnight of the group's time zone and
// the cached snapshot that shows the state before the network answers.

#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/groups/group_access_cache.h"
#include "lib/groups/group_check_in_day.h"
#include "lib/groups/group_detail_view_model.h"
#include "lib/transport/repositories/repository_errors.h"

#include <QPointer>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupDetailViewModel");

// Absent and empty count alike. Text of spaces only passes here, but timeZoneLocation() trims and
// rejects it later.
bool isBlank(const std::optional<QString>& text)
{
    return !text || text->isEmpty();
}

// Status 409 is taken as the server's word that today's check-in already exists; runCheckIn() then
// treats the failure as a checked-in state.
bool isAlreadyCheckedIn(std::exception_ptr error)
{
    const std::optional<ApiError> api = toApiError(error);
    return api && api->statusCode() == 409;
}

// Rethrowing is the way to reach the exception's type. A standard exception gets its own stack
// suffix; anything else gets the stack of this call.
QString describeWithStack(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return describeError(failure) + stackSuffixFor(failure);
    } catch (...) {
        return describeError(error) + QLatin1Char('\n') + currentStackTrace();
    }
}

}  // namespace

// Reads the same clock() that scheduleDayRollover() starts its timer on, so day tests and the
// midnight timer follow one clock.
QDateTime GroupDetailViewModel::checkInNow() const
{
    const qint64 msecs = std::chrono::duration_cast<std::chrono::milliseconds>(clock().wallNow()).count();
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

// False also when day or zone is missing or the zone is unknown, so callers treat a day they
// cannot verify as outdated.
bool GroupDetailViewModel::isCheckInDayCurrent() const
{
    if (isBlank(checkInDay_) || isBlank(checkInTimeZone_))
        return false;
    const std::optional<QString> key = checkInDayKey(*checkInTimeZone_, checkInNow());
    return key && *key == *checkInDay_;
}

void GroupDetailViewModel::scheduleDayRollover()
{
    // Dropped before the checks, so an early return leaves no timer armed for an earlier zone, and
    // a repeated call replaces the timer instead of adding one.
    dayRolloverTimer_.reset();
    if (isDisposed() || isBlank(checkInTimeZone_))
        return;
    const std::optional<std::chrono::milliseconds> delay = checkInRolloverDelay(*checkInTimeZone_, checkInNow());
    if (!delay)
        return;
    // The callback may run after the model is gone, so it holds a guarded pointer instead of a
    // bare this.
    QPointer<GroupDetailViewModel> self(this);
    dayRolloverTimer_ = clock().start(*delay, [self] {
        if (self)
            self->rollOverCheckInDay();
    });
}

void GroupDetailViewModel::rollOverCheckInDay()
{
    // The timer is not re-armed here: the status load re-arms it.
    checkInStateKnown_ = false;
    // Cleared before the reload because checkIn() returns at once while this is true: if the
    // status request failed, yesterday's true would block the new day's automatic check-in.
    checkedInToday_ = false;
    notifyIfActive();
    startDetached(reloadAndCheckIn(), kTag, QStringLiteral("dayRollover"));
}

// A failed status load does not throw, so the check-in is still tried after one, with
// checkedInToday_ as the rollover left it. Should the day already be checked in, the 409 path of
// runCheckIn() settles it.
QCoro::Task<void> GroupDetailViewModel::reloadAndCheckIn()
{
    QPointer<GroupDetailViewModel> self(this);
    auto loading = loadCheckInStatus();
    co_await std::move(loading);
    // The model can be destroyed during the wait, so self is tested before any member is read.
    if (!self || !self->group_->settings.autoCheckin || self->checkedInToday_)
        co_return;
    auto checking = self->checkIn();
    co_await std::move(checking);
}

// ---- the cached snapshot -------------------------------------------------------

QCoro::Task<void> GroupDetailViewModel::restoreCheckInSnapshot()
{
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    if (!cache)
        co_return;
    // Copied so that the log line after the wait can name the group without touching the model.
    const QString id = groupId_;
    std::optional<GroupCheckInSnapshot> snapshot;
    try {
        auto reading = cache->readCheckIn(id);
        snapshot = co_await std::move(reading);
    } catch (...) {
        debugLog(QStringLiteral("[GroupDetailViewModel] cached check-in of ") + id + QStringLiteral(" unreadable: ") +
                 describeError(std::current_exception()));
    }
    if (!self || !snapshot)
        co_return;
    // Only a snapshot of the zone's current day tells today's state.
    const std::optional<QString> key = checkInDayKey(snapshot->timezone, self->checkInNow());
    // A snapshot for "2024-05-09" is ignored once the zone's date is "2024-05-10"; otherwise
    // yesterday's check-in would show as today's.
    if (!key || *key != snapshot->today)
        co_return;
    self->checkInDay_ = snapshot->today;
    self->checkInTimeZone_ = snapshot->timezone;
    self->checkedInToday_ = snapshot->checkedInToday;
    self->checkInStateKnown_ = true;
    // Arms midnight for the restored state too, so it expires even when no status answer arrives.
    self->scheduleDayRollover();
}

// ---- the status ------------------------------------------------------------------

QCoro::Task<void> GroupDetailViewModel::loadCheckInStatus()
{
    // Callers share one request: the first creates the completer and starts the load, and those
    // arriving before it ends wait on the same one.
    const bool starts = !checkInStatusLoad_;
    if (starts)
        checkInStatusLoad_.emplace();
    // Held here: a load with nothing to wait for ends before the start returns.
    const Completer<void> running = *checkInStatusLoad_;
    if (starts)
        startDetached(runCheckInStatusLoad(running), kTag, QStringLiteral("loadCheckInStatus"));
    auto waiting = running.future();
    // No member is used after this wait, so it may end after the model is gone.
    co_await std::move(waiting);
}

// Every path has to complete done, including the one where the model has vanished, or the callers
// waiting in loadCheckInStatus() would never resume.
QCoro::Task<void> GroupDetailViewModel::runCheckInStatusLoad(Completer<void> done)
{
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    const QString id = groupId_;
    try {
        // Thrown inside the try so that a missing repository takes the same silent path as a
        // failed request.
        if (!groups)
            throw StateError(QStringLiteral("no group repository"));
        auto reading = groups->getMyCheckIn(id);
        const GroupCheckInStatus status = co_await std::move(reading);
        if (!self) {
            done.complete();
            co_return;
        }
        // The fields are set before the cache write, so a write that fails cannot lose the
        // server's answer.
        self->checkInDay_ = status.today;
        self->checkInTimeZone_ = status.timezone;
        self->checkedInToday_ = status.checkedInToday;
        self->checkInStateKnown_ = true;
        const GroupCheckInSnapshot snapshot = GroupCheckInSnapshot::fromStatus(status, self->checkInNow(), id);
        if (cache && !self->isDisposed()) {
            auto writing = cache->writeCheckIn(snapshot);
            co_await std::move(writing);
        }
        if (self)
            self->scheduleDayRollover();
    } catch (...) {
        // Silent: a known day stays known only while it is still current.
        if (self && self->checkInStateKnown_)
            self->checkInStateKnown_ = self->isCheckInDayCurrent();
    }
    if (self) {
        // Reset before done completes: a waiter that resumes and asks again then starts a fresh
        // load instead of joining the finished one.
        self->checkInStatusLoad_.reset();
        self->notifyIfActive();
    }
    done.complete();
}

// ---- the check-in ----------------------------------------------------------------

QCoro::Task<std::optional<GroupCheckInRecord>> GroupDetailViewModel::checkIn()
{
    // Joining is decided before the checked-in test, so a second call during a running check-in
    // receives that run's record. Only a call that would start a new run is turned away with none.
    const bool starts = !checkInRun_;
    if (starts) {
        if (checkedInToday_ || checkingIn_)
            co_return std::nullopt;
        checkInRun_.emplace();
    }
    const Completer<std::optional<GroupCheckInRecord>> running = *checkInRun_;
    if (starts)
        startDetached(runCheckIn(running), kTag, QStringLiteral("checkIn"));
    auto waiting = running.future();
    const std::optional<GroupCheckInRecord> record = co_await std::move(waiting);
    co_return record;
}

// Runs one check-in and keeps its outcome in locals, so that the flags are lowered and done is
// completed in one place after success or failure. The callers never see an exception: a failure
// reaches them as none, with the details in lastError_ or, for a 409, in the checked-in state.
QCoro::Task<void> GroupDetailViewModel::runCheckIn(Completer<std::optional<GroupCheckInRecord>> done)
{
    QPointer<GroupDetailViewModel> self(this);
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const std::shared_ptr<GroupAccessCache> cache = accessCache();
    const QString id = groupId_;
    lastError_.reset();
    checkingIn_ = true;
    notifyIfActive();
    std::optional<GroupCheckInRecord> result;
    std::exception_ptr failure;
    bool checkedIn = false;
    try {
        if (!groups)
            throw StateError(QStringLiteral("no group repository"));
        auto checking = groups->checkIn(id);
        const GroupCheckInRecord record = co_await std::move(checking);
        // Marks that the server accepted the check-in, so an exception thrown after this point is
        // not mistaken for a 409 from the request.
        checkedIn = true;
        if (self) {
            self->checkedInToday_ = true;
            self->checkInStateKnown_ = true;
            const std::optional<QString> zone = self->checkInTimeZone_;
            // Zone and date are both required because restoreCheckInSnapshot() compares the stored
            // day with the zone's current date; a snapshot lacking either could not be matched.
            if (cache && !self->isDisposed() && !isBlank(zone) && !isBlank(record.checkinDate)) {
                GroupCheckInSnapshot snapshot;
                snapshot.groupId = id;
                // The day comes from the server's record, not from checkInDay_, which may still be
                // unset or hold an earlier day.
                snapshot.today = *record.checkinDate;
                snapshot.timezone = *zone;
                snapshot.checkedInToday = true;
                snapshot.currentStreak = record.streak;
                snapshot.checkin = record;
                snapshot.cachedAtUtc = self->checkInNow();
                auto writing = cache->writeCheckIn(snapshot);
                co_await std::move(writing);
            }
        }
        if (self) {
            self->scheduleDayRollover();
            // Detached, so the caller gets its record without waiting for the status. The answer
            // then replaces the fields and the snapshot set above.
            startDetached(self->loadCheckInStatus(), kTag, QStringLiteral("loadCheckInStatus"));
        }
        // Reached only when the cache write did not fail; after a failed one the callers get none
        // although checkedInToday_ is true.
        result = record;
    } catch (...) {
        failure = std::current_exception();
    }
    // A 409 ends as checked in without setting lastError_. There is no record to return, so the
    // result stays none, and the status load fetches the day's details.
    if (failure && !checkedIn && isAlreadyCheckedIn(failure)) {
        debugLog(QStringLiteral("[GroupDetailViewModel] already checked in today"));
        if (self) {
            self->checkedInToday_ = true;
            self->checkInStateKnown_ = true;
            startDetached(self->loadCheckInStatus(), kTag, QStringLiteral("loadCheckInStatus"));
        }
    } else if (failure) {
        // A failed cache write after the check-in lands here too: the state
        // stays checked in, the error is kept.
        if (self)
            self->lastError_ = toApiError(failure);
        debugLog(QStringLiteral("[GroupDetailViewModel] checkIn failed: ") + describeWithStack(failure));
    }
    if (self) {
        self->checkingIn_ = false;
        // Cleared together with checkingIn_ before done completes, so a resumed caller that tries
        // again after a failure can start a new run.
        self->checkInRun_.reset();
        self->notifyIfActive();
    }
    done.complete(result);
}

// ---- the automatic check-in --------------------------------------------------------

QCoro::Task<std::optional<GroupCheckInRecord>> GroupDetailViewModel::autoCheckInIfDue()
{
    const bool starts = !autoCheckInRun_;
    if (starts)
        autoCheckInRun_.emplace();
    // A copy is kept because the run clears the member when it ends, which can happen before the
    // start below returns.
    const Completer<std::optional<GroupCheckInRecord>> running = *autoCheckInRun_;
    if (starts)
        startDetached(runAutoCheckIn(running), kTag, QStringLiteral("autoCheckInIfDue"));
    auto waiting = running.future();
    const std::optional<GroupCheckInRecord> record = co_await std::move(waiting);
    co_return record;
}

// Needs no try of its own: loadCheckInStatus() and checkIn() both deal with request failures
// themselves. Without access or with the setting off, it completes with none and sends nothing.
QCoro::Task<void> GroupDetailViewModel::runAutoCheckIn(Completer<std::optional<GroupCheckInRecord>> done)
{
    QPointer<GroupDetailViewModel> self(this);
    std::optional<GroupCheckInRecord> result;
    if (hasAccess_ && group_->settings.autoCheckin) {
        // A known state of the zone's current day, for example one restored from the cache, saves
        // the status request.
        if (!checkInStateKnown_ || !isCheckInDayCurrent()) {
            auto loading = loadCheckInStatus();
            co_await std::move(loading);
        }
        // Tested again after the load, which may have found the day already checked in or outlived
        // the model.
        if (self && !self->checkedInToday_) {
            auto checking = self->checkIn();
            result = co_await std::move(checking);
        }
    }
    if (self)
        self->autoCheckInRun_.reset();
    done.complete(result);
}

// ---- back in the foreground ----------------------------------------------------------

void GroupDetailViewModel::onAppResumed()
{
    if (isDisposed())
        return;
    // A first load that has neither answered nor failed is left to itself.
    if (hasAccess_ || refreshFailed_)
        startDetached(refresh(), kTag, QStringLiteral("refresh"));
    const std::optional<Meeting>& meeting = group_->activeMeeting;
    if (meeting && meeting->isOngoing())
        startDetached(refreshActiveMeeting(), kTag, QStringLiteral("refreshActiveMeeting"));
    // An unknown state needs just a load. A known state whose day has passed goes through the
    // rollover, which clears the old day first and can also check in automatically; this covers a
    // midnight whose timer did not fire in the background.
    if (!checkInStateKnown_)
        startDetached(loadCheckInStatus(), kTag, QStringLiteral("loadCheckInStatus"));
    else if (!isCheckInDayCurrent())
        rollOverCheckInDay();
}

// ---- the calendar ----------------------------------------------------------------

QCoro::Task<void> GroupDetailViewModel::loadCheckInCalendar(std::optional<QString> month)
{
    QPointer<GroupDetailViewModel> self(this);
    // Numbers the requests so that the latest wins. If May is request 1 and April request 2, a
    // late answer for May finds 1 against 2 and is dropped.
    const int generation = ++calendarGeneration_;
    calendarLoading_ = true;
    calendarFailed_ = false;
    calendarError_.reset();
    notifyIfActive();
    const std::shared_ptr<GroupRepository> groups = services_.groups;
    const QString id = groupId_;
    std::optional<GroupCheckInCalendar> answer;
    std::exception_ptr failure;
    try {
        if (!groups)
            throw StateError(QStringLiteral("no group repository"));
        auto loading = groups->getCheckInCalendar(id, month);
        answer = co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A superseded request leaves calendarLoading_ alone, because the newer one still owns it and
    // will lower it.
    if (!self || generation != self->calendarGeneration_)
        co_return;
    if (answer) {
        self->checkInCalendar_ = answer;
        self->calendarError_.reset();
    } else {
        // The previous calendar stays in checkInCalendar_, so a failed page turn changes only the
        // failure fields.
        debugLog(QStringLiteral("[GroupDetailViewModel] loadCheckinCalendar failed: ") + describeError(failure));
        self->calendarFailed_ = true;
        self->calendarError_ = toApiError(failure);
    }
    self->calendarLoading_ = false;
    self->notifyIfActive();
}

}  // namespace quillo
