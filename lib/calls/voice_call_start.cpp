// How a one-to-one call session comes into being: the caller's create, the
// callee's join, the shared media set-up, the permission checks in front of
// both and the wait for the socket before a join.

#include "lib/app/permissions/permission_service.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/calls/voice_call.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/socket/socket_service.h"

namespace quillo {
namespace {

// Both entry points, startCall and joinExistingCall, check permissions, make a server request,
// take media in setupMediaAndSocket and answer an offer that arrived early. They are coroutines,
// and the session can be disposed while they wait, so disposed_ is read again after the waits, and
// a session that finds itself disposed once the server has let it in sends a leave. A create
// refused because a call is already running turns into a join of that call, or goes on as its
// caller when an earlier timed-out create had made it. Failures end as an errorKey_ with the
// failed status.
const QString kTag = QStringLiteral("VoiceCall");

// Makes types and statuses comparable whatever their case and padding: " video" and "VIDEO" both
// give "VIDEO". An absent value gives a null string, which compares equal to an empty one.
QString upperType(const std::optional<QString>& type)
{
    return type ? type->trimmed().toUpper() : QString();
}

// The id of the running call that a 409 of the create names, when it does.
std::optional<QString> runningCallIdOf(std::exception_ptr error)
{
    // An exception_ptr can only be inspected by throwing it again, so the handlers below do the
    // type test. The pointer must not be null.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& http) {
        if (http.statusCode() != 409 || !http.data().isObject())
            return std::nullopt;
        const QJsonValue id = http.data().toObject().value(QStringLiteral("callId"));
        // A missing, empty or non-string id falls through to nullopt, and startCall then reports a
        // plain failed start.
        if (id.isString() && !id.toString().isEmpty())
            return id.toString();
    } catch (...) {
    }
    return std::nullopt;
}

bool isHttpError(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The repository and the id are taken by value, so the coroutine owns them and can outlive the
// session that started it detached.
QCoro::Task<void> leaveQuietly(std::shared_ptr<CallRepository> calls, QString callId)
{
    try {
        co_await calls->leave(callId);
    } catch (...) {
        // The server ends a call nobody is in by itself.
    }
}

}  // namespace

QCoro::Task<void> VoiceCall::startCall()
{
    // Holds the session alive while this coroutine is suspended, since members are used after each
    // wait. The object must already be owned by a shared_ptr.
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    if (conversationId_.isEmpty()) {
        errorKey_ = QStringLiteral("callStartFailed");
        setStatus(VoiceCallStatus::failed);
        co_return;
    }
    isCaller_ = true;
    errorKey_.reset();
    apiError_.reset();
    const bool granted = co_await checkPermissions();
    // On a refusal checkPermissions has already set errorKey_ and the failed status, so nothing is
    // left to report here.
    if (!granted || disposed_)
        co_return;

    // C++ allows no co_await inside a catch handler. The exception is therefore stored and dealt
    // with after the try block, where the running call can be joined.
    std::exception_ptr failure;
    try {
        bindSocketListeners();
        std::optional<CallJoinResponse> created;
        std::exception_ptr firstFailure;
        try {
            created = co_await deps_.calls->createCall(conversationId_, callType_);
        } catch (...) {
            firstFailure = std::current_exception();
        }
        if (firstFailure) {
            // Only a timeout is retried, and only once; other errors go straight to the outer
            // catch, as does a failure of the second create.
            if (!isCallRequestTimeout(firstFailure))
                std::rethrow_exception(firstFailure);
            debugLog(QStringLiteral("[VoiceCall] createCall timed out, retrying once"));
            // Set before the second create, because the first may have reached the server although
            // its answer was lost. The second can then be refused with a 409 naming our own call,
            // and joinRunningCall reads this flag to recognise it.
            createRetried_ = true;
            created = co_await deps_.calls->createCall(conversationId_, callType_);
        }
        co_await setupAfterCreate(std::move(*created));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure)
        co_return;

    apiError_ = toApiError(failure);
    if (isHttpError(failure)) {
        // A 409 with the body {"callId": "c7"} leads to a join of c7. A 500, or a 409 without an
        // id, goes on to callStartFailed.
        if (const std::optional<QString> running = runningCallIdOf(failure)) {
            bool joined = false;
            try {
                co_await joinRunningCall(*running);
                joined = true;
            } catch (...) {
                // Any failure of the join ends as a failed start below.
            }
            // joined is also true when joinRunningCall returned early after setting
            // callTypeConflict, so that more exact key is not overwritten below.
            if (joined || disposed_ || isTerminal(status_))
                co_return;
        }
    }
    if (disposed_)
        co_return;
    errorKey_ = QStringLiteral("callStartFailed");
    setStatus(VoiceCallStatus::failed);
}

QCoro::Task<void> VoiceCall::setupAfterCreate(CallJoinResponse created)
{
    // callId_ is not set yet at this point, so the leave takes its id from the response. It runs
    // detached because nothing here depends on its result.
    if (disposed_) {
        startDetached(leaveQuietly(deps_.calls, created.call.id), kTag, QStringLiteral("leave"));
        co_return;
    }
    const std::optional<QString> me = co_await deps_.currentUserId();
    // The user id lookup is another wait in which the session can be disposed, and the call still
    // exists on the server, so the same leave is needed again.
    if (disposed_) {
        startDetached(leaveQuietly(deps_.calls, created.call.id), kTag, QStringLiteral("leave"));
        co_return;
    }
    callId_ = created.call.id;
    peerUserId_ = findPeerUserId(created.call.participants, me);
    bindSocketListeners();
    // An ended status stops the set-up here, before any media is taken.
    if (status_ == VoiceCallStatus::ended || disposed_)
        co_return;
    const QList<QVariantMap> servers = iceServersFromConnection(created.connection);
    co_await ringAsCaller(servers);
}

// A 409 of the create: the conversation already has a running call.
QCoro::Task<void> VoiceCall::joinRunningCall(QString runningId)
{
    // The record is read before joining, so a type conflict is found without entering the call and
    // needs no leave.
    const CallRecord existing = co_await deps_.calls->getCall(runningId);
    if (disposed_)
        co_return;
    // A running "video" call against an "AUDIO" request is a conflict, and so is a record without
    // a type when callType_ is not empty. The method returns normally, which startCall takes as
    // handled.
    if (upperType(existing.type) != upperType(callType_)) {
        errorKey_ = QStringLiteral("callTypeConflict");
        setStatus(VoiceCallStatus::failed);
        co_return;
    }
    const std::optional<QString> me = co_await deps_.currentUserId();
    if (disposed_)
        co_return;
    // The create whose answer was lost made this very call: this side is
    // still its caller, and a join would leave nobody to send the offer.
    if (createRetried_ && existing.conversationId == conversationId_ && me && existing.initiatorId == me) {
        co_await continueAsCaller(existing, me);
        co_return;
    }
    callId_ = runningId;
    // startCall had marked this side as the caller; from here on it takes the callee's part in
    // someone else's call.
    isCaller_ = false;
    bindSocketListeners();
    // The request may be run twice by the retry, so it is wrapped as a callable that holds its own
    // copies of the repository and the id.
    std::function<QCoro::Task<CallJoinResponse>()> join = [calls = deps_.calls, runningId] {
        return calls->joinCall(runningId);
    };
    const QString joinName = QStringLiteral("joinCall");
    const CallJoinResponse joined = co_await retryOnceOnTimeout(std::move(join), joinName);
    if (disposed_) {
        // The disposal's leave may have reached the server before this join.
        startDetached(leaveQuietly(deps_.calls, runningId), kTag, QStringLiteral("leave"));
        co_return;
    }
    peerUserId_ = findPeerUserId(joined.call.participants, me);
    const QList<QVariantMap> servers = iceServersFromConnection(joined.connection);
    co_await setupMediaAndSocket(servers);
    if (disposed_)
        co_return;
    peerJoined_ = true;
    setStatus(VoiceCallStatus::connecting);
    // setupMediaAndSocket has already drained once. This second pass answers an offer that came in
    // after that, and returns at once when there is none.
    co_await drainPendingOffer();
}

// The caller's media and socket, then the ring, unless the call ended or
// the peer joined meanwhile.
QCoro::Task<void> VoiceCall::ringAsCaller(QList<QVariantMap> iceServers)
{
    co_await setupMediaAndSocket(std::move(iceServers));
    if (disposed_)
        co_return;
    // The call can end while media is being set up; it must then be cleaned up and not moved on to
    // ringing.
    if (status_ == VoiceCallStatus::ended) {
        cleanup();
        co_return;
    }
    // If the peer joined during the set-up, ringing would set the status back and start a
    // no-answer timer for a call that has been answered.
    if (!peerJoined_) {
        setStatus(VoiceCallStatus::ringing);
        startNoAnswerTimer();
    }
}

// Picks up the caller's path for a call whose create response was lost. That response would have
// carried the connection data, so the ICE servers are fetched separately here. A failed fetch is
// thrown on to startCall and ends as callStartFailed.
QCoro::Task<void> VoiceCall::continueAsCaller(CallRecord existing, std::optional<QString> me)
{
    callId_ = existing.id;
    peerUserId_ = findPeerUserId(existing.participants, me);
    bindSocketListeners();
    std::function<QCoro::Task<QList<IceServerConfig>>()> fetch = [calls = deps_.calls] {
        return calls->getIceServers();
    };
    const QString name = QStringLiteral("getIceServers");
    const QList<IceServerConfig> servers = co_await retryOnceOnTimeout(std::move(fetch), name);
    if (disposed_ || status_ == VoiceCallStatus::ended)
        co_return;
    const QList<QVariantMap> maps = iceServerMaps(servers);
    co_await ringAsCaller(maps);
}

QCoro::Task<void> VoiceCall::joinExistingCall(QString callId)
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall START: ") + callId);
    isCaller_ = false;
    callId_ = callId;
    peerJoined_ = true;
    setStatus(VoiceCallStatus::connecting);
    bindSocketListeners();
    const bool granted = co_await checkPermissions();
    if (disposed_)
        co_return;
    if (!granted) {
        debugLog(QStringLiteral("[VoiceCall] joinExistingCall: permission denied"));
        co_return;
    }
    // checkPermissions moved the status to requestingPermission, so connecting has to be set a
    // second time.
    setStatus(VoiceCallStatus::connecting);
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: _callId=") + callId);

