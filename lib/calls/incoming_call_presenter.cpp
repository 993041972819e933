/*
 * Presents one incoming call from its arrival to its end and keeps the page, the ringtone, the
 * native call UI and the timers in step. show() fills the slot, starts the report and the ring as
 * detached tasks and pushes the page, or retries on a timer while there is no router. Events from
 * the native UI come in through the callbacks setHandlers() installs and go on to the handlers it
 * was given. The slot and activeCallId_ say which call it is, showing_ and routePushed_ how far it
 * has come. Coroutines that use members after a wait check a copy of alive_ first.
 */
#include "lib/calls/incoming_call_presenter.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/incoming_call_platform_hook.h"
#include "lib/calls/native_call_bridges.h"

#include <QUrl>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("IncomingCallPresenter");
// Used both to push the page and to recognise it on top, so the two cannot drift apart.
const QString kIncomingPath = QStringLiteral("/incoming-call");

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A record without a mode counts as not SFU.
bool isSfuCall(const CallRecord& call)
{
    return call.mode.value_or(QString()) == QLatin1String("SFU");
}

// The type is compared without regard to case, so "video" matches too; a missing type means no
// video.
bool isVideo(const CallRecord& call)
{
    return call.type.value_or(QString()).toUpper() == QLatin1String("VIDEO");
}

// The pushed page stays until it is popped; nobody waits for its result.
QCoro::Task<void> awaitPopped(QCoro::Task<QVariant> pushing)
{
    co_await std::move(pushing);
}

// Where a platform with local notifications would show the incoming call:
// first the call itself, then the caller's picture. The desktop has none.
QCoro::Task<void> incomingCallNotificationHook(QString callId, QString callerName, bool hasVideo)
{
    (void)callId;
    (void)callerName;
    (void)hasVideo;
    co_return;
}

// Differs from the overload above only in its third parameter, a QString here and a bool there, so
// the argument type picks the step.
QCoro::Task<void> incomingCallNotificationHook(QString avatarUrl, QString callId, QString callerName)
{
    (void)avatarUrl;
    (void)callId;
    (void)callerName;
    co_return;
}

QCoro::Task<void> runPlatformHook()
{
    co_await incomingCallPlatformHook();
}

}  // namespace

// Adding a, b and a again leaves a, b, so takeOldest() gives a.
void OrderedIdSet::add(const QString& id)
{
    if (!ids_.contains(id))
        ids_.append(id);
}

std::optional<QString> OrderedIdSet::takeOldest()
{
    if (ids_.isEmpty())
        return std::nullopt;
    return ids_.takeFirst();
}

// Returns a copy, so a caller can keep the record across a wait even if the slot is cleared
// meanwhile.
std::optional<CallRecord> IncomingCallSlot::callFor(const QString& callId) const
{
    if (call_ && call_->id == callId)
        return call_;
    return std::nullopt;
}

IncomingCallPresenter::IncomingCallPresenter(IncomingCallPresenterDependencies deps) : deps_(std::move(deps)) {}

// Suspended coroutines share this flag and keep it alive, so they can still read it after the
// presenter is gone and leave its members alone.
IncomingCallPresenter::~IncomingCallPresenter()
{
    *alive_ = false;
}

Clock& IncomingCallPresenter::clock() const
{
    return deps_.clock ? *deps_.clock : appClock();
}

bool IncomingCallPresenter::isResumed() const
{
    const AppLifecycleSource& source = deps_.lifecycle ? *deps_.lifecycle : appLifecycle();
    return source.state() == AppLifecycleState::Resumed;
}

// The handlers are stored before the callbacks are installed, because queued events may be
// replayed at that moment and must find them.
void IncomingCallPresenter::setHandlers(AcceptHandler accept, CallIdHandler nativeEnd, CallIdHandler reject)
{
    acceptHandler_ = std::move(accept);
    nativeEndHandler_ = std::move(nativeEnd);
    rejectHandler_ = std::move(reject);
    if (!deps_.callUi)
        return;
    deps_.callUi->setCallbacks([this](QString callId) { return onCallUiAnswer(std::move(callId)); },
                               [this](QString callId) { return onCallUiEnd(std::move(callId)); },
                               [this](QString callId) { return onCallUiReject(std::move(callId)); });
}

