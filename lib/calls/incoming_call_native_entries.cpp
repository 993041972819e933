// The entries of the incoming calls that the native side drives: a push
// that wakes the app, the native side's pending actions, the end of a call
// in the native call UI, and the reject request a decline sends.

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_slot_hooks.h"
#include "lib/calls/incoming_call_handler.h"
#include "lib/transport/http/http_error.h"

namespace quillo {
namespace {

// Rethrowing is the way to look inside an exception_ptr. Only an HttpError with a status from 400
// to 499 counts: 404 gives true, while 500, an HttpError without a status or any other exception
// gives false.
bool isClientError(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& error) {
        const std::optional<int> status = error.statusCode();
        return status && *status >= 400 && *status <= 499;
    } catch (...) {
        return false;
    }
}

// The timer handle lives in this coroutine's frame, so it is held until the wait is over. The
// lambda completes its own copy of the completer.
QCoro::Task<void> waitOn(Clock& clock, std::chrono::milliseconds delay)
{
    Completer<void> waited;
    const std::unique_ptr<ClockTimer> timer = clock.start(delay, [waited]() mutable {
        if (!waited.isCompleted())
            waited.complete();
    });
    co_await waited.future();
}

}  // namespace

// Fetches the call, since a push brings only its id, and shows it if it still rings. The alive
// flag is copied before the first wait and read after the waits, because the handler may be
// destroyed while this is suspended.
QCoro::Task<void> IncomingCallHandler::handlePushWake(QString callId)
{
    const std::shared_ptr<bool> alive = alive_;
    co_await start();
    if (!*alive)
        co_return;
    if (presenter_.isPresenting(callId))
        presenter_.presentIfResumed();
    // One call is presented at a time, so a wake that finds any call showing ends here without a
    // fetch.
    if (presenter_.isShowing())
        co_return;
    const std::shared_ptr<CallRepository> calls = deps_.calls;
    if (!calls)
        co_return;
    std::exception_ptr failure;
    try {
        const CallRecord call = co_await calls->getCall(callId);
        if (!*alive)
            co_return;
        // A known call is dropped as a duplicate, unless it is a group call that
        // isTargetedGroupCall lets through. That test may wait, hence the alive check after it.
        if (isAlreadyKnown(callId) && !(co_await isTargetedGroupCall(call)))
            co_return;
        if (!*alive)
            co_return;
        if (!(co_await isStillRinging(call))) {
            if (!*alive)
                co_return;
            markEnded(callId);
            co_await endCallUiFor(callId);
            co_return;
        }
        const std::optional<QString> me = co_await readMyUserId();
        if (!*alive)
            co_return;
        markSeen(callId, QStringLiteral("push-wake"), call, me);
        showUnlessBusy(call);
        co_return;
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the failure is kept and handled below.
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    debugLog(QStringLiteral("[IncomingCallHandler] Push-wake fetch failed: ") + describeError(failure));
    // A 4xx answer, such as 404, takes the native call UI down. After a 503 or a lost connection
    // the call may still be ringing, so the UI stays.
    if (isClientError(failure))
        co_await endCallUiFor(callId);
}

QCoro::Task<void> IncomingCallHandler::dispatch(QString action, QString callId)
{
    if (action == QLatin1String("show")) {
        co_await handlePushWake(callId);
    } else if (action == QLatin1String("answer")) {
        // Before any wait, so that the socket does not present the call
        // while the native side answers it.
        markAnsweredNatively(callId);
        // A call already presented is answered from the slot's copy with no request; otherwise
        // showFromPending fetches it first.
        const std::optional<CallRecord> call = presenter_.slot().callFor(callId);
        if (call) {
            const UserSummary caller = memberSummaryById(*call);
            const bool sfu = call->mode == QLatin1String("SFU");
            (void)co_await answer(*call, caller, sfu);
        } else {
            (void)co_await showFromPending(callId);
        }
    } else {
        // Every action other than "show" and "answer" ends up here.
        co_await rejectIncoming(callId);
    }
}

// Answers a call that the native side accepted before the app had its record: fetch, check that it
// can still be answered, then answer. Without a repository it throws into its own catch, so that
// case is logged and cleared like a failed fetch.
QCoro::Task<bool> IncomingCallHandler::showFromPending(QString callId)
{
    if (endedCallIds_.contains(callId))
        co_return true;
    const std::shared_ptr<CallRepository> calls = deps_.calls;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        if (!calls)
            throw std::runtime_error("no calls service");
        const CallRecord call = co_await calls->getCall(callId);
        if (!*alive)
            co_return false;
        const std::optional<QString> me = co_await readMyUserId();
        if (!*alive)
            co_return false;
        // A call this user started is not an incoming one, so there is nothing to answer.
        if (me && call.initiatorId == *me)
            co_return false;
        if (isClosedCallStatus(call)) {
            markEnded(callId);
            co_return false;
        }
        // The record's own status was tested first because that needs no wait; this check may
        // suspend.
        if (!(co_await isStillRinging(call))) {
            if (!*alive)
                co_return false;
            markEnded(callId);
            co_await endCallUiFor(callId);
            co_return false;
        }
        if (!*alive)
            co_return false;
        markSeen(callId, QStringLiteral("pending-accept"), call, me);
        const UserSummary caller = memberSummaryById(call);
        const bool sfu = call.mode == QLatin1String("SFU");
        const bool answered = co_await answer(call, caller, sfu);
        if (!*alive)
            co_return answered;
        // Takes back the mark dispatch() set before the fetch, as the call was not answered after
        // all.
        if (!answered)
            clearAnsweredNatively(callId);
        co_return answered;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return false;
    debugLog(QStringLiteral("[IncomingCallHandler] showFromPending(") + callId + QStringLiteral(") failed: ") +
             describeError(failure));
    clearAnsweredNatively(callId);
    co_return false;
}

// An end from the native UI can mean hanging up a running call or declining a ringing one. The
// running calls are looked at first, and only when neither matches is a reject sent.
QCoro::Task<void> IncomingCallHandler::onNativeEnd(QString callId)
{
    debugLog(QStringLiteral("[IncomingTrace] native end requested callId=") + callId);
    const std::shared_ptr<bool> alive = alive_;
    bool direct = false;
    bool group = false;
    // A call just answered may not be registered as running yet, so the test is repeated. The last
    // round breaks before waiting: a count of 3 would give three checks and two waits.
    for (int check = 0; check < kNativeEndChecks; ++check) {
        direct = runningDirectCallId() == callId;
        group = !direct && runningGroupCallId() == callId;
        if (direct || group || check + 1 == kNativeEndChecks)
            break;
        co_await waitOn(clock(), kNativeEndCheckInterval);
        if (!*alive)
            co_return;
    }
    if (direct) {
        const std::shared_ptr<ActiveCallSession> session = activeCallSession();
        co_await session->end();
        if (*alive)
            markEndedAndDismiss(callId, false);
        co_return;
    }
    if (group) {
        // The hook is copied, so the function being awaited stays alive even if the hooks are
        // replaced meanwhile.
        const std::function<QCoro::Task<void>()> end = callSlotHooks().group.end;
        if (end)
            co_await end();
        if (*alive)
            markEndedAndDismiss(callId, false);
        co_return;
    }
    // Dismissed before the request, so the user does not wait on the network for the call to go
    // away.
    markEndedAndDismiss(callId, false);
    co_await postReject(callId);
}

// Tries the reject up to kRejectAttempts times, one straight after the other, and stops at the
// first success. Failures are logged and not passed on. No member is touched after a wait, so no
// alive check is needed.
QCoro::Task<void> IncomingCallHandler::postReject(QString callId)
{
    debugLog(QStringLiteral("[IncomingTrace] POST reject begin callId=") + callId);
    const std::shared_ptr<CallRepository> calls = deps_.calls;
    if (!calls)
        co_return;
    for (int attempt = 0; attempt < kRejectAttempts; ++attempt) {
        std::exception_ptr failure;
        try {
            co_await calls->rejectCall(callId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!failure) {
            debugLog(QStringLiteral("[IncomingTrace] POST reject success callId=") + callId);
            co_return;
        }
        debugLog(QStringLiteral("[IncomingTrace] POST reject failed callId=") + callId + QStringLiteral(" attempt=") +
                 QString::number(attempt) + QStringLiteral(" error=") + describeError(failure));
    }
}

}  // namespace quillo
