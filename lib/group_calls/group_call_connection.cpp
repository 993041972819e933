// A group call's connection upkeep: the foreground call service, the report
// that media flows, the duration on the server's clock, the room's link
// state, the refresh after a reconnect, the rejoin after a network change,
// and the user's microphone, speaker and camera controls.

#include "lib/app/permissions/permission_service.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call.h"
#include "lib/group_calls/group_call_requests.h"
#include "lib/transport/http/http_error.h"

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCall");
// The ticker looks four times a second, so a new second shows at most about a quarter of a second
// late. tickDuration tells the listeners only when the whole second has changed.
constexpr std::chrono::milliseconds kDurationTick{250};

void logLine(const QString& text)
{
    debugLog(QStringLiteral("[GroupCall] ") + text);
}

// Rethrows the stored failure to learn its type. Only an HttpError that carries a response with
// status 404 counts; a request that got no response, or another exception, gives false.
bool isHttp404(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& http) {
        return http.hasResponse() && http.statusCode() == 404;
    } catch (...) {
        return false;
    }
}

// The parameters are taken by value because this runs detached: they live in the coroutine's own
// frame and outlast the caller's variables.
QCoro::Task<void> startServiceQuietly(std::shared_ptr<CallService> service, QString callId, QString callType,
                                      QString callerName)
{
    try {
        co_await service->startService(callId, callType, callerName);
    } catch (...) {
        // The call goes on without the foreground service.
    }
}

}  // namespace

void GroupCall::startCallService()
{
    if (!deps_.callService || !callId_ || callId_->isEmpty())
        return;
    startDetached(startServiceQuietly(deps_.callService, *callId_, callType_, title_), kTag,
                  QStringLiteral("startService"));
    // Ending the call from the service's own control hangs up.
    const std::weak_ptr<GroupCall> weak = weak_from_this();
    // The handler holds the call weakly, so the service does not keep a finished call alive. Once
    // the call is gone the handler does nothing.
    deps_.callService->setOnEndCallRequested([weak] {
        if (const std::shared_ptr<GroupCall> call = weak.lock())
            call->leave();
    });
}

// --- Connected --------------------------------------------------------------

void GroupCall::onRemoteMediaAvailable()
{
    if (disposed_)
        return;
    // Set before the checks below, so the flag is kept even when the call has no id yet.
    remoteMediaSeen_ = true;
    // markingConnected_ keeps a second media event from starting another report loop beside the
    // running one.
    if (!callId_ || connectedAt_ || markingConnected_ || isFinal(status_))
        return;
    startDetached(markConnected(*callId_), kTag, QStringLiteral("markConnected"));
}