    std::exception_ptr failure;
    try {
        co_await joinAfterSocket();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await afterJoinFailure(failure);
}

// Returns true only when the join ran to its end, and false after a disposal or a type conflict.
// Request and media errors are thrown, for joinExistingCall to pass to afterJoinFailure. callId_
// must be set before the call.
QCoro::Task<bool> VoiceCall::joinAfterSocket()
{
    const QString callId = *callId_;
    // This wait is bounded and its outcome is not checked: the join goes ahead even if the socket
    // is still down.
    co_await waitForSocket();
    if (disposed_)
        co_return false;
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: calling API..."));
    std::function<QCoro::Task<CallJoinResponse>()> join = [calls = deps_.calls, callId] {
        return calls->joinCall(callId);
    };
    const QString joinName = QStringLiteral("joinCall");
    const CallJoinResponse joined = co_await retryOnceOnTimeout(std::move(join), joinName);
    // The server has accepted the join by now, so a session disposed during the request still has
    // to leave.
    if (disposed_) {
        startDetached(leaveQuietly(deps_.calls, callId), kTag, QStringLiteral("leave"));
        co_return false;
    }
    // A response without a type is accepted here, whereas joinRunningCall treats a missing type as
    // a conflict.
    if (joined.call.type && upperType(joined.call.type) != upperType(callType_)) {
        // The failure is settled before the leave goes out: the leave ends
        // the call on the server, and its "call:ended" must not turn the
        // conflict into a plain end. This leave is the call's one leave.
        leaving_ = true;
        errorKey_ = QStringLiteral("callTypeConflict");
        setStatus(VoiceCallStatus::failed);
        co_await leaveQuietly(deps_.calls, callId);
        co_return false;
    }
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: API success"));
    peerUserId_ = joined.call.initiatorId;
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: _peerUserId from initiatorId=") +
             peerUserId_.value_or(QStringLiteral("null")));
    // The initiator is the peer from the callee's side. When the response names none, the peer is
    // looked up among the participants, which needs this user's own id.
    if (!peerUserId_ || peerUserId_->isEmpty()) {
        const std::optional<QString> me = co_await deps_.currentUserId();
        if (disposed_)
            co_return false;
        peerUserId_ = findPeerUserId(joined.call.participants, me);
        debugLog(QStringLiteral("[VoiceCall] joinExistingCall: _peerUserId from participants=") +
                 peerUserId_.value_or(QStringLiteral("null")));
    }
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: setting up media..."));
    const QList<QVariantMap> servers = iceServersFromConnection(joined.connection);
    co_await setupMediaAndSocket(servers);
    if (disposed_)
        co_return false;
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: media setup complete"));
    Completer<void> paused;
    {
        // The timer completes its own copy of the completer, which shares its state with the one
        // awaited below. The 100 ms pause leaves room for an offer that arrives just after the
        // set-up; the drain that follows answers it.
        const std::unique_ptr<ClockTimer> timer =
            deps_.clock->start(std::chrono::milliseconds(100), [paused]() mutable { paused.complete(); });
        co_await paused.future();
    }
    if (disposed_)
        co_return false;
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: draining pending offer..."));
    co_await drainPendingOffer();
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall: DONE"));
    co_return true;
}

