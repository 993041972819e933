/*
 * Runs one call as a state machine: media callbacks, socket events, timers and user actions feed
 * handlers that change status_ through setStatus and then notify the view. A call becomes ongoing
 * once ICE is connected and remote audio has arrived, which starts the connected report, or when
 * the server announces the connection itself; both paths meet in applyConnected, which starts the
 * duration clock. An ending from the server, a local hang-up and a disposal share the flags
 * endedRemotely_, leaving_ and cleanedUp_, so that leave and teardown happen once. Handlers test
 * disposed_ and the terminal statuses first, because detached tasks and queued events can still
 * arrive after the end.
 */
#include "lib/calls/voice_call.h"

#include "lib/app/permissions/permission_service.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/call_waiting_tone.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/models/json_reader.h"
#include "lib/transport/socket/socket_service.h"

#include <QJsonDocument>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("VoiceCall");

// Absent text becomes an empty string, so callers can compare the result with upper-case words
// such as BUSY without a separate null check.
QString upper(const std::optional<QString>& text)
{
    return text ? text->trimmed().toUpper() : QString();
}

// Undefined and JSON null both give nullopt, which lets callers fall back to another field. Other
// values become text, so an id sent as the number 42 equals the string "42".
std::optional<QString> textOf(const QJsonValue& value)
{
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble());
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Arrays and objects are left here; they are kept as compact JSON.
    return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
}

QString payloadText(const QJsonObject& payload)
{
    return QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact));
}

QString iceName(IceConnectionState state)
{
    return QStringLiteral("RTCIceConnectionState") + iceConnectionStateName(state);
}

// A native mute request for this session's call.
QCoro::Task<void> muteFromCallUi(std::weak_ptr<VoiceCall> weak, QString callId, bool muted)
{
    // The call UI can send a request late. It is dropped when the session is gone or disposed, or
    // when it names another call. The shared pointer then keeps the session alive for the whole
    // toggle.
    const std::shared_ptr<VoiceCall> call = weak.lock();
    if (!call || call->disposed() || call->callId() != callId)
        co_return;
    co_await call->toggleMute(muted);
}

// The connected report: up to 5 posts, 1, 2, 4 and 8 s apart, each answer
// applied, until a connected time is known.
QCoro::Task<void> waitOnClock(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay)
{
    // The callback completes a copy of the completer, and copies share one future. The timer
    // handle has to stay in scope until the wait is over, since dropping a handle is how timers
    // are cancelled here.
    Completer<void> waited;
    const std::unique_ptr<ClockTimer> timer = clock->start(delay, [waited]() mutable { waited.complete(); });
    co_await waited.future();
}

}  // namespace

QString toString(VoiceCallStatus status)
{
    // Indexed by the enum's integer value, so the names must keep the order of VoiceCallStatus,
    // and a new status needs an entry at its own position.
    static const char* const names[] = {"idle",  "requestingPermission", "ringing", "connecting", "ongoing", "ended",
                                        "failed"};
    return QStringLiteral("VoiceCallStatus.") + QLatin1String(names[int(status)]);
}

// Reads an ended event in either of two shapes: fields at the top level, or inside a nested "call"
// object. Each top-level field wins on its own, so {"status":"ended","call":{"endReason":"busy"}}
// gives the status "ended" and the reason "busy".
CallEndedEvent CallEndedEvent::fromJson(const QJsonObject& payload)
{
    const QJsonValue nested = payload.value(QStringLiteral("call"));
    const QJsonObject call = nested.isObject() ? nested.toObject() : QJsonObject();
    auto pick = [&](const char* key, const char* nestedKey) {
        std::optional<QString> value = textOf(payload.value(QLatin1String(key)));
        if (!value)
            value = textOf(call.value(QLatin1String(nestedKey)));
        return value;
    };
    CallEndedEvent event;
    event.status = pick("status", "status");
    event.reason = pick("reason", "endReason");
    event.durationSec = readIntFlexible(payload.value(QStringLiteral("durationSec")));
    // Tests for presence, not for zero: a top-level duration of 0 is kept and not replaced by the
    // nested one.
    if (!event.durationSec)
        event.durationSec = readIntFlexible(call.value(QStringLiteral("durationSec")));
    return event;
}