// Reports to the server until an answer starts the duration clock, in at most five attempts with
// waits of 1, 2, 4 and 8 s between them. After the third attempt, for example, it waits kWaits[2],
// which is 4 s. An answer without usable times throws nothing but leaves connectedAt_ empty, so it
// is tried again like a failure.
QCoro::Task<void> GroupCall::markConnected(QString callId)
{
    // Keeps the call alive while the coroutine is suspended; the members are used again after
    // every wait.
    const std::shared_ptr<GroupCall> self = shared_from_this();
    static const std::chrono::milliseconds kWaits[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                       std::chrono::seconds(4), std::chrono::seconds(8)};
    constexpr int kAttempts = 5;
    markingConnected_ = true;
    for (int attempt = 1; attempt <= kAttempts && !disposed_; ++attempt) {
        // Checked anew each round, because during a wait the socket's connected event may have set
        // connectedAt_, or the call may have ended or taken another id.
        if (callId_ != callId || connectedAt_ || isFinal(status_))
            break;
        std::exception_ptr failure;
        try {
            const CallConnectedEvent answer = co_await deps_.calls->markConnected(callId);
            // The local time is read as soon as the answer is in, since it is paired with the
            // server's time to get the clock offset.
            applyConnected(answer, wallNow());
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            logLine(QStringLiteral("mark connected failed: ") + describeError(failure));
        if (disposed_ || connectedAt_ || attempt == kAttempts)
            break;
        // The disposal ends the wait too, so the loop never outlives the call.
        Completer<void> waited;
        markConnectedWait_ = waited;
        markConnectedTimer_ = deps_.clock->start(kWaits[attempt - 1], [waited]() mutable { waited.complete(); });
        co_await waited.future();
        markConnectedTimer_.reset();
        markConnectedWait_.reset();
    }
    markingConnected_ = false;
}

// Both the answer to markConnected and the socket's connected event come through here. The first
// usable one wins: it sets connectedAt_, which turns the later one away.
void GroupCall::applyConnected(const CallConnectedEvent& event, std::chrono::microseconds receivedAt)
{
    if (disposed_ || !callId_ || event.callId.value_or(QString()) != *callId_ || connectedAt_ || isFinal(status_))
        return;
    // Both times are needed, the start for the duration and the server's time for the offset, and
    // startDurationClock dereferences them unchecked.
    if (!event.connectedAt || !event.connectedAt->isValid() || !event.serverTime || !event.serverTime->isValid())
        return;
    // The call is connected, so the no-answer timer must not end it any more.
    noAnswerTimer_.reset();
    startDurationClock(event, receivedAt);
    if (status_ != GroupCallStatus::ongoing)
        setStatus(GroupCallStatus::ongoing);
}

// --- Duration ---------------------------------------------------------------

void GroupCall::startDurationClock(const CallConnectedEvent& event, std::chrono::microseconds receivedAt)
{
    durationTicker_.reset();
    finalDuration_.reset();
    connectedAt_ = *event.connectedAt;
    const qint64 receivedMs = std::chrono::duration_cast<std::chrono::milliseconds>(receivedAt).count();
    // The offset is the server's clock minus the local one. If the server says 10:00:05 when the
    // local clock reads 10:00:02, it is +3000 ms, and a call connected at 10:00:04 by the server
    // began at 10:00:01 local time.
    clockOffset_ = std::chrono::milliseconds(event.serverTime->toMSecsSinceEpoch() - receivedMs);
    const qint64 localMs = connectedAt_->toMSecsSinceEpoch() - clockOffset_.count();
    localConnectedAt_ = QDateTime::fromMSecsSinceEpoch(localMs, Qt::UTC);
    if (deps_.callService) {
        // The service is given the start on the local clock, not on the server's.
        startDetached(deps_.callService->markConnected(std::chrono::milliseconds(localMs)), kTag,
                      QStringLiteral("markConnected"));
    }
    durationSec_ = elapsedSeconds();
    notifyIfActive();
    // Each start gives one tick; tickDuration starts the next one itself.
    durationTicker_ = deps_.clock->start(kDurationTick, [this] { tickDuration(); });
}

void GroupCall::tickDuration()
{
    durationTicker_.reset();
    if (disposed_ || isFinal(status_))
        return;
    const qint64 elapsed = elapsedSeconds();
    // The next tick first: a notified listener may end the call.
    durationTicker_ = deps_.clock->start(kDurationTick, [this] { tickDuration(); });
    if (elapsed != durationSec_) {
        durationSec_ = elapsed;
        notifyIfActive();
    }
}

// Moves the local time onto the server's clock and subtracts the server's start. Part seconds are
// dropped, so 61 999 ms gives 61, and a start that still lies ahead gives 0 instead of a negative
// duration.
qint64 GroupCall::elapsedSeconds() const
{
    if (!connectedAt_)
        return 0;
    const qint64 serverNowMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(wallNow()).count() + clockOffset_.count();
    return std::max<qint64>(0, (serverNowMs - connectedAt_->toMSecsSinceEpoch()) / 1000);
}

// Takes the last value before the ticker stops, so the shown duration is current and then stands
// still. A call that never connected is left alone.
void GroupCall::freezeDuration()
{
    if (!connectedAt_)
        return;
    durationSec_ = elapsedSeconds();
    durationTicker_.reset();
    notifyIfActive();
}

// Replaces the counted duration with a given one, a negative one becoming 0, and stops the ticker
// so that no tick overwrites it. Unlike freezeDuration it does not notify.
void GroupCall::setFinalDuration(qint64 seconds)
{
    finalDuration_ = std::max<qint64>(0, seconds);
    durationSec_ = *finalDuration_;
    durationTicker_.reset();
}

// --- The room's link, the reconnect and the rejoin --------------------------

void GroupCall::onConnectionChanged(bool connected)
{
    if (disposed_)
        return;
    logLine(QStringLiteral("LiveKit connection changed: ") +
            (connected ? QStringLiteral("true") : QStringLiteral("false")));
    if (connected) {
        connectionQuality_ = GroupConnectionQuality::excellent;
        // Participants may have come or gone while the link was down, so the record is fetched
        // again.
        startDetached(refreshCall(), kTag, QStringLiteral("refresh"));
    } else if (deps_.sfu->isReconnecting() || status_ == GroupCallStatus::ongoing) {
        // An ongoing call shows as reconnecting even when the room is not trying by itself,
        // because onNetworkChangeRejoin may still bring it back.
        connectionQuality_ = GroupConnectionQuality::reconnecting;
    } else {
        connectionQuality_ = GroupConnectionQuality::disconnected;
    }
    notifyIfActive();
}

// Fetches the record and tells whether the call goes on. It ends the call itself on a 404 or a
// finished status; rejoinSteps uses the result to decide whether to join again.
QCoro::Task<bool> GroupCall::refreshForReconnect()
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (!callId_)
        co_return false;
    // A copy, because callId_ may change during the request; an answer for another call is then
    // dropped.
    const QString callId = *callId_;
    std::function<QCoro::Task<CallRecord>()> request = [calls = deps_.calls, callId] { return calls->getCall(callId); };
    const QString label = QStringLiteral("getCall");
    std::optional<CallRecord> record;
    // C++ does not allow co_await inside a catch handler, so the failure is carried out of the
    // block and endFromServer is awaited below.
    std::exception_ptr failure;
    try {
        record = co_await retryGroupCallRequest(std::move(request), label);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (disposed_ || callId_ != callId)
            co_return false;
        if (isHttp404(failure)) {
            co_await endFromServer(std::nullopt);
            co_return false;
        }
        // Anything else: the call is taken to go on.
        co_return true;
    }
    if (disposed_ || callId_ != callId)
        co_return false;
    static const QStringList kOver = {QStringLiteral("ENDED"), QStringLiteral("MISSED"), QStringLiteral("REJECTED"),
                                      QStringLiteral("CANCELLED")};
    // The status is compared trimmed and in upper case, so " ended " counts as ENDED. A missing
    // status matches nothing and the call goes on.
    if (kOver.contains(record->status.value_or(QString()).trimmed().toUpper())) {
        co_await endFromServer(record->durationSec);
        co_return false;
    }
    applyCallRecord(*record);
    co_return true;
}