// Asks the server how the call stands before choosing the outcome: a record with status "failed"
// in any case goes to failConnection, anything else becomes callStartFailed.
QCoro::Task<void> VoiceCall::afterJoinFailure(std::exception_ptr error)
{
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall ERROR: ") + describeError(error));
    debugLog(QStringLiteral("[VoiceCall] joinExistingCall STACK: ") + currentStackTrace());
    if (disposed_)
        co_return;
    std::optional<CallRecord> record;
    try {
        record = co_await deps_.calls->getCall(*callId_);
    } catch (...) {
        // A failed lookup counts as having no record, so the user gets the general start error.
        record.reset();
    }
    if (disposed_)
        co_return;
    if (record && upperType(record->status) == QStringLiteral("FAILED")) {
        failConnection();
        co_return;
    }
    errorKey_ = QStringLiteral("callStartFailed");
    setStatus(VoiceCallStatus::failed);
}

// Undoes a set-up overtaken by disposal: it gives the media back under this session's token, then
// leaves the call if that is still due.
void VoiceCall::abandonSetup()
{
    // Zero means that no owner token was taken, so there is nothing to release.
    if (mediaOwner_ != 0)
        deps_.media->releaseOwned(mediaOwner_, setupStream_);
    setupStream_.reset();
    // No leave is sent without an id, after one has already been started, or when the call was
    // ended remotely or rejected locally. Setting leaving_ first keeps a second pass from sending
    // another.
    if (callId_ && !callId_->isEmpty() && !leaving_ && !endedRemotely_ && !rejectedLocally_) {
        leaving_ = true;
        leaveDetached(std::nullopt);
    }
}

