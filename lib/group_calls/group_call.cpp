// A group call's life: the construction, the permission step, the start and
// the join with their failures, the room's connect, the leave with its
// retries, the server's end and the disposal.

#include "lib/group_calls/group_call.h"

#include "lib/app/permissions/permission_service.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/native_call_bridges.h"
#include "lib/group_calls/group_call_requests.h"
#include "lib/transport/http/http_error.h"

#include <QJsonObject>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("GroupCall");

// Lets " video" and "VIDEO" compare equal. An absent value becomes an empty string, which matches
// none of the names tested in this file.
QString upper(const std::optional<QString>& text)
{
    return text ? text->trimmed().toUpper() : QString();
}

void logLine(const QString& text)
{
    debugLog(QStringLiteral("[GroupCall] ") + text);
}

QCoro::Task<void> waitOnClock(std::shared_ptr<Clock> clock, std::chrono::milliseconds delay)
{
    Completer<void> waited;
    // The timer sits in the coroutine frame, so it lives until its own callback has completed the
    // wait.
    const std::unique_ptr<ClockTimer> timer = clock->start(delay, [waited]() mutable { waited.complete(); });
    co_await waited.future();
}

// A call this user made or joined while its view model went away: the
// server learns at once that the user is not in it.
QCoro::Task<void> leaveQuietly(std::shared_ptr<CallRepository> calls, QString callId)
{
    try {
        co_await calls->leave(callId);
    } catch (...) {
        // The call ends on the server when its last participant leaves.
    }
}

QCoro::Task<void> disconnectRoom(std::shared_ptr<SfuRoomService> sfu, quint64 generation)
{
    try {
        co_await sfu->disconnect(generation);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[GroupCall] Media disconnect failed: ") + describeError(error));
    }
}

// Gives the void leave a bool result, the value type that retryGroupCallLeave hands to the retry
// helper.
QCoro::Task<bool> leaveOnce(std::shared_ptr<CallRepository> calls, QString callId, std::optional<qint64> durationSec)
{
    co_await calls->leave(callId, durationSec);
    co_return true;
}

// A native mute request for this call's id; the call is found through the
// weak pointer, as the native side may ask after it is gone.
QCoro::Task<void> muteFromCallUi(std::weak_ptr<GroupCall> weak, QString callId, bool muted)
{
    // The locked pointer also keeps the call alive while the toggle is awaited. A request carrying
    // another call's id is dropped, so it can't mute this one.
    const std::shared_ptr<GroupCall> call = weak.lock();
    if (!call || call->disposed() || call->callId() != callId)
        co_return;
    co_await call->toggleMicrophone(muted);
}

// Returns a pointer into the exception object, or null for any other kind of failure. The caller
// has to hold keep for as long as it uses the pointer.
const HttpError* httpErrorOf(std::exception_ptr failure, std::exception_ptr& keep)
{
    keep = failure;
    try {
        std::rethrow_exception(failure);
    } catch (const HttpError& http) {
        return &http;
    } catch (...) {
        return nullptr;
    }
}

// A missing key, a value that is not a string and an empty string all give nullopt, so callers
// need just one check.
std::optional<QString> textAt(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString() || value.toString().isEmpty())
        return std::nullopt;
    return value.toString();
}

}  // namespace

QString toString(GroupCallStatus status)
{
    // Indexed by the enum's integer value: the names must stay in the order of the enumerators,
    // and a new enumerator needs its name here.
    static const char* const names[] = {"idle", "requestingPermission", "ringing", "ongoing", "ended", "failed"};
    return QStringLiteral("GroupCallStatus.") + QLatin1String(names[int(status)]);
}

QString toString(GroupConnectionQuality quality)
{
    // Also indexed by enumerator value, so the order has to follow the enum.
    static const char* const names[] = {"excellent", "good", "poor", "reconnecting", "disconnected"};
    return QStringLiteral("GroupConnectionQuality.") + QLatin1String(names[int(quality)]);
}

// Throws when the retry helper gives up, so each caller decides what a lost leave means:
// leaveGroupCallWithRetries tries again, while the join and the media cleanup carry on.
QCoro::Task<void> retryGroupCallLeave(std::shared_ptr<CallRepository> calls, QString callId,
                                      std::optional<qint64> durationSec)
{
    // The lambda is no coroutine itself. It passes copies to leaveOnce, whose own frame holds
    // them, so a running request does not depend on the lambda's captures.
    std::function<QCoro::Task<bool>()> request = [calls, callId, durationSec] {
        return leaveOnce(calls, callId, durationSec);
    };
    const QString label = QStringLiteral("leaveCall");
    co_await retryGroupCallRequest(std::move(request), label);
}