// An empty call type means audio. networkWatcher_ is built from the deps_ member because the
// parameter has been moved from by then, so deps_ has to be declared before it.
VoiceCall::VoiceCall(VoiceCallDependencies deps, QString conversationId, QString peerName, QString callType)
    : deps_(std::move(deps)), conversationId_(std::move(conversationId)), peerName_(std::move(peerName)),
      callType_(callType.isEmpty() ? QStringLiteral("AUDIO") : std::move(callType)),
      mediaReady_(std::make_shared<Completer<void>>()), networkWatcher_(deps_.connectivity, deps_.clock)
{
    // A video call starts with its camera counted as on, an audio call with it off.
    cameraEnabled_ = isVideo();
    if (deps_.callUi) {
        // The session is not owned yet while it is constructed: the callback
        // finds it through the weak pointer the first shared owner sets.
        muteRegistration_ = deps_.callUi->setOnMute(
            [this](QString callId, bool muted) { return muteFromCallUi(weak_from_this(), std::move(callId), muted); });
        deps_.callUi->installHandlers();
    }
    if (deps_.audio) {
        // An audio interruption goes through the same toggleMute as the user's button, so the peer
        // and the call UI hear of it too. The first callback lets the watcher read the present
        // mute state.
        interruptionWatcher_.attach(
            deps_.audio->interrupted(), [this] { return muted_; },
            [this](bool muted) { startDetached(toggleMute(muted), kTag, QStringLiteral("interruption mute")); });
    }
}

// Unhooks what may still be attached when the session was never disposed. Sending the leave is
// left to hangUp() and dispose(); destroying the object does not do it.
VoiceCall::~VoiceCall()
{
    interruptionWatcher_.detach();
    networkWatcher_.stop();
    for (const QMetaObject::Connection& connection : socketListeners_)
        QObject::disconnect(connection);
    QObject::disconnect(socketStateSubscription_);
    // dispose() has already cleared the registration when disposed_ is set.
    if (deps_.callUi && !disposed_)
        deps_.callUi->clearOnMute(muteRegistration_);
}

bool VoiceCall::isVideo() const
{
    return callType_.trimmed().toUpper() == QStringLiteral("VIDEO");
}

bool VoiceCall::mediaReady() const
{
    return mediaReady_->isCompleted();
}

bool VoiceCall::isTerminal(VoiceCallStatus status)
{
    return status == VoiceCallStatus::ended || status == VoiceCallStatus::failed;
}

// Takes the time from the injected clock, not from the system directly, so that durations and
// timers run on the same source.
QDateTime VoiceCall::wallNow() const
{
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(deps_.clock->wallNow());
    return QDateTime::fromMSecsSinceEpoch(since.count(), Qt::UTC);
}

// The one place where status_ changes, along with what hangs on it: the ring counter, the waiting
// tone and the duration tick.
void VoiceCall::setStatus(VoiceCallStatus status)
{
    if (disposed_)
        return;
    // Terminal statuses are final: after ended, neither failed nor ongoing is accepted. Setting
    // the same terminal status again passes and merely repeats the stops and the notification.
    if (isTerminal(status_) && status != status_)
        return;
    // Raised on the step into ongoing, not when ongoing is set again, so one connection gives one
    // signal.
    if (status == VoiceCallStatus::ongoing && status_ != VoiceCallStatus::ongoing)
        connectedSignalPending_ = true;
    status_ = status;
    if (status == VoiceCallStatus::ringing) {
        startRingCounter();
        // The waiting tone is for the caller; a callee's session rings without it.
        if (isCaller_ && deps_.waitingTone)
            startDetached(deps_.waitingTone->play(), kTag, QStringLiteral("waiting tone"));
    } else {
        stopRingCounter();
        if (deps_.waitingTone)
            startDetached(deps_.waitingTone->stop(), kTag, QStringLiteral("waiting tone stop"));
    }
    if (isTerminal(status))
        stopDurationTick();
    notifyIfActive();
}

// Starts from zero each time, so setting ringing again restarts the count.
void VoiceCall::startRingCounter()
{
    ringSeconds_ = 0;
    ringStartedAt_ = wallNow();
    ringCounter_ = deps_.clock->start(std::chrono::seconds(1), [this] { ringTick(); });
}

void VoiceCall::ringTick()
{
    ringCounter_.reset();
    ++ringSeconds_;
    notifyIfActive();
    // The clock's timers fire once, so each tick arms the next. stopRingCounter ends the chain by
    // dropping the handle.
    ringCounter_ = deps_.clock->start(std::chrono::seconds(1), [this] { ringTick(); });
}

void VoiceCall::stopRingCounter()
{
    ringCounter_.reset();
    ringSeconds_ = 0;
    ringStartedAt_.reset();
}

// Ends the call when it is still ringing after kNoAnswerTimeout. A peer who joins or an accepted
// connected event drops the timer earlier.
void VoiceCall::startNoAnswerTimer()
{
    noAnswerTimer_ =
        deps_.clock->start(std::chrono::duration_cast<std::chrono::milliseconds>(kNoAnswerTimeout), [this] {
            noAnswerTimer_.reset();
            if (disposed_ || status_ != VoiceCallStatus::ringing)
                return;
            // The error key is set before the status so that the notification from setStatus
            // already carries it. The tone also comes first, because playUnavailableToneIf looks
            // for the ringing status.
            errorKey_ = QStringLiteral("callNoAnswer");
            playUnavailableToneIf();
            setStatus(VoiceCallStatus::ended);
            // The leave and the release of the media come with the disposal.
        });
}