// Expects callId_ and peerUserId_ to be filled in, since the drain near the end may send an answer
// that uses both. Every later step on the media service carries the owner token taken here, so
// that abandonSetup can release what belongs to this session.
QCoro::Task<void> VoiceCall::setupMediaAndSocket(QList<QVariantMap> iceServers)
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    debugLog(QStringLiteral("[VoiceCall] _setupMediaAndSocket: START"));
    noLocalAudio_ = false;
    iceConnected_ = false;
    remoteTrackReceived_ = false;
    mediaOwner_ = deps_.media->takeOwnerToken();
    deps_.media->streams().onRemoteStream = [this](const MediaStreamPtr& stream) { onRemoteStream(stream); };
    callbacksInstalled_ = true;
    if (deps_.callService) {
        const QString serviceId = callId_.value_or(QStringLiteral("pending"));
        startDetached(deps_.callService->startService(serviceId, callType_, peerName_), kTag,
                      QStringLiteral("startService"));
        // The service keeps this handler, so it holds only a weak pointer. A strong one would keep
        // the session alive, and a request that comes after its end is simply ignored.
        const std::weak_ptr<VoiceCall> weak = weak_from_this();
        deps_.callService->setOnEndCallRequested([weak] {
            if (const std::shared_ptr<VoiceCall> call = weak.lock())
                startDetached(call->hangUp(), QStringLiteral("VoiceCall"), QStringLiteral("hangUp"));
        });
    }
    const bool video = isVideo();
    MediaStreamPtr stream = co_await deps_.media->ensureLocalStream(video, mediaOwner_);
    // Stored before the disposed check because abandonSetup releases the stream through this
    // field.
    setupStream_ = stream;
    if (disposed_) {
        abandonSetup();
        co_return;
    }
    debugLog(QStringLiteral("[VoiceCall] _setupMediaAndSocket: stream=") + stream->id() +
             QStringLiteral(", audioTracks=") + QString::number(stream->audioTracks().size()));
    // A stream without audio tracks does not fail the call. The set-up goes on, with the flag
    // raised for observers.
    if (stream->audioTracks().empty()) {
        noLocalAudio_ = true;
        notifyIfActive();
    }
    setupPeer_ = deps_.media->createPeerConnection(iceServers, video, mediaOwner_);
    debugLog(QStringLiteral("[VoiceCall] _setupMediaAndSocket: peerConnection ready"));
    // The service may hold a different stream by now, in which case the one obtained above is put
    // back under this token.
    if (deps_.media->localStream() != stream)
        deps_.media->adoptLocalStream(stream, mediaOwner_);
    installMediaCallbacks();
    watchSocketState();
    networkWatcher_.start([this] { onNetworkChanged(); });
    startDetached(deps_.media->setSpeakerphone(speakerOn_), kTag, QStringLiteral("speakerphone"));
    // The shown paths bind the listeners earlier, so this only acts when none are left.
    if (socketListeners_.isEmpty()) {
        debugLog(QStringLiteral("[VoiceCall] _setupMediaAndSocket: binding socket listeners"));
        bindSocketListeners();
        debugLog(QStringLiteral("[VoiceCall] _setupMediaAndSocket: listeners bound"));
    }
    // An offer that arrived before the peer connection existed can be answered now. mediaReady_ is
    // completed only after this, and not at all if the session was disposed meanwhile.
    co_await drainPendingOffer();
    if (disposed_) {
        abandonSetup();
        co_return;
    }
    if (!mediaReady_->isCompleted())
        mediaReady_->complete();
    notifyIfActive();
    debugLog(QStringLiteral("[VoiceCall] _setupMediaAndSocket: DONE"));
}