void GroupCall::onNetworkChangeRejoin()
{
    if (disposed_ || rejoining_ || !callId_ || status_ != GroupCallStatus::ongoing)
        return;
    // A room that is still up, or that is getting there itself, needs no rejoin.
    if (deps_.sfu->isConnected() || deps_.sfu->isReconnecting())
        return;
    startDetached(rejoinAfterNetworkChange(), kTag, QStringLiteral("rejoin"));
}

QCoro::Task<void> GroupCall::rejoinAfterNetworkChange()
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    // Set before the first wait, so a further network change during the rejoin is ignored.
    rejoining_ = true;
    const QString callId = *callId_;
    std::exception_ptr failure;
    try {
        co_await rejoinSteps(callId);
    } catch (...) {
        failure = std::current_exception();
    }
    // A 404 from the join means the call is gone. Other failures do not end it.
    if (failure && !disposed_ && isHttp404(failure))
        co_await endFromServer(std::nullopt);
    rejoining_ = false;
}

// The refresh comes first so that a call already over is not joined again. The join then gives the
// connection details for the room. A failed join is not caught here but passes to
// rejoinAfterNetworkChange.
QCoro::Task<void> GroupCall::rejoinSteps(QString callId)
{
    const bool goesOn = co_await refreshForReconnect();
    if (!goesOn || disposed_)
        co_return;
    connectionQuality_ = GroupConnectionQuality::reconnecting;
    notifyIfActive();
    std::function<QCoro::Task<CallJoinResponse>()> request = [calls = deps_.calls, callId] {
        return calls->joinCall(callId);
    };
    const QString label = QStringLiteral("joinCall");
    const CallJoinResponse joined = co_await retryGroupCallRequest(std::move(request), label);
    if (disposed_)
        co_return;
    const bool connected = co_await connectSfu(joined.connection);
    if (disposed_)
        co_return;
    // Success sets no quality here; onConnectionChanged does that when the room reports its link.
    if (!connected)
        connectionQuality_ = GroupConnectionQuality::disconnected;
    notifyIfActive();
}