// Takes everything by value and does not touch the GroupCall, so it can go on after the call is
// disposed. It does not throw when the attempts run out: the last failure is logged and the
// coroutine ends.
QCoro::Task<void> leaveGroupCallWithRetries(std::shared_ptr<CallRepository> calls, std::shared_ptr<Clock> clock,
                                            QString callId, std::optional<qint64> durationSec)
{
    using std::chrono::milliseconds;
    // One wait fewer than attempts. If every attempt fails, the waits after attempts 1, 2 and 3
    // are 500, 1000 and 2000 ms, and after the fourth the loop ends without waiting.
    static const milliseconds kWaits[] = {milliseconds(500), milliseconds(1000), milliseconds(2000)};
    constexpr int kAttempts = 4;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        // The failure is carried out of the handler because co_await is not allowed inside a catch
        // block.
        std::exception_ptr failure;
        try {
            co_await retryGroupCallLeave(calls, callId, durationSec);
            co_return;
        } catch (...) {
            failure = std::current_exception();
        }
        logLine(QStringLiteral("leave failed (attempt ") + QString::number(attempt) + QStringLiteral("): ") +
                describeError(failure));
        if (attempt < kAttempts)
            co_await waitOnClock(clock, kWaits[attempt - 1]);
    }
}

std::shared_ptr<GroupCall> GroupCall::create(GroupCallDependencies deps, GroupCallArgs args)
{
    std::shared_ptr<GroupCall> call(new GroupCall(std::move(deps), std::move(args)));
    // Started here and not in the constructor, because it calls shared_from_this, which needs a
    // shared owner to exist already.
    startDetached(call->loadIdentityAndName(), kTag, QStringLiteral("identity and name"));
    return call;
}

GroupCall::GroupCall(GroupCallDependencies deps, GroupCallArgs args)
    : deps_(std::move(deps)), conversationId_(std::move(args.conversationId)), title_(args.title.trimmed()),
      callType_(args.callType.isEmpty() ? QStringLiteral("AUDIO") : std::move(args.callType)),
      initialParticipants_(std::move(args.initialParticipants)), inviteeIds_(std::move(args.inviteeIds)),
      groupNameLoader_(std::move(args.groupNameLoader)), networkWatcher_(deps_.connectivity, deps_.clock)
{
    participants_ = initialParticipants_;
    if (deps_.callUi) {
        // The call is not owned yet while it is constructed: the callback
        // finds it through the weak pointer the first shared owner sets.
        muteRegistration_ = deps_.callUi->setOnMute(
            [this](QString callId, bool muted) { return muteFromCallUi(weak_from_this(), std::move(callId), muted); });
        deps_.callUi->installHandlers();
    }
    // An interruption goes through toggleMicrophone like any other mute, and the watcher reads the
    // current mute state through the first callback. Both capture this, so the watcher is detached
    // in dispose and again in the destructor.
    if (deps_.audio) {
        interruptionWatcher_.attach(
            deps_.audio->interrupted(), [this] { return muted_; },
            [this](bool muted) { startDetached(toggleMicrophone(muted), kTag, QStringLiteral("interruption mute")); });
    }
}

// Repeats the unhooking for a call that is destroyed without dispose. The callbacks registered in
// the constructor capture this and must not outlive it.
GroupCall::~GroupCall()
{
    if (deps_.sfu)
        deps_.sfu->clearCallbacks(this);
    // dispose has already given the registration back, so it is cleared here only when dispose did
    // not run.
    if (deps_.callUi && !disposed_)
        deps_.callUi->clearOnMute(muteRegistration_);
    interruptionWatcher_.detach();
    networkWatcher_.stop();
    for (const QMetaObject::Connection& connection : socketListeners_)
        QObject::disconnect(connection);
    QObject::disconnect(socketStateSubscription_);
}

QCoro::Task<void> GroupCall::loadIdentityAndName()
{
    // Keeps the call alive across the awaits below, since the task runs detached. The id and the
    // name are loaded one after the other, and a failure of the first does not stop the second.
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (deps_.currentUserId) {
        try {
            const std::optional<QString> id = co_await deps_.currentUserId();
            // The call may have been disposed during the await, so the flag is read again before
            // any member changes.
            if (!disposed_ && id && !id->isEmpty()) {
                myUserId_ = id;
                notifyIfActive();
            }
        } catch (...) {
            // The id is read again where a step needs it.
        }
    }
    if (!groupNameLoader_ || disposed_)
        co_return;
    try {
        const std::optional<QString> loaded = co_await groupNameLoader_();
        const QString name = loaded.value_or(QString()).trimmed();
        // A blank name keeps the present title, and an unchanged one raises no notification: with
        // the title "Team", a loaded " Team " is trimmed and ignored.
        if (!disposed_ && !name.isEmpty() && name != title_) {
            title_ = name;
            notifyIfActive();
        }
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Group name unavailable: ") + describeError(error));
    }
}