void IncomingCallPresenter::suppress(const QString& callId)
{
    // The size is tested before the add, so the set levels off at 51 ids: at 50 one more goes in,
    // and at 51 the oldest leaves first.
    if (suppressedCallIds_.size() > kSuppressedLimit)
        suppressedCallIds_.takeOldest();
    suppressedCallIds_.add(callId);
}

void IncomingCallPresenter::show(const CallRecord& call, const OrderedIdSet& endedCallIds)
{
    const QString id = call.id;
    // Ended and suppressed calls stay away, and a repeated delivery of the call on show changes
    // nothing. After a failed push showing_ is false, so the same id may be shown again.
    if (endedCallIds.contains(id) || suppressedCallIds_.contains(id) || (showing_ && isPresenting(id)))
        return;
    cancelTimers();
    routePushed_ = false;
    slot_.clear();
    activeCallId_ = id;
    showing_ = true;
    debugLog(QStringLiteral("[IncomingTrace] show callId=") + id + QStringLiteral(" routePushed=") +
             flag(routePushed_));
    // Has to come before the pending answer is retried, since acceptNatively() reads the call from
    // the slot.
    slot_.put(call);
    // The user has already answered this call in the native UI, so it goes straight to the accept
    // handler without a report, ring or page.
    if (pendingNativeAnswerId_ == id && acceptHandler_) {
        startDetached(retryPendingNativeAnswer(id), kTag, QStringLiteral("pending native answer"));
        return;
    }
    const UserSummary caller = memberSummaryById(call);
    const bool sfu = isSfuCall(call);
    startDetached(reportToCallUi(call, caller, sfu), kTag, QStringLiteral("report"));
    if (isResumed())
        playRingtone();
    else
        startDetached(ringInBackground(call, caller), kTag, QStringLiteral("background ring"));
    if (routerHooks())
        pushIncomingScreen(call, caller, sfu);
    else
        startRouteRetry(1);
    // The id is captured and compared again when the timer fires, so a timer set for one call
    // cannot dismiss another.
    autoDismissTimer_ = clock().start(kAutoDismiss, [this, id] {
        if (showing_ && isPresenting(id))
            dismiss();
    });
}

// Each timer runs one tick and sets up the next. Ticks 1 to 40 at 250 ms apart give a router about
// 10 s to appear.
void IncomingCallPresenter::startRouteRetry(int tick)
{
    routeRetryTimer_ = clock().start(kRouteRetry, [this, tick] {
        if (!showing_ || !activeCallId_) {
            routeRetryTimer_.reset();
            return;
        }
        const std::optional<CallRecord> call = slot_.callFor(*activeCallId_);
        if (call && routerHooks()) {
            pushIncomingScreen(*call, memberSummaryById(*call), isSfuCall(*call));
            return;
        }
        // Only the page is given up here; the call stays presented until something else ends it,
        // at the latest the auto-dismiss timer.
        if (tick >= kRouteRetryTicks) {
            routeRetryTimer_.reset();
            return;
        }
        startRouteRetry(tick + 1);
    });
}

void IncomingCallPresenter::pushIncomingScreen(const CallRecord& call, const UserSummary& caller, bool isSfu)
{
    // Repeated calls are harmless: once the page is pushed, or when another call has taken over,
    // nothing happens.
    if (!showing_ || !isPresenting(call.id) || routePushed_)
        return;
    RouterHooks* router = routerHooks();
    if (!router)
        return;
    routeRetryTimer_.reset();
    try {
        // Moves off the root location first, so that the chats page lies beneath the incoming page
        // when that one goes.
        if (router->currentLocation() == QLatin1String("/"))
            router->go(QStringLiteral("/chats"), QVariant());
        IncomingCallArgs args{call, caller, isSfu, router};
        startDetached(awaitPopped(router->push(kIncomingPath, QVariant::fromValue(args))), kTag,
                      QStringLiteral("incoming page"));
        // Read right after the push, while the incoming page is the current one.
        // takeDownIncomingPage() needs it to remove the page from under another.
        incomingPage_ = router->currentPage();
        routePushed_ = true;
        ringIfResumed();
        debugLog(QStringLiteral("[IncomingTrace] route pushed callId=") + call.id);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[IncomingCallHandler] Failed to push incoming screen: ") + describeError(error));
        // activeCallId_ and the slot keep the call, but with showing_ false a new delivery passes
        // the duplicate test in show().
        showing_ = false;
    }
}