void VoiceCall::watchSocketState()
{
    if (watchingSocket_)
        return;
    watchingSocket_ = true;
    // Starting from the real state keeps a repeated "connected" event on a live socket from
    // passing for a reconnect.
    socketConnected_ = deps_.socket->isConnected();
    socketStateSubscription_ =
        deps_.socket->listen(&SocketService::connectionStateStream, this,
                             [this](SocketConnectionState state) { onSocketConnectionState(state); });
}

void VoiceCall::onSocketConnectionState(SocketConnectionState state)
{
    const bool was = socketConnected_;
    socketConnected_ = state == SocketConnectionState::connected;
    // Only the step from not connected to connected starts a refresh: connected, lost, connected
    // gives one, while two connected events in a row give none.
    if (!was && socketConnected_ && !disposed_)
        startDetached(refreshAfterReconnect(), kTag, QStringLiteral("refreshAfterReconnect"));
}

// Errors while answering are logged and not thrown, so a bad offer does not abort the set-up or
// join that called this. Calling it with nothing pending is harmless, which is why several steps
// can do so.
QCoro::Task<void> VoiceCall::drainPendingOffer()
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    const bool pending = deps_.media->hasPendingOffer();
    debugLog(QStringLiteral("[VoiceCall] _drainPendingOffer: hasPendingOffer=") +
             (pending ? QStringLiteral("true") : QStringLiteral("false")));
    if (!pending)
        co_return;
    std::exception_ptr failure;
    try {
        debugLog(QStringLiteral("[VoiceCall] _drainPendingOffer: draining..."));
        const std::optional<SdpMap> answer = co_await deps_.media->answerPendingOffer();
        // The description carries the ICE password and the DTLS fingerprint:
        // only its type and size are logged.
        if (answer) {
            debugLog(QStringLiteral("[VoiceCall] _drainPendingOffer: answer=") +
                     answer->value(QStringLiteral("type")).toString() + QStringLiteral(" (") +
                     QString::number(answer->value(QStringLiteral("sdp")).toString().size()) +
                     QStringLiteral(" chars)"));
        } else {
            debugLog(QStringLiteral("[VoiceCall] _drainPendingOffer: answer=null"));
        }
        // Answering takes time, so the session is checked again before sending; an answer that can
        // no longer be signalled is dropped.
        if (answer && !disposed_ && canSignal()) {
            debugLog(QStringLiteral("[VoiceCall] _drainPendingOffer: emitting answer"));
            emitCallAnswer(*callId_, *answer, *peerUserId_);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        debugLog(QStringLiteral("[VoiceCall] drain offer failed: ") + describeError(failure));
}

// Ends at the first of two events, a connected state or the kSocketWait timer. A timeout is only
// logged and is not an error for the caller.
QCoro::Task<void> VoiceCall::waitForSocket()
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    if (deps_.socket->isConnected())
        co_return;
    Completer<bool> connected;
    const QMetaObject::Connection subscription =
        deps_.socket->listen(&SocketService::connectionStateStream, this, [connected](SocketConnectionState state) {
            // Captures are const in a lambda that is not mutable, so a local copy is made to call
            // complete on; it shares its state with the awaited completer.
            Completer<bool> done = connected;
            if (state == SocketConnectionState::connected)
                done.complete(true);
        });
    const std::unique_ptr<ClockTimer> timer =
        deps_.clock->start(std::chrono::duration_cast<std::chrono::milliseconds>(kSocketWait), [connected] {
            Completer<bool> done = connected;
            done.complete(false);
        });
    const bool live = co_await connected.future();
    // Without this the listener would stay attached to the session and go on firing for a wait
    // that is over.
    QObject::disconnect(subscription);
    if (!live)
        debugLog(QStringLiteral("[VoiceCall] socket not connected before join: no connection within 8 s"));
}