// Anything other than VIDEO, ignoring case and outer spaces, is handled as an audio call.
bool GroupCall::isVideo() const
{
    return callType_.trimmed().toUpper() == QLatin1String("VIDEO");
}

bool GroupCall::isFinal(GroupCallStatus status)
{
    return status == GroupCallStatus::ended || status == GroupCallStatus::failed;
}

std::chrono::microseconds GroupCall::wallNow() const
{
    return deps_.clock->wallNow();
}

// The generation of the room this call connected, or none before connectSfu got one; callers then
// pass 0 to disconnect. The generation ties a disconnect to this call's room and not to one opened
// later.
std::optional<quint64> GroupCall::ownRoom() const
{
    return roomGeneration_;
}

// Does nothing after disposal, so a coroutine that resumes late can't change the status. A final
// status drops the duration ticker before the listeners are told.
void GroupCall::setStatus(GroupCallStatus status)
{
    if (disposed_)
        return;
    status_ = status;
    if (isFinal(status))
        durationTicker_.reset();
    notifyIfActive();
}

// The key is stored first, so that listeners notified by the status change already find the
// reason.
void GroupCall::fail(const QString& key)
{
    errorKey_ = key;
    setStatus(GroupCallStatus::failed);
}

// --- Permissions ----------------------------------------------------------

QCoro::Task<bool> GroupCall::checkPermissions()
{
    // Asks for the microphone first and, for a video call only, for the camera after it. On
    // refusal it has already failed the call with the matching key, so callers simply return on
    // false. A video call with the microphone granted and the camera refused for now ends with
    // cameraPermissionRequired.
    const std::shared_ptr<GroupCall> self = shared_from_this();
    setStatus(GroupCallStatus::requestingPermission);
    // Starts as refused, so a check that throws counts as a refusal.
    bool microphone = false;
    try {
        microphone = co_await deps_.permissions->ensureMicrophonePermission();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Microphone permission check failed: ") + describeError(error));
    }
    if (!microphone) {
        // If this query fails too, the milder "required" key is used.
        bool permanently = false;
        try {
            permanently = co_await deps_.permissions->isMicrophonePermanentlyDenied();
        } catch (const std::exception& error) {
            logLine(QStringLiteral("Microphone permission status failed: ") + describeError(error));
        }
        const QString key = permanently ? QStringLiteral("microphonePermanentlyDenied")
                                        : QStringLiteral("microphonePermissionRequired");
        fail(key);
        co_return false;
    }
    if (!isVideo())
        co_return true;
    bool camera = false;
    try {
        camera = co_await deps_.permissions->ensureCameraPermission();
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Camera permission check failed: ") + describeError(error));
    }
    if (camera)
        co_return true;
    bool permanently = false;
    try {
        permanently = co_await deps_.permissions->isCameraPermanentlyDenied();
    } catch (...) {
        // Refused either way.
    }
    const QString key =
        permanently ? QStringLiteral("cameraPermissionPermanentlyDenied") : QStringLiteral("cameraPermissionRequired");
    fail(key);
    co_return false;
}

// --- Start ------------------------------------------------------------------

QStringList GroupCall::idsToInvite() const
{
    // Keeps the picked order and drops empty ids, repeats and the user's own id: with own id A,
    // the list B, empty, A, B, C gives B, C. The own id may not be loaded yet, which is why
    // continueStart tests for it again.
    QStringList ids;
    for (const QString& id : inviteeIds_.value_or(QStringList())) {
        if (id.isEmpty() || (myUserId_ && id == *myUserId_) || ids.contains(id))
            continue;
        ids.append(id);
    }
    return ids;
}

bool GroupCall::inParticipants(const QString& userId) const
{
    for (const UserSummary& user : participants_) {
        if (user->id == userId)
            return true;
    }
    return false;
}

QCoro::Task<void> GroupCall::start(bool permissionsGranted)
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    // Returns without touching the status or the error.
    if (conversationId_.isEmpty())
        co_return;
    apiError_.reset();
    const QStringList ids = idsToInvite();
    // Clears what an earlier attempt left behind, so that old statuses and rejections don't mix
    // with the new call.
    leftUsers_.clear();
    knownUsers_.clear();
    statuses_.clear();
    statusOrder_.clear();
    settledUsers_.clear();
    hiddenRejected_.clear();
    const QStringList picked = inviteeIds_.value_or(QStringList());
    for (const UserSummary& user : initialParticipants_) {
        // Only picked people are remembered; joinRunning takes their full records from here if it
        // has to invite them into a running call.
        if (picked.contains(user->id))
            knownUsers_.insert(user->id, user);
    }
    errorKey_.reset();
    if (!permissionsGranted) {
        const bool granted = co_await checkPermissions();
        // After a refusal, checkPermissions has already set the failed status and its key.
        if (!granted || disposed_)
            co_return;
    }
    // The failure is handled after the try block because afterStartFailure has to be awaited. It
    // also covers errors thrown once the create was answered, as continueStart runs inside
    // createAndConnect.
    std::exception_ptr failure;
    try {
        co_await createAndConnect(ids);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_await afterStartFailure(failure, ids);
}

