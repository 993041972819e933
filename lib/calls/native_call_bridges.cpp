/*
 * Turns calls on the wrapper classes into method-channel invocations, and events from the native
 * side into callbacks or state. Outgoing requests go through invokeLogged or invokeBoth, which
 * reduce an exception to a log line and a result that decides whether flags such as running_
 * change; setSpeakerphone alone handles its own exception so that it can pass it on. Incoming
 * events reach a handler that first answers success and then acts, and call UI events also pass
 * through a queue that drain works off one at a time. Handlers and coroutines that hold a copy of
 * alive_ test it before they touch the object again, because the destructor sets it to false.
 */
#include "lib/calls/native_call_bridges.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"

#include "embedding/method_channel.h"

#include <exception>

namespace quillo {
namespace {

// Builds a fresh channel object on each use. A handler is set through one such temporary and
// cleared through another, so the code relies on the name, not the object, to identify the
// channel.
embedding::MethodChannel channelOf(const char* name)
{
    return embedding::MethodChannel(QString::fromLatin1(name));
}

QString errorText(const std::exception_ptr& error)
{
    return describeError(error);
}

// One invocation whose failure is only logged; true when it succeeded.
QCoro::Task<bool> invokeLogged(const char* channel, QString method, QVariant arguments, QString failurePrefix)
{
    // Lives in the coroutine's frame, so the channel object outlasts the await below.
    const embedding::MethodChannel target = channelOf(channel);
    std::exception_ptr failure;
    try {
        co_await target.invokeMethod(std::move(method), std::move(arguments));
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    debugLog(failurePrefix + errorText(failure));
    co_return false;
}

// Two invocations started together and both awaited; the first failure's
// text, or none.
QCoro::Task<std::optional<QString>> invokeBoth(const char* channel, QString first, QString second)
{
    const embedding::MethodChannel target = channelOf(channel);
    // QCoro tasks run as soon as they are created, so both invocations are under way before the
    // first await.
    QCoro::Task<QVariant> one = target.invokeMethod(std::move(first));
    QCoro::Task<QVariant> two = target.invokeMethod(std::move(second));
    std::exception_ptr failure;
    try {
        co_await std::move(one);
    } catch (...) {
        failure = std::current_exception();
    }
    // The second task is awaited even when the first has failed, so neither is left running when
    // this returns. The language forbids co_await inside a catch block, which is why the first
    // failure is stored and the code moves on.
    try {
        co_await std::move(two);
    } catch (...) {
        // Keeps the earlier failure: if both fail, only the text of the first is returned and the
        // second is dropped.
        if (!failure)
            failure = std::current_exception();
    }
    if (!failure)
        co_return std::nullopt;
    co_return errorText(failure);
}

// Tells a real boolean from anything else. A missing key, the number 1 or the string "true" all
// give nullopt, with no conversion, and the caller picks the default.
std::optional<bool> optionalBool(const QVariantMap& arguments, const QString& key)
{
    const QVariant value = arguments.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

}  // namespace

// ---- CallUiBridge ----

CallUiBridge::CallUiBridge() = default;

// alive_ goes false before the handler is removed, so a coroutine still suspended with its own
// copy of the pointer sees that the object is gone. The handler is cleared only if initialize
// installed one.
CallUiBridge::~CallUiBridge()
{
    *alive_ = false;
    if (initialized_)
        channelOf(kCallKitChannel).setAppMethodCallHandler({});
}

QCoro::Task<void> CallUiBridge::initialize()
{
    if (initialized_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    channelOf(kCallKitChannel)
        .setAppMethodCallHandler(
            [this, alive](const embedding::MethodCall& call, const embedding::MethodResult& result) {
                // Answered before the event is looked at, so the native side gets success even for
                // an event that is later dropped, still queued, or whose callback fails.
                result.success();
                // The lambda holds a bare this, so the shared flag has to be tested before any
                // member is used.
                if (*alive)
                    onMethodCall(call);
            });
    // Set before the await, so a second call made while the first is still waiting returns at once
    // and installs nothing twice.
    initialized_ = true;
    const QVariantMap arguments;
    const QString method = QStringLiteral("initialize");
    const QString doneLine = QStringLiteral("[CallKit] Initialized");
    const QString failedLine = QStringLiteral("[CallKit] Initialize failed: ");
    co_await invoke(method, arguments, doneLine, failedLine);
}

// Touches no member once the await resumes, only its parameters, so the public methods that end
// with it need no alive_ check of their own. An empty successLine means success is not logged.
QCoro::Task<void> CallUiBridge::invoke(QString method, QVariantMap arguments, QString successLine,
                                       QString failurePrefix)
{
    const bool done = co_await invokeLogged(kCallKitChannel, std::move(method), arguments, failurePrefix);
    if (done && !successLine.isEmpty())
        debugLog(successLine);
}

QCoro::Task<void> CallUiBridge::reportIncomingCall(QString callId, QString displayName, QString handle, bool hasVideo)
{
    const std::shared_ptr<bool> alive = alive_;
    if (!initialized_) {
        // A failed initialize has been logged and returns normally, so the call is still reported
        // afterwards. The object may have been destroyed during this wait, hence the check before
        // going on.
        co_await initialize();
        if (!*alive)
            co_return;
    }
    const QVariantMap arguments{{QStringLiteral("callId"), callId},
                                {QStringLiteral("handle"), handle},
                                {QStringLiteral("displayName"), displayName},
                                {QStringLiteral("hasVideo"), hasVideo}};
    const QString method = QStringLiteral("reportIncomingCall");
    const QString doneLine = QStringLiteral("[CallKit] Reported incoming call: ") + callId;
    const QString failedLine = QStringLiteral("[CallKit] reportIncomingCall failed: ");
    co_await invoke(method, arguments, doneLine, failedLine);
}

QCoro::Task<void> CallUiBridge::answerCall(QString callId)
{
    const QVariantMap arguments{{QStringLiteral("callId"), callId}};
    const QString method = QStringLiteral("answerCall");
    const QString doneLine = QStringLiteral("[CallKit] Answered call: ") + callId;
    const QString failedLine = QStringLiteral("[CallKit] answerCall failed: ");
    co_await invoke(method, arguments, doneLine, failedLine);
}

QCoro::Task<void> CallUiBridge::endCall(QString callId)
{
    const QVariantMap arguments{{QStringLiteral("callId"), callId}};
    const QString method = QStringLiteral("endCall");
    const QString doneLine = QStringLiteral("[CallKit] Ended call: ") + callId;
    const QString failedLine = QStringLiteral("[CallKit] endCall failed: ");
    co_await invoke(method, arguments, doneLine, failedLine);
}

QCoro::Task<void> CallUiBridge::rejectIncomingCall(QString callId)
{
    const QVariantMap arguments{{QStringLiteral("callId"), callId}};
    const QString method = QStringLiteral("rejectIncomingCall");
    const QString doneLine = QStringLiteral("[CallKit] Rejected incoming call: ") + callId;
    const QString failedLine = QStringLiteral("[CallKit] rejectIncomingCall failed: ");
    co_await invoke(method, arguments, doneLine, failedLine);
}

QCoro::Task<void> CallUiBridge::setMuted(QString callId, bool muted)
{
    const QVariantMap arguments{{QStringLiteral("callId"), callId}, {QStringLiteral("muted"), muted}};
    const QString method = QStringLiteral("setMuted");
    const QString noLine = QString();
    const QString failedLine = QStringLiteral("[CallKit] setMuted failed: ");
    co_await invoke(method, arguments, noLine, failedLine);
}

QCoro::Task<void> CallUiBridge::reportCallConnected(QString callId)
{
    const QVariantMap arguments{{QStringLiteral("callId"), callId}};
    const QString method = QStringLiteral("reportCallConnected");
    const QString noLine = QString();
    const QString failedLine = QStringLiteral("[CallKit] reportCallConnected failed: ");
    co_await invoke(method, arguments, noLine, failedLine);
}

// Replaces all three callbacks together. One passed empty makes its events wait in the queue until
// a later registration supplies it.
void CallUiBridge::setCallbacks(CallCallback onAnswer, CallCallback onEnd, CallCallback onReject)
{
    onAnswer_ = std::move(onAnswer);
    onEnd_ = std::move(onEnd);
    onReject_ = std::move(onReject);
    installHandlers();
}

int CallUiBridge::setOnMute(MuteCallback onMute)
{
    onMute_ = std::move(onMute);
    // The number is raised before the drain starts, because a queued mute event can run the new
    // callback before this method has returned the registration to its caller.
    const int registration = ++muteRegistration_;
    installHandlers();
    return registration;
}

// A late clean-up can't remove a newer session's callback: if one session got 1 and the next got
// 2, clearOnMute(1) does nothing. After a successful clear, mute events wait in the queue again.
void CallUiBridge::clearOnMute(int registration)
{
    if (registration == muteRegistration_)
        onMute_ = nullptr;
}

void CallUiBridge::onMethodCall(const embedding::MethodCall& call)
{
    // Arguments that are not a map become an empty one, so the call id is empty and the event is
    // dropped here.
    const QVariantMap arguments = call.arguments.toMap();
    const QString callId = arguments.value(QStringLiteral("callId")).toString();
    if (callId.isEmpty())
        return;
    queue_.append(Event{call.method, callId, optionalBool(arguments, QStringLiteral("muted"))});
    installHandlers();
}

void CallUiBridge::installHandlers()
{
    // A running drain tests the queue again after each event and reads the callbacks afresh, so it
    // picks up new events and registrations without a second one being started.
    if (draining_)
        return;
    startDetached(drain(), QStringLiteral("CallKit"), QStringLiteral("drain"));
}

// Runs queued events strictly one after another, awaiting each callback before taking the next. It
// stops at the first event whose callback is not registered, and that event holds back those
// behind it, which keeps arrival order: with onMute waiting at the head, a following onEnd waits
// too.
QCoro::Task<void> CallUiBridge::drain()
{
    if (draining_)
        co_return;
    draining_ = true;
    const std::shared_ptr<bool> alive = alive_;
    while (!queue_.isEmpty()) {
        // A copy, because the entry is removed from the queue before its callback runs.
        const Event event = queue_.first();
        // Local copies of the callbacks keep the callable, and whatever it captured, alive through
        // the await even if the member is replaced meanwhile.
        CallCallback callCallback;
        MuteCallback muteCallback;
        if (event.method == QLatin1String("onAnswer")) {
            callCallback = onAnswer_;
        } else if (event.method == QLatin1String("onEnd")) {
            callCallback = onEnd_;
        } else if (event.method == QLatin1String("onReject")) {
            callCallback = onReject_;
        } else if (event.method == QLatin1String("onMute")) {
            muteCallback = onMute_;
        } else {
            // Removed rather than left, since an event that can never get a callback would block
            // the queue for good.
            queue_.removeFirst();
            continue;
        }
        if (!callCallback && !muteCallback)
            break;
        // Taken off before the callback runs, so a failing callback is logged and not run again
        // for the same event, and queuedEvents doesn't count the one in progress.
        queue_.removeFirst();
        std::exception_ptr failure;
        try {
            // The branches above fill at most one of the two callbacks. A mute event without a
            // boolean "muted" is passed on as false.
            if (callCallback)
                co_await callCallback(event.callId);
            else
                co_await muteCallback(event.callId, event.muted.value_or(false));
        } catch (...) {
            failure = std::current_exception();
        }
        // The callback may have led to the destruction of this object, so this test comes before
        // the loop condition or draining_ is touched again.
        if (!*alive)
            co_return;
        if (failure)
            debugLog(QStringLiteral("[CallKit] ") + event.method + QStringLiteral(" handler failed: ") +
                     errorText(failure) + QLatin1Char('\n') + currentStackTrace());
    }
    // Reached with the queue empty or its head waiting for a callback. There is no suspension
    // between that finding and this line, so a later event or registration finds the flag clear
    // and starts a new drain.
    draining_ = false;
}

// ---- CallService ----

CallService::CallService() = default;

CallService::~CallService()
{
    *alive_ = false;
    if (handlerInstalled_)
        channelOf(kCallServiceChannel).setAppMethodCallHandler({});
}

QCoro::Task<void> CallService::startService(QString callId, QString callType, QString callerName)
{
    if (running_)
        co_return;
    // Installed before the invocation, so a request to end the call is not missed while the
    // service starts. It stays in place after a failed start or a stop, and the flag prevents a
    // second installation.
    if (!handlerInstalled_) {
        handlerInstalled_ = true;
        const std::shared_ptr<bool> alive = alive_;
        channelOf(kCallServiceChannel)
            .setAppMethodCallHandler(
                [this, alive](const embedding::MethodCall& call, const embedding::MethodResult& result) {
                    result.success();
                    if (*alive && call.method == QLatin1String("onEndCallRequested") && onEndCallRequested_)
                        onEndCallRequested_();
                });
    }
    const std::shared_ptr<bool> alive = alive_;
    const QVariantMap arguments{{QStringLiteral("callId"), callId},
                                {QStringLiteral("callerName"), callerName},
                                {QStringLiteral("callType"), callType}};
    const QString method = QStringLiteral("startService");
    const QString failedLine = QStringLiteral("[CallService] startService failed: ");
    const bool done = co_await invokeLogged(kCallServiceChannel, method, arguments, failedLine);
    // Neither a failure nor a destroyed object may reach the member write below; running_ thus
    // becomes true only after the native side has answered successfully.
    if (!done || !*alive)
        co_return;
    running_ = true;
    debugLog(QStringLiteral("[CallService] Foreground service started"));
}

QCoro::Task<void> CallService::markConnected(std::chrono::microseconds connectedAtSinceEpoch)
{
    if (!running_)
        co_return;
    // floor differs from a plain duration_cast for times before the epoch: 1999 microseconds give
    // 1 either way, but -1 gives -1 here where the cast would give 0.
    const qint64 milliseconds = std::chrono::floor<std::chrono::milliseconds>(connectedAtSinceEpoch).count();
    const QVariant arguments = QVariantMap{{QStringLiteral("connectedAt"), milliseconds}};
    const QString method = QStringLiteral("markConnected");
    const QString failedLine = QStringLiteral("[CallService] markConnected failed: ");
    co_await invokeLogged(kCallServiceChannel, method, arguments, failedLine);
}

QCoro::Task<void> CallService::stopService()
{
    if (!running_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString method = QStringLiteral("stopService");
    const QVariant noArguments = QVariant();
    const QString failedLine = QStringLiteral("[CallService] stopService failed: ");
    const bool done = co_await invokeLogged(kCallServiceChannel, method, noArguments, failedLine);
    if (!done || !*alive)
        co_return;
    running_ = false;
    debugLog(QStringLiteral("[CallService] Foreground service stopped"));
}

// Numbers come from a counter that clearing does not reset, so they are not reused: after 1 is
// registered and cleared, the next registration gets 2, and a holder of 1 still owns nothing.
int CallService::setOnEndCallRequested(std::function<void()> callback)
{
    onEndCallRequested_ = std::move(callback);
    endRegistration_ = ++nextEndRegistration_;
    return endRegistration_;
}

void CallService::clearOnEndCallRequested(int registration)
{
    if (!ownsEndCallRequested(registration))
        return;
    onEndCallRequested_ = {};
    // Zero stands for no registration; ownsEndCallRequested rejects it explicitly.
    endRegistration_ = 0;
}

// ---- CallAudio ----

CallAudio::CallAudio() = default;

CallAudio::~CallAudio()
{
    *alive_ = false;
    if (handlerInstalled_)
        channelOf(kCallAudioChannel).setAppMethodCallHandler({});
}

void CallAudio::listenInterruptions()
{
    if (handlerInstalled_)
        return;
    handlerInstalled_ = true;
    const std::shared_ptr<bool> alive = alive_;
    channelOf(kCallAudioChannel)
        .setAppMethodCallHandler(
            [this, alive](const embedding::MethodCall& call, const embedding::MethodResult& result) {
                result.success();
                // A payload that is not a map leaves the current state untouched, whereas a map
                // without a boolean "began" counts as the end of the interruption.
                if (!*alive || call.method != QLatin1String("interruption") ||
                    call.arguments.typeId() != QMetaType::QVariantMap)
                    return;
                interrupted_.setValue(optionalBool(call.arguments.toMap(), QStringLiteral("began")).value_or(false));
            });
}

QCoro::Task<void> CallAudio::setSpeakerphone(bool enabled, bool rethrow)
{
    listenInterruptions();
    const embedding::MethodChannel target = channelOf(kCallAudioChannel);
    // The exception itself is kept, not just a success flag, because the caller may ask to have it
    // rethrown. After the await only locals and parameters are used, so no alive_ check is needed.
    std::exception_ptr failure;
    try {
        const QVariant arguments = QVariantMap{{QStringLiteral("enabled"), enabled}};
        const QString method = QStringLiteral("setSpeakerphone");
        co_await target.invokeMethod(method, arguments);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    debugLog(QStringLiteral("[CallAudio] setSpeakerphone(") +
             (enabled ? QStringLiteral("true") : QStringLiteral("false")) + QStringLiteral(") failed: ") +
             errorText(failure));
    // Comes after the log line, so a failure is logged whether or not the caller also receives it.
    if (rethrow)
        std::rethrow_exception(failure);
}

QCoro::Task<void> CallAudio::reset()
{
    // Cleared before the invocation, so observers see the interruption end even if the native
    // reset then fails.
    interrupted_.setValue(false);
    const QString method = QStringLiteral("resetAudio");
    const QVariant noArguments = QVariant();
    const QString failedLine = QStringLiteral("[CallAudio] reset failed: ");
    co_await invokeLogged(kCallAudioChannel, method, noArguments, failedLine);
}

// ---- CallRingtone ----

QCoro::Task<void> CallRingtone::play()
{
    if (playing_)
        co_return;
    const QString first = QStringLiteral("play");
    const QString second = QStringLiteral("vibrate");
    // Tone and vibration count as one: if either fails, playing_ stays false and a later play
    // sends both again.
    const std::optional<QString> failure = co_await invokeBoth(kRingtoneChannel, first, second);
    if (failure) {
        debugLog(QStringLiteral("[CallRingtone] play failed: ") + *failure);
        co_return;
    }
    playing_ = true;
    debugLog(QStringLiteral("[CallRingtone] Started"));
}

QCoro::Task<void> CallRingtone::stop()
{
    if (!playing_)
        co_return;
    const QString first = QStringLiteral("stop");
    const QString second = QStringLiteral("stopVibrate");
    // If either part fails, playing_ stays true, so a later stop is not skipped and sends both
    // again.
    const std::optional<QString> failure = co_await invokeBoth(kRingtoneChannel, first, second);
    if (failure) {
        debugLog(QStringLiteral("[CallRingtone] stop failed: ") + *failure);
        co_return;
    }
    playing_ = false;
    debugLog(QStringLiteral("[CallRingtone] Stopped"));
}

// ---- PipController ----

PipController::PipController()
{
    const std::shared_ptr<bool> alive = alive_;
    channelOf(kPipChannel)
        .setAppMethodCallHandler(
            [this, alive](const embedding::MethodCall& call, const embedding::MethodResult& result) {
                result.success();
                if (!*alive || call.method != QLatin1String("onPipModeChanged"))
                    return;
                // Takes the native side's word for the mode; a missing or non-boolean "isActive"
                // counts as not active. The member is updated before the listener runs, so
                // isActive already agrees with the value it is given.
                active_ = optionalBool(call.arguments.toMap(), QStringLiteral("isActive")).value_or(false);
                debugLog(QStringLiteral("[PiP] Mode changed: ") +
                         (active_ ? QStringLiteral("true") : QStringLiteral("false")));
                // A copy: the listener may replace itself while it runs.
                if (const std::function<void(bool)> callback = onModeChanged_)
                    callback(active_);
            });
}

// Clears the handler without a condition, since the constructor always installs it.
PipController::~PipController()
{
    *alive_ = false;
    channelOf(kPipChannel).setAppMethodCallHandler({});
}

QCoro::Task<void> PipController::disable()
{
    if (!enabled_ && !active_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    const QString method = QStringLiteral("disable");
    const QVariant noArguments = QVariant();
    const QString failedLine = QStringLiteral("[PiP] Disable failed: ");
    const bool done = co_await invokeLogged(kPipChannel, method, noArguments, failedLine);
    if (!done || !*alive)
        co_return;
    // Both flags change only after a successful answer. The mode listener is not called from here;
    // it hears only of changes reported through "onPipModeChanged".
    enabled_ = false;
    active_ = false;
    debugLog(QStringLiteral("[PiP] Disabled"));
}

// Leaves enabled_ as it is, whatever value is passed.
QCoro::Task<void> PipController::setEnabled(bool)
{
    co_return;
}

QCoro::Task<bool> PipController::enter(QString, QString, QString)
{
    co_return false;
}

int PipController::setOnModeChanged(std::function<void(bool active)> callback)
{
    onModeChanged_ = std::move(callback);
    return ++modeRegistration_;
}

// Compares with the latest number handed out, so a screen that closes after another has registered
// leaves the newer callback in place.
void PipController::clearOnModeChanged(int registration)
{
    if (registration == modeRegistration_)
        onModeChanged_ = {};
}

}  // namespace quillo