// Only a caller hears this tone. Without busy it plays just while ringing; a busy answer also
// plays it in another status that is not terminal, such as connecting. Call it before setting a
// terminal status, or it does nothing.
void VoiceCall::playUnavailableToneIf(bool busy)
{
    if (disposed_ || !isCaller_ || !deps_.waitingTone)
        return;
    const bool plays = status_ == VoiceCallStatus::ringing || (busy && !isTerminal(status_));
    if (plays)
        startDetached(deps_.waitingTone->playUnavailable(), kTag, QStringLiteral("unavailable tone"));
}

// Takes each ICE state from the media: it records it, tries the connected report, updates the
// quality, and then handles trouble differently for caller and callee. The callee waits for
// recovery, while the caller counts failures and can end the call.
void VoiceCall::handleIceState(IceConnectionState state)
{
    if (disposed_ || isTerminal(status_))
        return;
    lastIceState_ = state;
    debugLog(QStringLiteral("[VoiceCall] _handleIceState: ") + iceName(state));
    iceConnected_ = state == IceConnectionState::Connected || state == IceConnectionState::Completed;
    if (iceConnected_)
        tryReportConnected();
    updateQuality(state);
    notifyIfActive();
    if (!isCaller_) {
        // Each new state cancels the callee's wait, so only a failure that lasts the whole of
        // kCalleeIceTimeout without another report ends the call.
        iceTimer_.reset();
        if (state == IceConnectionState::Failed) {
            iceTimer_ =
                deps_.clock->start(std::chrono::duration_cast<std::chrono::milliseconds>(kCalleeIceTimeout), [this] {
                    iceTimer_.reset();
                    if (disposed_ || isTerminal(status_))
                        return;
                    // Asks the media for its present state, since the failure may have passed
                    // while the timer ran.
                    if (deps_.media->iceConnectionState() != IceConnectionState::Failed)
                        return;
                    errorKey_ = QStringLiteral("callConnectionFailed");
                    // Sets the status without cleanup(). endedRemotely_ and leaving_ are still
                    // false here, so dispose() later sends the leave and closes the media.
                    setStatus(VoiceCallStatus::failed);
                });
        }
        return;
    }
    switch (state) {
    case IceConnectionState::Disconnected:
        // A disconnect often heals by itself, so the caller waits before acting. Assigning a new
        // timer replaces the one from an earlier disconnect.
        iceTimer_ =
            deps_.clock->start(std::chrono::duration_cast<std::chrono::milliseconds>(kDisconnectedTimeout), [this] {
                iceTimer_.reset();
                if (disposed_ || isTerminal(status_))
                    return;
                const IceConnectionState now = deps_.media->iceConnectionState();
                if (now != IceConnectionState::Disconnected && now != IceConnectionState::Failed)
                    return;
                debugLog(QStringLiteral("[VoiceCall] ICE still disconnected after 5s, initiating restart"));
                restartIce();
            });
        break;
    case IceConnectionState::Failed:
        iceTimer_.reset();
        // Counts Failed reports since the last connection. With a limit of 2, the first two would
        // be let through and the third would end the call as failed. Connected or Completed sets
        // the count back to 0.
        if (iceRestartCount_ < kMaxIceRestarts) {
            ++iceRestartCount_;
            restartIce();
        } else {
            errorKey_ = QStringLiteral("callConnectionFailed");
            setStatus(VoiceCallStatus::failed);
        }
        break;
    case IceConnectionState::Connected:
    case IceConnectionState::Completed:
        iceTimer_.reset();
        iceRestartCount_ = 0;
        break;
    default: break;
    }
}

void VoiceCall::restartIce()
{
    // The restart itself (new servers, an ICE-restart offer) comes with the
    // signalling.
}

// reconnecting_ outlives the state that set it: after Disconnected, a Checking report still shows
// reconnecting, and only Connected or Completed clears it and shows excellent. Closed bypasses the
// flag and shows disconnected.
void VoiceCall::updateQuality(IceConnectionState state)
{
    if (state == IceConnectionState::Connected || state == IceConnectionState::Completed)
        reconnecting_ = false;
    else if (state == IceConnectionState::Failed || state == IceConnectionState::Disconnected)
        reconnecting_ = true;
    if (reconnecting_ && state != IceConnectionState::Closed) {
        quality_ = CallConnectionQuality::reconnecting;
        return;
    }
    switch (state) {
    case IceConnectionState::Connected:
    case IceConnectionState::Completed: quality_ = CallConnectionQuality::excellent; break;
    case IceConnectionState::Disconnected: quality_ = CallConnectionQuality::poor; break;
    case IceConnectionState::Failed:
    case IceConnectionState::Closed: quality_ = CallConnectionQuality::disconnected; break;
    default: quality_ = CallConnectionQuality::good; break;
    }
}