bool IncomingCallPresenter::isIncomingRouteOnTop() const
{
    const RouterHooks* router = routerHooks();
    if (!router)
        return false;
    try {
        // Only the path is compared, so a location such as "/incoming-call?x=1" matches as well. A
        // router that throws counts as not on top.
        return QUrl(router->currentLocation()).path() == kIncomingPath;
    } catch (...) {
        return false;
    }
}

void IncomingCallPresenter::presentIfResumed()
{
    if (!showing_ || !activeCallId_)
        return;
    const std::optional<CallRecord> call = slot_.callFor(*activeCallId_);
    if (!call)
        return;
    // A page covered by another is treated as not pushed and is pushed again, which is one way
    // incoming pages come to be stacked.
    if (routePushed_ && !isIncomingRouteOnTop())
        routePushed_ = false;
    if (!routePushed_)
        pushIncomingScreen(*call, memberSummaryById(*call), isSfuCall(*call));
    else
        ringIfResumed();
}

void IncomingCallPresenter::ringIfResumed()
{
    // Needs the page as well as the foreground, so pushIncomingScreen() sets routePushed_ before
    // it calls this.
    if (!showing_ || !routePushed_ || !isResumed())
        return;
    startDetached(runPlatformHook(), kTag, QStringLiteral("platform hook"));
    playRingtone();
}

void IncomingCallPresenter::playRingtone()
{
    if (deps_.ringtone)
        startDetached(deps_.ringtone->play(), kTag, QStringLiteral("ring"));
}

void IncomingCallPresenter::stopRingtone()
{
    if (deps_.ringtone)
        startDetached(deps_.ringtone->stop(), kTag, QStringLiteral("ring stop"));
}

void IncomingCallPresenter::stopCallService()
{
    if (deps_.callService)
        startDetached(deps_.callService->stopService(), kTag, QStringLiteral("call service stop"));
}

void IncomingCallPresenter::endCallUi(const QString& callId)
{
    if (deps_.callUi)
        startDetached(deps_.callUi->endCall(callId), kTag, QStringLiteral("end call UI"));
}