// True means that the microphone, and for video the camera too, was granted. False has two
// meanings: the session was disposed and its status is left alone, or access was refused and
// errorKey_ and the failed status are already set.
QCoro::Task<bool> VoiceCall::checkPermissions()
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    setStatus(VoiceCallStatus::requestingPermission);
    bool mic = false;
    try {
        mic = co_await deps_.permissions->ensureMicrophonePermission();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VoiceCall] Microphone permission check failed: ") + describeError(error));
        // A check that throws counts as a refusal, so the call does not start without a clear
        // grant.
        mic = false;
    }
    if (disposed_)
        co_return false;
    if (mic) {
        if (!isVideo())
            co_return true;
        // The camera is asked for only in video calls and only once the microphone is granted, so
        // a refused microphone leads to a single prompt and a microphone error.
        const bool camera = co_await checkCamera();
        if (disposed_)
            co_return false;
        if (camera)
            co_return true;
        bool permanently = false;
        try {
            permanently = co_await deps_.permissions->isCameraPermanentlyDenied();
        } catch (...) {
            // If the status cannot be read, the ordinary "required" key is used and not the
            // permanent one.
            permanently = false;
        }
        errorKey_ = permanently ? QStringLiteral("cameraPermissionPermanentlyDenied")
                                : QStringLiteral("cameraPermissionRequired");
    } else {
        bool permanently = false;
        try {
            permanently = co_await deps_.permissions->isMicrophonePermanentlyDenied();
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[VoiceCall] Microphone permission status failed: ") + describeError(error));
            permanently = false;
        }
        errorKey_ = permanently ? QStringLiteral("microphonePermanentlyDenied")
                                : QStringLiteral("microphonePermissionRequired");
    }
    // The permission status queries above are waits as well, so a disposed session must not be
    // moved to failed.
    if (disposed_)
        co_return false;
    setStatus(VoiceCallStatus::failed);
    co_return false;
}

// Turns an exception from the permission service into a refusal, so checkPermissions deals with
// only two outcomes.
QCoro::Task<bool> VoiceCall::checkCamera()
{
    try {
        const bool granted = co_await deps_.permissions->ensureCameraPermission();
        co_return granted;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VoiceCall] Camera permission check failed: ") + describeError(error));
    }
    co_return false;
}

}  // namespace quillo