QCoro::Task<void> GroupCall::createAndConnect(QStringList ids)
{
    // With nobody to ring, the request gets no list at all rather than an empty one.
    std::optional<QStringList> invitees;
    if (!ids.isEmpty())
        invitees = ids;
    // Shared, because the lambda is moved into the retry helper while the count is still needed
    // here after it fails.
    const std::shared_ptr<int> attempts = std::make_shared<int>(0);
    std::function<QCoro::Task<CallJoinResponse>()> create = [calls = deps_.calls, conversation = conversationId_,
                                                             type = callType_, invitees, attempts] {
        ++*attempts;
        return calls->createCall(conversation, type, invitees);
    };
    const QString label = QStringLiteral("createCall");
    std::optional<CallJoinResponse> answer;
    try {
        answer = co_await retryGroupCallRequest(std::move(create), label);
    } catch (...) {
        // More than one attempt means that an earlier create may have reached the server with its
        // answer lost. joinRunning uses this to recognise the user's own call behind a 409.
        createRetried_ = *attempts > 1;
        throw;
    }
    co_await continueStart(std::move(*answer), ids);
}

// Start steps 6 to 13 over the create's answer.
QCoro::Task<void> GroupCall::continueStart(CallJoinResponse created, QStringList ids)
{
    // Disposal during the request leaves the server with a call that this object has not recorded,
    // so the id is taken from the answer. No listener or room is bound yet, and the leave is all
    // there is to undo.
    if (disposed_) {
        startDetached(leaveQuietly(deps_.calls, created.call.id), kTag, QStringLiteral("leave"));
        co_return;
    }
    callId_ = created.call.id;
    applyCallRecord(created.call);
    // Runs after applyCallRecord, so a status taken from the server's record wins. If B already
    // has a status and C has none, only C is marked INVITED.
    for (const QString& id : ids) {
        if ((myUserId_ && id == *myUserId_) || statuses_.contains(id) || inParticipants(id))
            continue;
        setUserStatus(id, QStringLiteral("INVITED"));
    }
    notifyIfActive();
    // Bound before the room connects, so that call events arriving during the connect are handled.
    bindSocketListeners();
    const bool connected = co_await connectSfu(created.connection);
    if (disposed_)
        co_return;
    if (!connected) {
        // The cleanup is awaited, so disposal is checked once more before the failure is shown.
        co_await mediaFailureCleanup();
        if (!disposed_)
            fail(QStringLiteral("callConnectionFailed"));
        co_return;
    }
    afterMediaConnected();
    // The call may have ended while the room was connecting; without this check the status would
    // go back to ongoing or ringing.
    if (isFinal(status_))
        co_return;
    // Ringing makes sense only while somebody is still to answer. One invited member, a single
    // participant and no connect or answer time give ringing with the no-answer timer. No invitees
    // and no pending invitations, or two participants, give ongoing at once.
    const bool straightToOngoing = connectedAt_.has_value() || created.call.answeredAt.has_value() ||
                                   created.call.connectedAt.has_value() || participants_.size() >= 2 ||
                                   (ids.isEmpty() && pendingInvites_.isEmpty());
    if (straightToOngoing) {
        setStatus(GroupCallStatus::ongoing);
        co_return;
    }
    setStatus(GroupCallStatus::ringing);
    startNoAnswerTimer();
}

// Used on the start path. joinAndConnect performs the same three steps itself and reports the
// connection only after setting ongoing, so a change here usually has to be made there too.
void GroupCall::afterMediaConnected()
{
    startCallService();
    networkWatcher_.start([this] { onNetworkChangeRejoin(); });
    if (deps_.callUi && callId_)
        startDetached(deps_.callUi->reportCallConnected(*callId_), kTag, QStringLiteral("reportCallConnected"));
}