// Matters only in an ongoing call. The quality drops to reconnecting at once, ahead of any ICE
// report.
void VoiceCall::onNetworkChanged()
{
    if (disposed_ || status_ != VoiceCallStatus::ongoing)
        return;
    reconnecting_ = true;
    quality_ = CallConnectionQuality::reconnecting;
    notifyIfActive();
    if (isCaller_)
        restartIce();
}

void VoiceCall::onPeerConnectionState(PeerConnectionState state)
{
    if (disposed_ || isTerminal(status_))
        return;
    debugLog(QStringLiteral("[VoiceCall] _handleConnectionState: RTCPeerConnectionState") +
             peerConnectionStateName(state));
    // Applies the speaker choice again once the peer connection is up, as it may have been made
    // before that.
    if (state == PeerConnectionState::Connected)
        startDetached(deps_.media->setSpeakerphone(speakerOn_), kTag, QStringLiteral("speakerphone"));
}

// A stream without audio tracks does not count as remote media, so a video-only stream cannot
// trigger the connected report.
void VoiceCall::onRemoteStream(const MediaStreamPtr& stream)
{
    if (disposed_ || !stream || stream->audioTracks().empty())
        return;
    remoteTrackReceived_ = true;
    tryReportConnected();
}

void VoiceCall::onLocalCandidate(const QVariantMap& candidate)
{
    // Sent to the peer with the signalling; a candidate without text is the
    // end of gathering and never leaves.
    Q_UNUSED(candidate);
}

// Called when ICE connects and when remote audio arrives, in whichever order; the second of the
// two passes the checks. connectedAt_ and reportingConnected_ keep a second report from starting
// when ICE reconnects.
void VoiceCall::tryReportConnected()
{
    if (disposed_ || leaving_ || isTerminal(status_) || connectedAt_ || reportingConnected_ || !iceConnected_ ||
        !remoteTrackReceived_ || !callId_ || callId_->isEmpty())
        return;
    reportingConnected_ = true;
    startDetached(reportConnected(*callId_), kTag, QStringLiteral("reportConnected"));
}

QCoro::Task<void> VoiceCall::reportConnected(QString callId)
{
    // Keeps the session alive across the waits below, even if its last outside owner lets go.
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    static const std::chrono::milliseconds kWaits[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                       std::chrono::seconds(4), std::chrono::seconds(8)};
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Checked again before each post, because the socket may have delivered the connected time
        // during the wait, or the call may have ended or changed its id.
        if (disposed_ || leaving_ || connectedAt_ || callId_ != callId)
            break;
        std::exception_ptr failure;
        try {
            const CallConnectedEvent answer = co_await deps_.calls->markConnected(callId);
            applyConnected(answer, wallNow());
        } catch (...) {
            // Stored and logged after the handler. A failed post is not fatal: the loop goes on to
            // its next attempt.
            failure = std::current_exception();
        }
        if (failure)
            debugLog(QStringLiteral("[VoiceCall] mark connected failed: ") + describeError(failure));
        // The fifth attempt leaves here, so kWaits is read with the indexes 0 to 3 only. The waits
        // add up to 15 s.
        if (connectedAt_ || attempt == 4)
            break;
        co_await waitOnClock(deps_.clock, kWaits[attempt]);
    }
    reportingConnected_ = false;
}

// Shared by the answer to the connected report and the socket's connected event. The first valid
// one sets connectedAt_, and the checks turn away later ones, so the clock is never restarted by a
// duplicate.
void VoiceCall::applyConnected(const CallConnectedEvent& event, QDateTime receivedAt)
{
    if (disposed_ || leaving_ || isTerminal(status_) || connectedAt_ || !callId_ || callId_->isEmpty())
        return;
    // The event must name this call and carry both times; without the server's time the clock
    // offset cannot be worked out.
    if (event.callId.value_or(QString()) != *callId_ || !event.connectedAt || !event.serverTime)
        return;
    noAnswerTimer_.reset();
    // The clock starts before the status changes, so a view told of ongoing already finds a
    // connected time and duration.
    startDurationClock(event, receivedAt);
    setStatus(VoiceCallStatus::ongoing);
    if (deps_.callUi)
        startDetached(deps_.callUi->reportCallConnected(*callId_), kTag, QStringLiteral("reportCallConnected"));
}