// The arguments are taken by value because the task runs detached and outlives the caller's
// references. A failure is only logged, so the page and the ring go on without the native UI.
QCoro::Task<void> IncomingCallPresenter::reportToCallUi(CallRecord call, UserSummary caller, bool isSfu)
{
    debugLog(QStringLiteral("[IncomingTrace] report CallKit begin callId=") + call.id + QStringLiteral(" isGroup=") +
             flag(isSfu));
    const std::shared_ptr<CallUiBridge> callUi = deps_.callUi;
    if (!callUi)
        co_return;
    std::exception_ptr failure;
    try {
        const QString name = userDisplayName(caller);
        const QString handle = caller->id;
        const bool video = isVideo(call);
        co_await callUi->reportIncomingCall(call.id, name, handle, video);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        debugLog(QStringLiteral("[IncomingCallHandler] CallKit report failed: ") + describeError(failure));
}

QCoro::Task<void> IncomingCallPresenter::onCallUiAnswer(QString callId)
{
    debugLog(QStringLiteral("[IncomingCallHandler] CallKit answered: ") + callId);
    const std::shared_ptr<bool> alive = alive_;
    const bool accepted = co_await acceptNatively(callId);
    if (!*alive || accepted)
        co_return;
    // The answer may come before the call's record does. The id is kept, and show() retries the
    // answer when that call arrives.
    pendingNativeAnswerId_ = callId;
    debugLog(QStringLiteral("[IncomingCallHandler] deferred native answer callId=") + callId +
             QStringLiteral(" active=") + presentedText());
}

// Gives the call to the accept handler and returns its verdict. Without a handler or a matching
// record it returns false at once and leaves the pending id as it was.
QCoro::Task<bool> IncomingCallPresenter::acceptNatively(QString callId)
{
    if (!acceptHandler_)
        co_return false;
    std::optional<CallRecord> call = slot_.callFor(callId);
    if (!call && activeCallId_ == callId)
        call = slot_.call();
    if (!call)
        co_return false;
    const UserSummary caller = memberSummaryById(*call);
    // Cleared before the wait, so that nothing starts a second accept for the same call while the
    // handler runs.
    pendingNativeAnswerId_.reset();
    const std::shared_ptr<bool> alive = alive_;
    // The handler and the record are copied into the frame, because setHandlers() or a dismissal
    // may replace the members during the wait.
    const AcceptHandler accept = acceptHandler_;
    const CallRecord accepting = *call;
    const bool sfu = isSfuCall(accepting);
    RouterHooks* navigator = routerHooks();
    bool accepted = false;
    std::exception_ptr failure;
    try {
        accepted = co_await accept(accepting, caller, sfu, navigator);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return accepted;
    if (failure)
        debugLog(QStringLiteral("[IncomingCallHandler] Native accept handler failed: ") + describeError(failure));
    // A refusal and an exception end the same way: the answer is pending again.
    if (!accepted)
        pendingNativeAnswerId_ = callId;
    co_return accepted;
}

QCoro::Task<void> IncomingCallPresenter::retryPendingNativeAnswer(QString callId)
{
    // The pending id may have been dropped or changed since the retry was asked for.
    if (pendingNativeAnswerId_ != callId)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const bool accepted = co_await acceptNatively(callId);
    if (*alive && !accepted && pendingNativeAnswerId_ == callId)
        debugLog(QStringLiteral("[IncomingCallHandler] pending native answer still waiting callId=") + callId);
}

QCoro::Task<void> IncomingCallPresenter::onCallUiEnd(QString callId)
{
    debugLog(QStringLiteral("[IncomingCallHandler] CallKit ended: ") + callId);
    // Otherwise a later show() of this call would answer it although the user has ended it.
    if (pendingNativeAnswerId_ == callId)
        pendingNativeAnswerId_.reset();
    if (nativeEndHandler_) {
        const CallIdHandler handler = nativeEndHandler_;
        co_await handler(callId);
        co_return;
    }
    // False, because the end came from the native UI and need not be sent back to it.
    dismissIfActive(callId, false);
}

QCoro::Task<void> IncomingCallPresenter::onCallUiReject(QString callId)
{
    debugLog(QStringLiteral("[IncomingTrace] CallKit onReject callId=") + callId + QStringLiteral(" active=") +
             presentedText() + QStringLiteral(" showing=") + flag(showing_) + QStringLiteral(" routePushed=") +
             flag(routePushed_));
    if (pendingNativeAnswerId_ == callId)
        pendingNativeAnswerId_.reset();
    if (rejectHandler_) {
        const CallIdHandler handler = rejectHandler_;
        co_await handler(callId);
        co_return;
    }
    dismiss();
}

// Swaps the ringtone for the background ring. The state is tested again after 300 ms, so a short
// trip away from the app, or a call that ended meanwhile, starts no background ring.
QCoro::Task<void> IncomingCallPresenter::handleLifecycleChange()
{
    if (!showing_ || !activeCallId_)
        co_return;
    const std::optional<CallRecord> call = slot_.callFor(*activeCallId_);
    if (!call)
        co_return;
    stopRingtone();
    const std::shared_ptr<bool> alive = alive_;
    {
        Completer<void> waited;
        const std::unique_ptr<ClockTimer> timer = clock().start(kBackgroundRingDelay, [waited]() mutable {
            if (!waited.isCompleted())
                waited.complete();
        });
        co_await waited.future();
    }
    if (!*alive || !showing_ || !isPresenting(call->id) || isResumed())
        co_return;
    const UserSummary caller = memberSummaryById(*call);
    co_await ringInBackground(*call, caller);
}

QCoro::Task<void> IncomingCallPresenter::ringInBackground(CallRecord call, UserSummary caller)
{
    std::exception_ptr failure;
    try {
        const QString name = userDisplayName(caller);
        const bool video = isVideo(call);
        co_await incomingCallNotificationHook(call.id, name, video);
        const QString avatarUrl = caller->avatarUrl;
        co_await incomingCallNotificationHook(avatarUrl, call.id, name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        debugLog(QStringLiteral("[IncomingCallHandler] Incoming ring failed: ") + describeError(failure));
}

// The presenter alone owns these handles, and dropping them is how it calls a timer off.
// isRouteRetrying() reads the null as "not retrying".
void IncomingCallPresenter::cancelTimers()
{
    routeRetryTimer_.reset();
    autoDismissTimer_.reset();
}

void IncomingCallPresenter::takeDownIncomingPage()
{
    RouterHooks* router = routerHooks();
    if (!router)
        return;
    if (isIncomingRouteOnTop()) {
        router->pop(QVariant());
        return;
    }
    // Something was pushed over the incoming page (a chat a notification
    // opened): that page stays and the incoming page goes from under it.
    if (incomingPage_)
        router->removePage(incomingPage_);
}

// Ends the presentation whichever call it is; callers that mean a certain call use
// dismissIfActive().
void IncomingCallPresenter::dismiss(bool endCallUi)
{
    debugLog(QStringLiteral("[IncomingTrace] dismiss callId=") + presentedText() + QStringLiteral(" routePushed=") +
             flag(routePushed_) + QStringLiteral(" endCallKit=") + flag(endCallUi));
    showing_ = false;
    // Only this call's pending answer is dropped. One kept for a call that has not been shown yet
    // stays for its show().
    if (pendingNativeAnswerId_ && pendingNativeAnswerId_ == activeCallId_)
        pendingNativeAnswerId_.reset();
    cancelTimers();
    // The id is saved and the state cleared before the page goes. A dismiss() set off by the pop
    // then finds no id, so it neither ends the native call nor pops again.
    const std::optional<QString> presented = activeCallId_;
    activeCallId_.reset();
    slot_.clear();
    startDetached(runPlatformHook(), kTag, QStringLiteral("platform hook"));
    stopRingtone();
    // The parameter hides the method of the same name, hence this->.
    if (endCallUi && presented)
        this->endCallUi(*presented);
    stopCallService();
    if (presented && routePushed_ && routerHooks()) {
        try {
            takeDownIncomingPage();
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[IncomingCallHandler] Failed to pop incoming screen: ") + describeError(error));
        }
        // Reset even when the take-down failed, so the next call starts without a page.
        routePushed_ = false;
        incomingPage_ = nullptr;
    }
}

void IncomingCallPresenter::dismissIfActive(const QString& callId, bool endCallUi)
{
    if (isPresenting(callId))
        dismiss(endCallUi);
}

// Differs from dismiss() in leaving the native call UI alone, since the call goes on there. The id
// is suppressed even when another call is presented, so late deliveries do not ring.
bool IncomingCallPresenter::popIncomingOnAccept(const QString& callId)
{
    suppress(callId);
    if (!isPresenting(callId))
        return false;
    // Saved first because the flag is cleared before the page is taken down.
    const bool wasPushed = routePushed_;
    showing_ = false;
    routePushed_ = false;
    activeCallId_.reset();
    slot_.clear();
    startDetached(runPlatformHook(), kTag, QStringLiteral("platform hook"));
    cancelTimers();
    stopRingtone();
    stopCallService();
    RouterHooks* router = routerHooks();
    if (!wasPushed || !router)
        return false;
    try {
        // Takes down one page, then at most three more while an incoming page is still on top. The
        // bound keeps a router whose location does not change from looping forever.
        takeDownIncomingPage();
        // Several incoming pages can be stacked.
        for (int more = 0; more < 3 && isIncomingRouteOnTop(); ++more)
            router->pop(QVariant());
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[IncomingCallHandler] Failed to pop incoming on accept: ") + describeError(error));
    }
    incomingPage_ = nullptr;
    return true;
}

// Clears the presentation but leaves the page in the router and does not tell the native call UI.
// The id is suppressed even if the call was not on show.
void IncomingCallPresenter::clearIfActive(const QString& callId)
{
    suppress(callId);
    if (!isPresenting(callId))
        return;
    showing_ = false;
    routePushed_ = false;
    if (pendingNativeAnswerId_ == callId)
        pendingNativeAnswerId_.reset();
    activeCallId_.reset();
    slot_.clear();
    startDetached(runPlatformHook(), kTag, QStringLiteral("platform hook"));
    cancelTimers();
    stopRingtone();
    stopCallService();
}

QCoro::Task<void> IncomingCallPresenter::answerInCallUi(QString callId)
{
    // The local pointer keeps the bridge alive through the wait, and no member is used afterwards.
    const std::shared_ptr<CallUiBridge> callUi = deps_.callUi;
    if (callUi)
        co_await callUi->answerCall(callId);
}

}  // namespace quillo