QCoro::Task<void> GroupCall::afterStartFailure(std::exception_ptr failure, QStringList ids)
{
    // Nobody is left to show an error to. For a live call the checks below run from the most
    // specific cause to the general callStartFailed.
    if (disposed_)
        co_return;
    apiError_ = toApiError(failure);
    std::exception_ptr keep;
    const HttpError* http = httpErrorOf(failure, keep);
    // Without an HTTP answer there is no status or body to read, as when the network fails.
    if (!http || !http->hasResponse()) {
        fail(QStringLiteral("callStartFailed"));
        co_return;
    }
    // Tested ahead of the status codes, so a full call does not go into the join path below.
    if (isCallFullError(*http)) {
        fail(QStringLiteral("callFull"));
        co_return;
    }
    const int status = http->statusCode().value_or(0);
    // Only a 409 that names the running call can be joined; one without a usable callId falls
    // through to callStartFailed.
    if (status == 409 && http->data().isObject()) {
        if (const std::optional<QString> running = textAt(http->data().toObject(), "callId")) {
            std::exception_ptr joinFailure;
            try {
                co_await joinRunning(*running, ids);
            } catch (...) {
                joinFailure = std::current_exception();
            }
            // join turns its own errors into a status, so what arrives here comes from the other
            // steps of joinRunning, such as reading the call or inviting the picked members.
            if (joinFailure && !disposed_) {
                apiError_ = toApiError(joinFailure);
                fail(QStringLiteral("callStartFailed"));
            }
            co_return;
        }
    }
    if (status == 404) {
        fail(QStringLiteral("callEnded"));
        co_return;
    }
    fail(QStringLiteral("callStartFailed"));
}

// A 409 of the create: the group already has a running call.
QCoro::Task<void> GroupCall::joinRunning(QString runningId, QStringList ids)
{
    const CallRecord running = co_await deps_.calls->getCall(runningId);
    if (disposed_)
        co_return;
    // A running call without a type counts as a conflict too, since joining it could mix audio
    // with video.
    if (!running.type || upper(running.type) != upper(callType_)) {
        fail(QStringLiteral("callTypeConflict"));
        co_return;
    }
    std::optional<QString> me = myUserId_;
    if (!me && deps_.currentUserId)
        me = co_await deps_.currentUserId();
    if (disposed_)
        co_return;
    // The create whose answer was lost made this very call: it goes on as
    // this call, ringing the picked members, with a join for its room.
    if (createRetried_ && me && running.initiatorId == me && running.conversationId == conversationId_) {
        // Skips join and its liveness check: this user is the initiator, and the call goes through
        // continueStart as if the create had answered, so it can still ring.
        std::function<QCoro::Task<CallJoinResponse>()> request = [calls = deps_.calls, runningId] {
            return calls->joinCall(runningId);
        };
        const QString label = QStringLiteral("joinCall");
        CallJoinResponse joined = co_await retryGroupCallRequest(std::move(request), label);
        co_await continueStart(std::move(joined), ids);
        co_return;
    }
    // The running call is accepted without an invitation, and start has already dealt with the
    // permissions, so they are not asked for twice.
    co_await join(runningId, true, true);
    // The picked members are invited only once the join has really succeeded; after a failed join
    // there is no call to bring them into.
    if (disposed_ || status_ != GroupCallStatus::ongoing || !inviteeIds_ || ids.isEmpty())
        co_return;
    QList<UserSummary> users;
    // Looks first among the picked people, then among those from the call's record. An id found in
    // neither still gets invited, with a summary that holds just the id.
    for (const QString& id : ids) {
        if (knownUsers_.contains(id)) {
            users.append(knownUsers_.value(id));
        } else if (recordUsers_.contains(id)) {
            users.append(recordUsers_.value(id));
        } else {
            UserSummary::Fields fields;
            fields.id = id;
            users.append(UserSummary(std::move(fields)));
        }
    }
    co_await inviteParticipants(users);
}

// --- Join -------------------------------------------------------------------

QCoro::Task<void> GroupCall::join(QString callId, bool acceptOngoing, bool permissionsGranted)
{
    const std::shared_ptr<GroupCall> self = shared_from_this();
    leftUsers_.clear();
    errorKey_.reset();
    apiError_.reset();
    // Set before the permission step, so that a leave during the prompt already has an id to send
    // to the server.
    callId_ = callId;
    if (!permissionsGranted) {
        const bool granted = co_await checkPermissions();
        // The user may have left while the prompt was open; joining then would bring back an ended
        // call.
        if (!granted || disposed_ || isFinal(status_))
            co_return;
    }
    std::exception_ptr failure;
    try {
        co_await joinAndConnect(callId, acceptOngoing);
    } catch (...) {
        failure = std::current_exception();
    }
    // Unlike a start, a failed join has no follow-up request, so the handler is a plain function
    // and nothing is awaited.
    if (failure)
        afterJoinFailure(failure);
}