void VoiceCall::startDurationClock(const CallConnectedEvent& event, QDateTime receivedAt)
{
    durationTick_.reset();
    finalDuration_.reset();
    connectedAt_ = *event.connectedAt;
    // Server time minus local time. If the event arrives at 10:00:00 local time and says 10:00:03,
    // the offset is +3000 ms. A connection at 10:00:01 server time is then 09:59:58 on the local
    // clock, and the duration starts at 2 s.
    serverOffset_ = std::chrono::milliseconds(receivedAt.msecsTo(*event.serverTime));
    const qint64 localConnected = connectedAt_->toMSecsSinceEpoch() - serverOffset_.count();
    if (deps_.callService) {
        // The call service is given the start in local time, in microseconds.
        const std::chrono::microseconds at = std::chrono::milliseconds(localConnected);
        startDetached(deps_.callService->markConnected(at), kTag, QStringLiteral("markConnected"));
    }
    durationSeconds_ = elapsedSeconds();
    notifyIfActive();
    durationTick_ = deps_.clock->start(kDurationTick, [this] { tick(); });
}

// Notifies only when the whole second has changed, however short the tick, and arms the next tick
// while the call is live.
void VoiceCall::tick()
{
    durationTick_.reset();
    const qint64 elapsed = elapsedSeconds();
    if (elapsed != durationSeconds_) {
        durationSeconds_ = elapsed;
        notifyIfActive();
    }
    if (!disposed_ && !isTerminal(status_))
        durationTick_ = deps_.clock->start(kDurationTick, [this] { tick(); });
}

void VoiceCall::stopDurationTick()
{
    durationTick_.reset();
}

// Moves the local time onto the server's clock before subtracting. 2999 ms counts as 2 s, and a
// connected time slightly in the future gives 0, not a negative duration. Before the connection it
// is 0.
qint64 VoiceCall::elapsedSeconds() const
{
    if (!connectedAt_)
        return 0;
    const qint64 nowMs = wallNow().toMSecsSinceEpoch() + serverOffset_.count();
    const qint64 elapsed = (nowMs - connectedAt_->toMSecsSinceEpoch()) / 1000;
    return std::max<qint64>(elapsed, 0);
}

// Takes a last reading and stops the tick. Without a connected time the stored seconds stay as
// they are. dispose() passes false to leave the view alone.
void VoiceCall::freezeDuration(bool notify)
{
    if (connectedAt_)
        durationSeconds_ = elapsedSeconds();
    stopDurationTick();
    if (notify)
        notifyIfActive();
}

// The server's duration replaces the local count, and the tick is stopped so that it cannot
// overwrite the value. Negative input becomes 0.
void VoiceCall::setFinalDuration(qint64 seconds)
{
    const qint64 value = std::max<qint64>(seconds, 0);
    finalDuration_ = value;
    durationSeconds_ = value;
    stopDurationTick();
}

void VoiceCall::endFromServer(std::optional<CallRecord> record)
{
    if (disposed_)
        return;
    // Set before setStatus, whose notification could lead a listener to dispose the session;
    // dispose() would otherwise send a leave for a call the server has already ended.
    endedRemotely_ = true;
    if (record && record->durationSec)
        setFinalDuration(*record->durationSec);
    setStatus(VoiceCallStatus::ended);
    cleanup();
}

void VoiceCall::failConnection()
{
    if (disposed_)
        return;
    endedRemotely_ = true;
    errorKey_ = QStringLiteral("callConnectionFailed");
    setStatus(VoiceCallStatus::failed);
    cleanup();
}

// The callbacks hold a plain `this`, so they have to be removed before the session goes away.
// callbacksInstalled_ remembers that there is something to remove.
void VoiceCall::installMediaCallbacks()
{
    callbacksInstalled_ = true;
    deps_.media->streams().onRemoteStream = [this](const MediaStreamPtr& stream) { onRemoteStream(stream); };
    PeerConnectionController& controller = deps_.media->controller();
    controller.onIceCandidate = [this](const QVariantMap& candidate) { onLocalCandidate(candidate); };
    controller.onIceConnectionState = [this](IceConnectionState state) { handleIceState(state); };
    controller.onConnectionState = [this](PeerConnectionState state) { onPeerConnectionState(state); };
}

void VoiceCall::removeMediaCallbacks()
{
    // Only when they are this session's: a newer call may have set its own.
    if (!deps_.media || !callbacksInstalled_ || deps_.media->currentOwnerToken() != mediaOwner_)
        return;
    callbacksInstalled_ = false;
    deps_.media->streams().onRemoteStream = nullptr;
    PeerConnectionController& controller = deps_.media->controller();
    controller.onIceCandidate = nullptr;
    controller.onIceConnectionState = nullptr;
    controller.onConnectionState = nullptr;
}

void VoiceCall::closeMediaDetached()
{
    if (deps_.media)
        startDetached(deps_.media->close(), kTag, QStringLiteral("close media"));
}

// Tears down the media side once, however many endings arrive. The callbacks are removed before
// the media closes, so states raised by the closing do not come back as ICE failures.
void VoiceCall::cleanup()
{
    if (cleanedUp_)
        return;
    cleanedUp_ = true;
    noAnswerTimer_.reset();
    iceTimer_.reset();
    removeMediaCallbacks();
    if (callId_ && !callId_->isEmpty() && deps_.callUi)
        startDetached(deps_.callUi->endCall(*callId_), kTag, QStringLiteral("endCall"));
    if (deps_.callService)
        startDetached(deps_.callService->stopService(), kTag, QStringLiteral("stopService"));
    closeMediaDetached();
}