// --- Controls ---------------------------------------------------------------

QCoro::Task<void> GroupCall::toggleMicrophone(bool muted)
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    // A toggle during a running one is dropped, not queued, and asking for the present state does
    // nothing.
    if (disposed_ || microphoneBusy_ || muted == muted_)
        co_return;
    microphoneBusy_ = true;
    std::exception_ptr failure;
    try {
        co_await deps_.sfu->setMicrophoneEnabled(!muted);
    } catch (...) {
        failure = std::current_exception();
    }
    if (disposed_) {
        microphoneBusy_ = false;
        co_return;
    }
    if (failure) {
        logLine(QStringLiteral("Microphone toggle failed: ") + describeError(failure));
        actionErrorKey_ = muted ? QStringLiteral("muteFailed") : QStringLiteral("unmuteFailed");
    } else {
        // Changed only once the room has accepted it, so a failed toggle leaves the shown state
        // true. The system's call screen is then told as well.
        muted_ = muted;
        if (callId_ && deps_.callUi)
            startDetached(deps_.callUi->setMuted(*callId_, muted), kTag, QStringLiteral("setMuted"));
    }
    notifyIfActive();
    microphoneBusy_ = false;
}

QCoro::Task<void> GroupCall::toggleSpeaker(bool on)
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (disposed_ || speakerBusy_ || on == speakerOn_)
        co_return;
    speakerBusy_ = true;
    std::exception_ptr failure;
    try {
        co_await deps_.sfu->setSpeakerOn(on);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // A speaker failure is only logged; it sets no actionErrorKey_, unlike the microphone and
        // the camera.
        logLine(QStringLiteral("Speaker toggle failed: ") + describeError(failure));
    } else if (!disposed_) {
        speakerOn_ = on;
        notifyIfActive();
    }
    speakerBusy_ = false;
}

QCoro::Task<void> GroupCall::toggleCamera(bool on)
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (!isVideo() || disposed_ || cameraBusy_ || on == cameraOn_)
        co_return;
    cameraBusy_ = true;
    if (on) {
        bool granted = false;
        try {
            granted = co_await deps_.permissions->ensureCameraPermission();
        } catch (const std::exception& error) {
            // granted stays false, so a failed check ends in the same message as a refusal.
            logLine(QStringLiteral("Camera permission check failed: ") + describeError(error));
        }
        if (disposed_) {
            cameraBusy_ = false;
            co_return;
        }
        if (!granted) {
            actionErrorKey_ = QStringLiteral("cameraPermissionRequired");
            notifyIfActive();
            cameraBusy_ = false;
            co_return;
        }
    }
    std::exception_ptr failure;
    try {
        // Passing frontCamera_ makes a turn-on use the facing last chosen with switchCamera.
        co_await deps_.sfu->setCameraEnabled(on, frontCamera_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (disposed_) {
        cameraBusy_ = false;
        co_return;
    }
    if (failure) {
        logLine(QStringLiteral("Camera toggle failed: ") + describeError(failure));
        actionErrorKey_ = QStringLiteral("cameraToggleFailed");
    } else {
        cameraOn_ = on;
    }
    notifyIfActive();
    cameraBusy_ = false;
}

// Shares cameraBusy_ with toggleCamera, so a switch and a toggle cannot overlap. The room is asked
// only while the camera is on.
QCoro::Task<void> GroupCall::switchCamera()
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (!isVideo() || disposed_ || cameraBusy_)
        co_return;
    cameraBusy_ = true;
    std::exception_ptr failure;
    try {
        if (cameraOn_)
            co_await deps_.sfu->switchCamera();
    } catch (...) {
        failure = std::current_exception();
    }
    if (disposed_) {
        cameraBusy_ = false;
        co_return;
    }
    if (failure) {
        logLine(QStringLiteral("Camera switch failed: ") + describeError(failure));
        actionErrorKey_ = QStringLiteral("cameraToggleFailed");
    } else {
        // With the camera off the next turn-on uses the new facing.
        frontCamera_ = !frontCamera_;
    }
    notifyIfActive();
    cameraBusy_ = false;
}

void GroupCall::clearActionError()
{
    if (!actionErrorKey_)
        return;
    actionErrorKey_.reset();
    notifyIfActive();
}

}  // namespace quillo