QCoro::Task<void> GroupCall::joinAndConnect(QString callId, bool acceptOngoing)
{
    // Asked before joining, so that a stale invitation does not put the user into a call that is
    // over.
    const bool live = co_await isLive(callId, acceptOngoing);
    if (disposed_ || isFinal(status_))
        co_return;
    if (!live) {
        fail(QStringLiteral("callEnded"));
        co_return;
    }
    std::function<QCoro::Task<CallJoinResponse>()> request = [calls = deps_.calls, callId] {
        return calls->joinCall(callId);
    };
    const QString label = QStringLiteral("joinCall");
    const CallJoinResponse joined = co_await retryGroupCallRequest(std::move(request), label);
    if (disposed_) {
        // Joined on the server for a call nobody shows any more.
        startDetached(leaveQuietly(deps_.calls, callId), kTag, QStringLiteral("leave"));
        co_return;
    }
    // The type is compared only after the join, when the user already counts as a participant, so
    // the server is told to take them out before the conflict is shown. Unlike in joinRunning, a
    // missing type is accepted here.
    if (joined.call.type && upper(joined.call.type) != upper(callType_)) {
        try {
            co_await retryGroupCallLeave(deps_.calls, callId, std::nullopt);
        } catch (...) {
            // The call of the other type ends without this user either way.
        }
        fail(QStringLiteral("callTypeConflict"));
        co_return;
    }
    applyCallRecord(joined.call);
    // As on the start path, the listeners are in place before the room connects.
    bindSocketListeners();
    const bool connected = co_await connectSfu(joined.connection);
    if (disposed_)
        co_return;
    if (!connected) {
        co_await mediaFailureCleanup();
        fail(QStringLiteral("callConnectionFailed"));
        co_return;
    }
    startCallService();
    networkWatcher_.start([this] { onNetworkChangeRejoin(); });
    if (disposed_)
        co_return;
    setStatus(GroupCallStatus::ongoing);
    if (deps_.callUi)
        startDetached(deps_.callUi->reportCallConnected(callId), kTag, QStringLiteral("reportCallConnected"));
}

// Maps the failure as afterStartFailure does but without the 409 branch: 404 gives callEnded,
// while a 409 or a 500 gives callStartFailed unless isCallFullError recognises it.
void GroupCall::afterJoinFailure(std::exception_ptr failure)
{
    if (disposed_)
        return;
    apiError_ = toApiError(failure);
    std::exception_ptr keep;
    const HttpError* http = httpErrorOf(failure, keep);
    if (http && http->hasResponse()) {
        if (isCallFullError(*http))
            fail(QStringLiteral("callFull"));
        else if (http->statusCode() == 404)
            fail(QStringLiteral("callEnded"));
        else
            fail(QStringLiteral("callStartFailed"));
        return;
    }
    fail(QStringLiteral("callStartFailed"));
}

QCoro::Task<bool> GroupCall::isLive(QString callId, bool acceptOngoing)
{
    std::function<QCoro::Task<CallRecord>()> request = [calls = deps_.calls, callId] { return calls->getCall(callId); };
    const QString label = QStringLiteral("getCall");
    const CallRecord call = co_await retryGroupCallRequest(std::move(request), label);
    const QString status = upper(call.status);
    const bool sfu = upper(call.mode) == QLatin1String("SFU");
    // With acceptOngoing no invitation is needed, but the call must be both ONGOING and in SFU
    // mode. A ringing call still goes through the invitation check below.
    if (acceptOngoing && status == QLatin1String("ONGOING") && sfu)
        co_return true;
    std::optional<QString> me = myUserId_;
    // The id may not have loaded yet, so it is read again. Without one no invitation can be
    // matched, and the call counts as not live.
    if ((!me || me->isEmpty()) && deps_.currentUserId)
        me = co_await deps_.currentUserId();
    if (!me || me->isEmpty())
        co_return false;
    const CallParticipant* invitation = nullptr;
    for (const CallParticipant& participant : call.participants) {
        if (participant.userId == *me && upper(participant.status) == QLatin1String("INVITED")) {
            invitation = &participant;
            break;
        }
    }
    if (!invitation)
        co_return false;
    // An invitation without its own time is dated by the creation of the call.
    const std::optional<QDateTime> at = invitation->invitedAt ? invitation->invitedAt : call.createdAt;
    // Has three states: fresh, expired, or unset when no valid time is known.
    std::optional<bool> fresh;
    if (at && at->isValid()) {
        const qint64 nowMs = std::chrono::duration_cast<std::chrono::milliseconds>(wallNow()).count();
        // The comparison is strict, so an invitation exactly kInviteLifetime old has expired.
        fresh = nowMs - at->toMSecsSinceEpoch() <
                std::chrono::duration_cast<std::chrono::milliseconds>(kInviteLifetime).count();
    }
    // An unknown age is read differently by status: a ringing call still counts as live, while an
    // ongoing one needs a proven fresh invitation.
    if (status == QLatin1String("RINGING"))
        co_return !fresh || *fresh;
    if (status == QLatin1String("ONGOING") && sfu)
        co_return fresh.value_or(false);
    co_return false;
}