// Empty when the call never connected, which keeps that case apart from a connected call of 0 s.
std::optional<qint64> VoiceCall::leaveDuration() const
{
    if (!connectedAt_)
        return std::nullopt;
    return durationSeconds_;
}

// Needs a call id; both callers check it first. The task gets the repository, clock and id instead
// of the session, because the session may be disposed while it is still retrying.
void VoiceCall::leaveDetached(std::optional<qint64> durationSec)
{
    startDetached(leaveCallWithRetries(deps_.calls, deps_.clock, *callId_, durationSec), kTag,
                  QStringLiteral("leaveCallWithRetries"));
}

QCoro::Task<void> VoiceCall::hangUp()
{
    if (!callId_ || callId_->isEmpty() || disposed_ || leaving_ || isTerminal(status_))
        co_return;
    // Set first: it blocks a late connected report or event, and keeps dispose() from sending a
    // second leave.
    leaving_ = true;
    const std::optional<qint64> duration = leaveDuration();
    freezeDuration();
    cleanup();
    // No leave is owed when the server ended the call or it was rejected here.
    if (!endedRemotely_ && !rejectedLocally_)
        leaveDetached(duration);
    setStatus(VoiceCallStatus::ended);
}

// Final teardown, which may follow any ending or come in the middle of a live call. In a live call
// it also sends the leave that hangUp() would have sent.
void VoiceCall::dispose()
{
    if (disposed_)
        return;
    // Set before the rest, so that tasks resuming later and calls to setStatus stop at their own
    // checks.
    disposed_ = true;
    if (deps_.callUi)
        deps_.callUi->clearOnMute(muteRegistration_);
    interruptionWatcher_.detach();
    durationTick_.reset();
    noAnswerTimer_.reset();
    stopRingCounter();
    if (deps_.waitingTone)
        startDetached(deps_.waitingTone->dispose(), kTag, QStringLiteral("waiting tone dispose"));
    iceTimer_.reset();
    networkWatcher_.stop();
    for (const QMetaObject::Connection& connection : socketListeners_)
        QObject::disconnect(connection);
    socketListeners_.clear();
    QObject::disconnect(socketStateSubscription_);
    socketStateSubscription_ = {};
    // Each of these flags means that the server already knows of the end or is being told.
    if (callId_ && !callId_->isEmpty() && !rejectedLocally_ && !endedRemotely_ && !leaving_) {
        leaving_ = true;
        const std::optional<qint64> duration = leaveDuration();
        freezeDuration(false);
        leaveDetached(duration);
    }
    removeMediaCallbacks();
    // Skipped when cleanup() has already stopped the service and closed the media.
    if (!cleanedUp_) {
        cleanedUp_ = true;
        if (deps_.callService)
            startDetached(deps_.callService->stopService(), kTag, QStringLiteral("stopService"));
        closeMediaDetached();
    }
    ViewModelBase::dispose();
}

// --- Socket listeners -------------------------------------------------------