// --- The room ---------------------------------------------------------------

QCoro::Task<bool> GroupCall::connectSfu(QJsonValue connection)
{
    // Expects an object "livekit" holding url, token and roomName; the room name may also stand
    // one level higher. If anything is missing the result is false before the room service is
    // touched, and the caller handles it like a failed connect.
    if (!connection.isObject())
        co_return false;
    const QJsonObject access = connection.toObject();
    const QJsonValue livekit = access.value(QStringLiteral("livekit"));
    if (!livekit.isObject())
        co_return false;
    const QJsonObject room = livekit.toObject();
    const std::optional<QString> url = textAt(room, "url");
    const std::optional<QString> token = textAt(room, "token");
    std::optional<QString> roomName = textAt(room, "roomName");
    if (!roomName)
        roomName = textAt(access, "roomName");
    if (!url || !token || !roomName)
        co_return false;
    remoteMediaSeen_ = false;

    // The room service holds these callbacks, so they capture a weak pointer: a strong one would
    // keep the call alive for as long as they stay registered.
    const std::weak_ptr<GroupCall> weak = weak_from_this();
    SfuRoomCallbacks callbacks;
    callbacks.onConnectionChanged = [weak](bool connected) {
        if (const std::shared_ptr<GroupCall> call = weak.lock())
            call->onConnectionChanged(connected);
    };
    callbacks.onRemoteMediaAvailable = [weak] {
        if (const std::shared_ptr<GroupCall> call = weak.lock())
            call->onRemoteMediaAvailable();
    };
    callbacks.onParticipantQuality = [weak](const QString& identity, ParticipantNetworkQuality quality) {
        const std::shared_ptr<GroupCall> call = weak.lock();
        if (!call || call->disposed_)
            return;
        // A repeated quality value is dropped here, which spares the views a needless update.
        const auto known = call->networkQuality_.constFind(identity);
        if (known != call->networkQuality_.constEnd() && *known == quality)
            return;
        call->networkQuality_.insert(identity, quality);
        call->notifyIfActive();
    };
    callbacks.onParticipantMuted = [weak](const QString& identity, bool muted) {
        const std::shared_ptr<GroupCall> call = weak.lock();
        if (!call || call->disposed_)
            return;
        // Worked out before the set changes; afterwards the old state could no longer be told from
        // the new one.
        const bool changed =
            muted ? !call->mutedIdentities_.contains(identity) : call->mutedIdentities_.contains(identity);
        if (muted)
            call->mutedIdentities_.insert(identity);
        else
            call->mutedIdentities_.remove(identity);
        if (changed)
            call->notifyIfActive();
    };
    callbacks.onActiveSpeakers = [weak](const QStringList& identities) {
        const std::shared_ptr<GroupCall> call = weak.lock();
        if (!call || call->disposed_)
            return;
        call->activeSpeakers_ = identities;
        call->notifyIfActive();
    };
    callbacks.onRoomChanged = [weak] {
        if (const std::shared_ptr<GroupCall> call = weak.lock())
            call->notifyIfActive();
    };
    // Registered before connect, so events raised while connecting reach the call. Passing this
    // marks the owner, which clearCallbacks(this) relies on later.
    deps_.sfu->setCallbacks(this, std::move(callbacks));

    try {
        const quint64 generation = co_await deps_.sfu->connect(*url, *token, *roomName);
        // dispose ran before this generation was known and could not name the room, so the late
        // connection is closed here.
        if (disposed_) {
            co_await disconnectRoom(deps_.sfu, generation);
            co_return false;
        }
        // Stored before the devices are switched on: if the microphone or camera throws,
        // mediaFailureCleanup can still disconnect this very room.
        roomGeneration_ = generation;
        // Applies the mute, camera and speaker choices as they stand now. A microphone or camera
        // error fails the whole connect, while a speaker error is ignored.
        co_await deps_.sfu->setMicrophoneEnabled(!muted_);
        if (isVideo() && cameraOn_)
            co_await deps_.sfu->setCameraEnabled(true, frontCamera_);
        try {
            co_await deps_.sfu->setSpeakerOn(speakerOn_);
        } catch (...) {
            // Where the audio route has no native side the speaker stays as it is.
        }
        connectionQuality_ = GroupConnectionQuality::excellent;
        co_return true;
    } catch (...) {
        // The room service logged its own failure.
    }
    if (!disposed_)
        connectionQuality_ = GroupConnectionQuality::disconnected;
    co_return false;
}