void VoiceCall::bindSocketListeners()
{
    debugLog(QStringLiteral("[VoiceCall] _bindSocketListeners: START"));
    // Dropping the old connections first makes a second binding replace the first; otherwise each
    // event would be handled twice.
    for (const QMetaObject::Connection& connection : socketListeners_)
        QObject::disconnect(connection);
    socketListeners_.clear();
    // The filters compare with this copy, not with callId_, so the listeners must be bound again
    // when the id changes.
    boundCallId_ = callId_;
    SocketService& socket = *deps_.socket;
    socketListeners_.append(socket.listen(&SocketService::callJoinedStream, this,
                                          [this](const QJsonObject& payload) { onParticipantJoined(payload); }));
    // The offer, answer and candidate handlers come with the signalling;
    // each already takes only its own call's events.
    socketListeners_.append(socket.listen(&SocketService::callOfferStream, this, [this](const QJsonObject& payload) {
        if (!callIdMatches(payload))
            return;
    }));
    socketListeners_.append(socket.listen(&SocketService::callAnswerStream, this, [this](const QJsonObject& payload) {
        if (!callIdMatches(payload))
            return;
    }));
    socketListeners_.append(
        socket.listen(&SocketService::callIceCandidateStream, this, [this](const QJsonObject& payload) {
            if (!callIdMatches(payload))
                return;
        }));
    socketListeners_.append(socket.listen(&SocketService::callMediaStateStream, this,
                                          [this](const QJsonObject& payload) { onMediaState(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callConnectedStream, this,
                                          [this](const QJsonObject& payload) { onConnected(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callEndedStream, this,
                                          [this](const QJsonObject& payload) { onCallEnded(payload); }));
    socketListeners_.append(socket.listen(&SocketService::callRejectedStream, this,
                                          [this](const QJsonObject& payload) { onParticipantRejected(payload); }));
    // The check of the call after a socket reconnect comes with the
    // signalling.
    socketListeners_.append(socket.listen(&SocketService::connectionStateStream, this, [](SocketConnectionState) {}));
    debugLog(QStringLiteral("[VoiceCall] _bindSocketListeners: DONE, ") + QString::number(socketListeners_.size()) +
             QStringLiteral(" listeners registered"));
}

// With no id bound, each event is accepted. Once one is bound, an event without a callId is
// refused.
bool VoiceCall::callIdMatches(const QJsonObject& payload) const
{
    if (!boundCallId_)
        return true;
    return textOf(payload.value(QStringLiteral("callId"))) == boundCallId_;
}

// Like callIdMatches, but an ended event may carry its id as call.id when callId is absent.
bool VoiceCall::callIdMatchesEnded(const QJsonObject& payload) const
{
    if (!boundCallId_)
        return true;
    std::optional<QString> id = textOf(payload.value(QStringLiteral("callId")));
    if (!id) {
        const QJsonObject call = payload.value(QStringLiteral("call")).toObject();
        id = textOf(call.value(QStringLiteral("id")));
    }
    return id == boundCallId_;
}

void VoiceCall::onParticipantJoined(const QJsonObject& payload)
{
    if (!callIdMatches(payload) || disposed_ || !isCaller_)
        return;
    const QJsonValue userId = payload.value(QStringLiteral("userId"));
    if (!userId.isString())
        return;
    startDetached(participantJoined(userId.toString()), kTag, QStringLiteral("participant joined"));
}

QCoro::Task<void> VoiceCall::participantJoined(QString userId)
{
    // Held across the wait for the user id, after which disposed_ has to be checked again.
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    const std::optional<QString> me = co_await deps_.currentUserId();
    // The server may report the user's own join as well; that must not count as the peer's.
    if (disposed_ || userId.isEmpty() || userId == me)
        co_return;
    peerUserId_ = userId;
    peerJoined_ = true;
    // Someone has joined, so the call can no longer go unanswered. Leaving ringing also stops the
    // ring counter and the waiting tone.
    noAnswerTimer_.reset();
    setStatus(VoiceCallStatus::connecting);
    // The offer to the peer follows with the signalling, once the media is
    // ready.
}

void VoiceCall::onMediaState(const QJsonObject& payload)
{
    if (!callIdMatches(payload) || disposed_)
        return;
    const QJsonValue video = payload.value(QStringLiteral("videoEnabled"));
    // A missing or non-boolean value leaves the last known camera state in place.
    if (video.isBool())
        remoteVideoEnabled_ = video.toBool();
    notifyIfActive();
}

void VoiceCall::onConnected(const QJsonObject& payload)
{
    if (!callIdMatches(payload))
        return;
    // The arrival time is read here because the server offset is measured against it.
    // applyConnected does the remaining checks.
    applyConnected(CallConnectedEvent::fromJson(payload), wallNow());
}

void VoiceCall::onCallEnded(const QJsonObject& payload)
{
    if (!callIdMatchesEnded(payload) || disposed_)
        return;
    debugLog(QStringLiteral("[VoiceCall] onCallEnded: ") + payloadText(payload));
    endedRemotely_ = true;
    const CallEndedEvent event = CallEndedEvent::fromJson(payload);
    if (event.durationSec)
        setFinalDuration(*event.durationSec);
    const QString status = upper(event.status);
    const QString reason = upper(event.reason);
    const bool busy = reason == QStringLiteral("BUSY");
    // Played before the status turns terminal. For {"status":"ended","call":{"endReason":"busy"}}
    // the reason becomes BUSY, so a caller who is already connecting hears the tone and gets
    // callBusy.
    if (status == QStringLiteral("MISSED") || status == QStringLiteral("REJECTED") || busy)
        playUnavailableToneIf(busy);
    // Only the caller is told why, and a key that is already set is kept.
    if (isCaller_ && !errorKey_) {
        if (busy)
            errorKey_ = QStringLiteral("callBusy");
        else if (reason == QStringLiteral("DECLINED") || reason == QStringLiteral("REJECTED"))
            errorKey_ = QStringLiteral("callRejected");
    }
    if (status == QStringLiteral("FAILED")) {
        // A failed call takes its own path, which replaces the error key with callConnectionFailed
        // and does the cleanup itself.
        failConnection();
        return;
    }
    setStatus(VoiceCallStatus::ended);
    cleanup();
}

void VoiceCall::onParticipantRejected(const QJsonObject& payload)
{
    debugLog(QStringLiteral("[VoiceCall] onCallParticipantRejected: ") + payloadText(payload));
    if (!callIdMatches(payload) || disposed_)
        return;
    endedRemotely_ = true;
    const bool busy = upper(textOf(payload.value(QStringLiteral("reason")))) == QStringLiteral("BUSY");
    // Any reason other than BUSY, a missing one included, counts as a rejection.
    errorKey_ = busy ? QStringLiteral("callBusy") : QStringLiteral("callRejected");
    playUnavailableToneIf(busy);
    setStatus(VoiceCallStatus::ended);
    cleanup();
}

// --- Session controls -------------------------------------------------------

void VoiceCall::emitMediaState(std::optional<bool> audioEnabled, std::optional<bool> videoEnabled)
{
    // Until both the call and the peer are known there is nobody to address, and the change is not
    // sent.
    if (!callId_ || callId_->isEmpty() || !peerUserId_ || peerUserId_->isEmpty())
        return;
    QJsonObject payload{{QStringLiteral("callId"), *callId_}, {QStringLiteral("targetUserId"), *peerUserId_}};
    // Only the fields passed in are sent, so a mute change says nothing about the camera.
    if (audioEnabled)
        payload.insert(QStringLiteral("audioEnabled"), *audioEnabled);
    if (videoEnabled)
        payload.insert(QStringLiteral("videoEnabled"), *videoEnabled);
    deps_.socket->emitOrQueue(QStringLiteral("call:media-state"), payload);
}

QCoro::Task<void> VoiceCall::toggleMute(bool muted)
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    // Asking for the present state does nothing, which also ends an echo of the same value from
    // the call UI.
    if (muted == muted_ || disposed_)
        co_return;
    const bool old = muted_;
    // The button changes at once and is put back if the microphone call or the message throws. The
    // microphone comes first, so its failure leaves the peer and the call UI untold.
    muted_ = muted;
    notifyIfActive();
    std::exception_ptr failure;
    try {
        deps_.media->setMicrophoneEnabled(!muted);
        emitMediaState(!muted, std::nullopt);
        if (callId_ && !callId_->isEmpty() && deps_.callUi)
            startDetached(deps_.callUi->setMuted(*callId_, muted), kTag, QStringLiteral("setMuted"));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        muted_ = old;
        transientErrorKey_ = muted ? QStringLiteral("muteFailed") : QStringLiteral("unmuteFailed");
        notifyIfActive();
    }
}

QCoro::Task<void> VoiceCall::toggleCamera(bool on)
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    if (!isVideo() || disposed_ || cameraSwitching_ || on == cameraEnabled_)
        co_return;
    // Blocks other camera actions while the permission question is open. The early returns below
    // have to clear it, or later toggles and switches would be ignored.
    cameraSwitching_ = true;
    if (on) {
        const bool granted = co_await deps_.permissions->ensureCameraPermission();
        if (disposed_) {
            cameraSwitching_ = false;
            co_return;
        }
        if (!granted) {
            transientErrorKey_ = QStringLiteral("cameraPermissionRequired");
            notifyIfActive();
            cameraSwitching_ = false;
            co_return;
        }
    }
    const bool old = cameraEnabled_;
    std::exception_ptr failure;
    try {
        deps_.media->setCameraEnabled(on);
        // Changed only after the media has accepted it; the restore below matters when a later
        // step throws.
        cameraEnabled_ = on;
        emitMediaState(std::nullopt, on);
        notifyIfActive();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[VoiceCall] Camera toggle failed: ") + describeError(failure));
        cameraEnabled_ = old;
        transientErrorKey_ = QStringLiteral("cameraToggleFailed");
        notifyIfActive();
    }
    cameraSwitching_ = false;
}

// Needs a video call with the camera on, and shares cameraSwitching_ with toggleCamera so that the
// two never overlap.
QCoro::Task<void> VoiceCall::switchCamera()
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    if (!isVideo() || !cameraEnabled_ || disposed_ || cameraSwitching_)
        co_return;
    cameraSwitching_ = true;
    std::exception_ptr failure;
    try {
        deps_.media->switchCamera();
        // Flipped after the media call returns, so a failed switch leaves the known side
        // unchanged.
        frontCamera_ = !frontCamera_;
        notifyIfActive();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[VoiceCall] Camera switch failed: ") + describeError(failure));
        transientErrorKey_ = QStringLiteral("cameraToggleFailed");
        notifyIfActive();
    }
    cameraSwitching_ = false;
}

// The choice is stored at once and the audio route follows in a detached task;
// onPeerConnectionState applies the stored value again on connecting.
void VoiceCall::toggleSpeaker()
{
    if (disposed_)
        return;
    speakerOn_ = !speakerOn_;
    startDetached(deps_.media->setSpeakerphone(speakerOn_), kTag, QStringLiteral("speakerphone"));
    notifyIfActive();
}

}  // namespace quillo