QCoro::Task<void> GroupCall::mediaFailureCleanup()
{
    // Closes the room and then takes the user off the server's call, each in its own try block so
    // that a failed disconnect does not prevent the leave. The status is left to the caller, which
    // sets the error after this returns.
    const std::shared_ptr<GroupCall> self = shared_from_this();
    try {
        co_await deps_.sfu->disconnect(ownRoom().value_or(0));
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Media cleanup failed: ") + describeError(error));
    }
    if (!callId_ || callId_->isEmpty())
        co_return;
    try {
        co_await retryGroupCallLeave(deps_.calls, *callId_, std::nullopt);
    } catch (const std::exception& error) {
        logLine(QStringLiteral("Leave after media failure failed: ") + describeError(error));
    }
}

// --- Leave, the server's end, disposal --------------------------------------

void GroupCall::leave()
{
    // A second tap, or a leave after the call has ended or failed, does nothing, so the server
    // gets one series of leave requests.
    if (disposed_ || leaving_ || isFinal(status_))
        return;
    leaving_ = true;
    // Stays empty for a call that was not connected, so no duration is reported for one that only
    // rang.
    std::optional<qint64> duration;
    if (connectedAt_)
        duration = durationSec_;
    freezeDuration();
    if (callId_ && deps_.callUi)
        startDetached(deps_.callUi->endCall(*callId_), kTag, QStringLiteral("endCall"));
    if (deps_.callService)
        startDetached(deps_.callService->stopService(), kTag, QStringLiteral("stopService"));
    if (callId_ && !callId_->isEmpty()) {
        // The leave and the disconnect run detached and hold their own shared pointers. The page
        // can close at once while the retries go on behind it.
        startDetached(leaveGroupCallWithRetries(deps_.calls, deps_.clock, *callId_, duration), kTag,
                      QStringLiteral("leave"));
    }
    if (deps_.sfu)
        startDetached(disconnectRoom(deps_.sfu, ownRoom().value_or(0)), kTag, QStringLiteral("disconnect"));
    setStatus(GroupCallStatus::ended);
}

QCoro::Task<void> GroupCall::endFromServer(std::optional<qint64> durationSec)
{
    // The server has already ended the call, so no leave is sent, unlike in leave().
    const std::shared_ptr<GroupCall> self = shared_from_this();
    if (disposed_)
        co_return;
    // The server's duration is applied before the status changes, so listeners told of the end see
    // the final number.
    if (durationSec)
        setFinalDuration(*durationSec);
    leftUsers_.clear();
    if (callId_ && deps_.callUi)
        startDetached(deps_.callUi->endCall(*callId_), kTag, QStringLiteral("endCall"));
    if (deps_.callService)
        startDetached(deps_.callService->stopService(), kTag, QStringLiteral("stopService"));
    // Set before the disconnect is awaited, so the views need not wait for the media to close.
    setStatus(GroupCallStatus::ended);
    co_await disconnectRoom(deps_.sfu, ownRoom().value_or(0));
}

// Frees local resources and the room but sends no leave. Whoever disposes a running call has to
// call leave() first if the server should know.
void GroupCall::dispose()
{
    if (disposed_)
        return;
    // Set before the teardown, so coroutines that resume during it stop at their next check and
    // setStatus ignores them.
    disposed_ = true;
    // Only this call's callbacks and this call's room: a newer call may own
    // both by now.
    if (deps_.sfu)
        deps_.sfu->clearCallbacks(this);
    if (deps_.callUi)
        deps_.callUi->clearOnMute(muteRegistration_);
    interruptionWatcher_.detach();
    durationTicker_.reset();
    noAnswerTimer_.reset();
    expiryTimer_.reset();
    rejectedTimers_.clear();
    markConnectedTimer_.reset();
    if (markConnectedWait_) {
        // The member is emptied before the copy completes, so code resumed by the completion does
        // not find the old wait. Without completing it, a coroutine waiting there would stay
        // suspended.
        Completer<void> wait = *markConnectedWait_;
        markConnectedWait_.reset();
        wait.complete();
    }
    QObject::disconnect(socketStateSubscription_);
    socketStateSubscription_ = {};
    networkWatcher_.stop();
    for (const QMetaObject::Connection& connection : socketListeners_)
        QObject::disconnect(connection);
    socketListeners_.clear();
    // Detached, because dispose can't wait; the coroutine holds the room service itself and does
    // not need this object.
    if (deps_.sfu)
        startDetached(disconnectRoom(deps_.sfu, ownRoom().value_or(0)), kTag, QStringLiteral("disconnect"));
    ViewModelBase::dispose();
}

}  // namespace quillo
