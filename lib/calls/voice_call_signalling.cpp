// What passes between the two devices of a call once it exists on the
// server: the offer, the answer and the candidates over the socket, the
// caller's ICE restart, and the checks of the call when the socket is back.

#include "lib/base/completer.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/calls/call_record_rules.h"
#include "lib/calls/call_repository.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/voice_call.h"
#include "lib/transport/http/http_error.h"
#include "lib/transport/socket/socket_service.h"

#include <QJsonDocument>

namespace quillo {
namespace {

// Socket payloads enter through plain handlers that compare the call id, look at the payload's
// shape and at disposed_, then start a detached coroutine for the work that must wait. Those
// coroutines keep the session alive with a shared pointer, except where participantJoined lets go
// of it on purpose, and they look at the session's state again after a wait before they signal.
// Outgoing offers and answers need canSignal, so the peer has to be learned first, from a join, an
// offer's sender or the refreshed call record. The caller makes the offers, for the first
// connection as well as for an ICE restart, and the other side answers them. After a socket loss
// the server's record of the call decides whether the session ends, fails or carries on.
const QString kTag = QStringLiteral("VoiceCall");

// The id as the logs show it: "null" when absent.
QString idText(const QJsonValue& value)
{
    // Text is returned without quotes, so a payload id and the session's own id look the same in
    // one log line.
    if (value.isString())
        return value.toString();
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("null");
    // A numeric id is shown as plain digits where it is short: 12.0 becomes "12".
    if (value.isDouble())
        return QString::number(value.toDouble());
    // An object or array in place of an id is logged as compact JSON, which keeps the entry on one
    // line.
    return QString::fromUtf8(QJsonDocument::fromVariant(value.toVariant()).toJson(QJsonDocument::Compact));
}

// Only an absent id becomes "null"; a present but empty one stays empty, so the log tells the two
// apart.
QString idText(const std::optional<QString>& id)
{
    return id.value_or(QStringLiteral("null"));
}

QString kindOf(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object: return QStringLiteral("Map");
    case QJsonValue::Array: return QStringLiteral("List");
    case QJsonValue::String: return QStringLiteral("String");
    case QJsonValue::Double: return QStringLiteral("num");
    case QJsonValue::Bool: return QStringLiteral("bool");
    // Both JSON null and a missing key end up here, so an offer without "sdp" is logged as type
    // Null.
    default: return QStringLiteral("Null");
    }
}

// Rethrows the stored exception to find its type. The pointer must not be null, as rethrowing a
// null one is undefined behaviour. Anything but an HttpError gives nullopt, so a comparison such
// as == 404 is then simply false.
std::optional<int> httpStatusOf(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& http) {
        return http.statusCode();
    } catch (...) {
    }
    return std::nullopt;
}

// Copies just the two fields of a session description, so other keys in the map are not sent. A
// missing field goes out as an empty string, not as null.
QJsonObject sdpJson(const SdpMap& description)
{
    return QJsonObject{{QStringLiteral("type"), description.value(QStringLiteral("type")).toString()},
                       {QStringLiteral("sdp"), description.value(QStringLiteral("sdp")).toString()}};
}

}  // namespace

// --- Outbound ---------------------------------------------------------------

bool VoiceCall::canSignal() const
{
    // An empty id counts as unknown. Callers test this right before they dereference callId_ and
    // peerUserId_, because either may have been unknown when their wait began.
    return callId_ && !callId_->isEmpty() && peerUserId_ && !peerUserId_->isEmpty();
}

// Carries the first offer from participantJoined and the restart offer from restartIce alike;
// nothing in the payload tells them apart.
void VoiceCall::emitCallOffer(const QString& callId, const SdpMap& offer, const QString& targetUserId)
{
    deps_.socket->emitOrQueue(QStringLiteral("call:offer"), QJsonObject{{QStringLiteral("callId"), callId},
                                                                        {QStringLiteral("targetUserId"), targetUserId},
                                                                        {QStringLiteral("sdp"), sdpJson(offer)}});
}

void VoiceCall::emitCallAnswer(const QString& callId, const SdpMap& answer, const QString& targetUserId)
{
    deps_.socket->emitOrQueue(QStringLiteral("call:answer"), QJsonObject{{QStringLiteral("callId"), callId},
                                                                         {QStringLiteral("targetUserId"), targetUserId},
                                                                         {QStringLiteral("sdp"), sdpJson(answer)}});
}

void VoiceCall::emitIceCandidate(const QString& callId, const QVariantMap& candidate, const QString& targetUserId)
{
    // Index 0 is a valid media line, and toInt() on an absent value would also give 0. Absent
    // values are therefore sent as JSON null: index 0 stays 0, a missing index becomes null.
    const QVariant mid = candidate.value(QStringLiteral("sdpMid"));
    const QVariant line = candidate.value(QStringLiteral("sdpMLineIndex"));
    const QJsonObject body{
        {QStringLiteral("candidate"), candidate.value(QStringLiteral("candidate")).toString()},
        {QStringLiteral("sdpMid"), mid.isValid() && !mid.isNull() ? QJsonValue(mid.toString()) : QJsonValue()},
        {QStringLiteral("sdpMLineIndex"), line.isValid() && !line.isNull() ? QJsonValue(line.toInt()) : QJsonValue()}};
    deps_.socket->emitOrQueue(QStringLiteral("call:ice-candidate"),
                              QJsonObject{{QStringLiteral("callId"), callId},
                                          {QStringLiteral("targetUserId"), targetUserId},
                                          {QStringLiteral("candidate"), body}});
}

// The flag is used as the JSON key itself: "videoEnabled" with false adds "videoEnabled": false,
// and the other flag is left out of the payload.
void VoiceCall::emitCallMediaState(const QString& callId, const QString& flag, bool enabled,
                                   const QString& targetUserId)
{
    deps_.socket->emitOrQueue(QStringLiteral("call:media-state"),
                              QJsonObject{{QStringLiteral("callId"), callId},
                                          {QStringLiteral("targetUserId"), targetUserId},
                                          {flag, enabled}});
}

// --- Inbound ----------------------------------------------------------------

bool VoiceCall::takeAsPeer(const QString& userId)
{
    // The server relays only between the call's participants; one-to-one,
    // a second user is never this call's peer.
    if (peerUserId_ && !peerUserId_->isEmpty() && *peerUserId_ != userId)
        return false;
    // Reached when no peer is known or the same one comes again, so storing it is harmless in both
    // cases. With "u2" stored, "u2" passes and "u3" is refused. Callers rule out the user's own id
    // first, otherwise the session would take itself as its peer.
    peerUserId_ = userId;
    return true;
}

// Only the caller reacts, since the peer's join is its cue to create the offer; the callee waits
// for that offer in onCallOffer.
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
    // The weak pointer and the completer are both taken before the first suspension, while the
    // session surely exists. The local copy of the completer keeps it valid during the wait below,
    // even if the session is destroyed meanwhile.
    const std::weak_ptr<VoiceCall> weak = weak_from_this();
    std::shared_ptr<Completer<void>> ready = mediaReady_;
    {
        const std::shared_ptr<VoiceCall> self = shared_from_this();
        const std::optional<QString> me = co_await deps_.currentUserId();
        // The user's own id is dropped here, so a join of one's own account neither stops the
        // no-answer timer nor leads to an offer.
        if (disposed_ || userId.isEmpty() || userId == me)
            co_return;
        if (!takeAsPeer(userId)) {
            debugLog(QStringLiteral("[VoiceCall] onParticipantJoined: not the peer, SKIP"));
            co_return;
        }
        peerJoined_ = true;
        // The peer has joined, so the no-answer timeout must no longer end the call.
        noAnswerTimer_.reset();
        // A join of the peer's other device during the call: its connected
        // time is known, so a call put back to connecting would stay there.
        if (status_ != VoiceCallStatus::ongoing)
            setStatus(VoiceCallStatus::connecting);
    }
    // Not holding the session while the set-up runs: a session disposed
    // before its media was ready never completes the wait.
    if (!ready->isCompleted())
        co_await ready->future();
    // The session may have been destroyed, disposed or ended during the wait for the media. The
    // lock comes first, because disposed_ and status_ may be read only while the object is held.
    const std::shared_ptr<VoiceCall> self = weak.lock();
    if (!self || disposed_ || isTerminal(status_))
        co_return;
    std::exception_ptr failure;
    try {
        const SdpMap offer = co_await deps_.media->createOffer();
        // Creating the offer suspends too, so disposal and both ids are tested again before
        // anything is sent.
        if (!disposed_ && canSignal())
            emitCallOffer(*callId_, offer, *peerUserId_);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || disposed_)
        co_return;
    // The no-answer timer is gone and the microphone is captured: a call
    // left connecting here would hang until someone ends it. It fails as an
    // ICE failure does; the leave at the disposal ends it for the callee.
    debugLog(QStringLiteral("[VoiceCall] create offer failed: ") + describeError(failure));
    // The key is set before the status, so it is already in place when the call turns to failed.
    errorKey_ = QStringLiteral("callConnectionFailed");
    setStatus(VoiceCallStatus::failed);
    cleanup();
}

void VoiceCall::onCallOffer(const QJsonObject& payload)
{
    const QJsonValue from = payload.value(QStringLiteral("fromUserId"));
    debugLog(QStringLiteral("[VoiceCall] onCallOffer received: callId=") +
             idText(payload.value(QStringLiteral("callId"))) + QStringLiteral(", _callId=") + idText(callId_) +
             QStringLiteral(", from=") + idText(from));
    if (!callIdMatches(payload)) {
        debugLog(QStringLiteral("[VoiceCall] onCallOffer: sameCall=false, SKIP"));
        return;
    }
    const QJsonValue sdp = payload.value(QStringLiteral("sdp"));
    debugLog(QStringLiteral("[VoiceCall] onCallOffer: sdp type=") + kindOf(sdp));
    if (!sdp.isObject()) {
        debugLog(QStringLiteral("[VoiceCall] onCallOffer: sdp is not Map, SKIP"));
        return;
    }
    if (disposed_)
        return;
    std::optional<QString> sender;
    // An offer without a usable sender is still handled. It cannot set the peer, so its answer
    // goes out only if the peer is known from elsewhere.
    if (from.isString() && !from.toString().isEmpty())
        sender = from.toString();
    startDetached(callOffer(sender, sdp.toObject().toVariantMap()), kTag, QStringLiteral("offer"));
}

QCoro::Task<void> VoiceCall::callOffer(std::optional<QString> fromUserId, SdpMap offer)
{
    // Holds the session through the waits below, so the members read after them still exist;
    // disposal can still happen and is tested separately.
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    const std::optional<QString> me = co_await deps_.currentUserId();
    if (disposed_)
        co_return;
    // Only a sender other than the user is matched against the peer. An absent sender, or the
    // user's own id, leaves peerUserId_ as it is and the offer goes on.
    if (fromUserId && fromUserId != me && !takeAsPeer(*fromUserId)) {
        debugLog(QStringLiteral("[VoiceCall] onCallOffer: not the peer, SKIP"));
        co_return;
    }
    // An offer can arrive before the local media is set up, and no answer can be created then. It
    // is handed to the media service to wait; the sender has already been recorded as the peer, so
    // the later answer has a target.
    if (!deps_.media->isReady()) {
        debugLog(QStringLiteral("[VoiceCall] WebRTC not ready, buffering offer"));
        deps_.media->bufferOffer(std::move(offer));
        co_return;
    }
    std::exception_ptr failure;
    try {
        debugLog(QStringLiteral("[VoiceCall] Creating answer..."));
        const SdpMap answer = co_await deps_.media->createAnswer(std::move(offer));
        if (!disposed_ && canSignal()) {
            debugLog(QStringLiteral("[VoiceCall] Emitting answer to ") + *peerUserId_);
            emitCallAnswer(*callId_, answer, *peerUserId_);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A failed answer is only logged and the status stays as it is, unlike a failed first offer in
    // participantJoined, which fails the call.
    if (failure)
        debugLog(QStringLiteral("[VoiceCall] handle offer failed: ") + describeError(failure));
}

void VoiceCall::onCallAnswer(const QJsonObject& payload)
{
    const bool same = callIdMatches(payload);
    debugLog(QStringLiteral("[VoiceCall] onCallAnswer received, callId=") +
             idText(payload.value(QStringLiteral("callId"))) + QStringLiteral(", _callId=") + idText(callId_) +
             QStringLiteral(", sameCall=") + (same ? QStringLiteral("true") : QStringLiteral("false")));
    if (!same) {
        debugLog(QStringLiteral("[VoiceCall] onCallAnswer: sameCall=false, SKIP"));
        return;
    }
    const QJsonValue sdp = payload.value(QStringLiteral("sdp"));
    if (!sdp.isObject() || disposed_)
        return;
    // An answer proves that the peer took the call, even if no join event was seen. While still
    // ringing, the caller therefore does here what participantJoined does: it marks the peer as
    // joined and stops the no-answer timer. An answer to an ICE restart in an ongoing call skips
    // this block and only reaches the media layer.
    if (isCaller_ && status_ == VoiceCallStatus::ringing) {
        peerJoined_ = true;
        noAnswerTimer_.reset();
        // A join of the peer's other device during the call: its connected
        // time is known, so a call put back to connecting would stay there.
        if (status_ != VoiceCallStatus::ongoing)
            setStatus(VoiceCallStatus::connecting);
    }
    startDetached(callAnswer(sdp.toObject().toVariantMap()), kTag, QStringLiteral("answer"));
}

QCoro::Task<void> VoiceCall::callAnswer(SdpMap answer)
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    std::exception_ptr failure;
    try {
        debugLog(QStringLiteral("[VoiceCall] handleAnswer..."));
        co_await deps_.media->handleAnswer(std::move(answer));
        debugLog(QStringLiteral("[VoiceCall] handleAnswer DONE"));
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure here is logged and leaves the status unchanged.
    if (failure)
        debugLog(QStringLiteral("[VoiceCall] handle answer failed: ") + describeError(failure));
}

void VoiceCall::onCallIceCandidate(const QJsonObject& payload)
{
    debugLog(QStringLiteral("[VoiceCall] onCallIceCandidate received, callId=") +
             idText(payload.value(QStringLiteral("callId"))) + QStringLiteral(", _callId=") + idText(callId_));
    if (!callIdMatches(payload)) {
        debugLog(QStringLiteral("[VoiceCall] onCallIceCandidate: sameCall=false, SKIP"));
        return;
    }
    if (disposed_)
        return;
    const QJsonValue candidate = payload.value(QStringLiteral("candidate"));
    // Two payload shapes are accepted: an object holding the candidate with its sdpMid and
    // sdpMLineIndex, as emitIceCandidate sends it, or a bare string with those two fields beside
    // it at the top level. The string form is rebuilt into the same map, so the media service gets
    // one shape.
    if (candidate.isObject()) {
        deps_.media->addIceCandidate(candidate.toObject().toVariantMap());
    } else if (candidate.isString()) {
        deps_.media->addIceCandidate(
            QVariantMap{{QStringLiteral("candidate"), candidate.toString()},
                        {QStringLiteral("sdpMid"), payload.value(QStringLiteral("sdpMid")).toVariant()},
                        {QStringLiteral("sdpMLineIndex"), payload.value(QStringLiteral("sdpMLineIndex")).toVariant()}});
    }
}

// --- ICE restart ------------------------------------------------------------

QCoro::Task<void> VoiceCall::restartIce()
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    // Only the caller restarts ICE; if both sides made offers at the same time, the two would
    // collide.
    if (disposed_ || !isCaller_)
        co_return;
    // Every failure drops this restart: the next ICE event may try again.
    try {
        // The lambda holds its own pointer to the repository and starts a new request at each
        // call, so it can be run again without touching the session.
        std::function<QCoro::Task<QList<IceServerConfig>>()> fetch = [calls = deps_.calls] {
            return calls->getIceServers();
        };
        const QString name = QStringLiteral("getIceServers");
        const QList<IceServerConfig> servers = co_await retryOnceOnTimeout(std::move(fetch), name);
        // The call may have ended while the servers were fetched; a restart offer would then be of
        // no use.
        if (disposed_ || isTerminal(status_))
            co_return;
        const SdpMap offer = co_await deps_.media->createIceRestartOffer(iceServerMaps(servers));
        if (!disposed_ && canSignal())
            emitCallOffer(*callId_, offer, *peerUserId_);
    } catch (...) {
    }
}

// --- After a socket reconnect ----------------------------------------------

void VoiceCall::onSocketStateChanged(SocketConnectionState state)
{
    // Other socket states are ignored, because the check needs a server that can be reached again.
    if (state != SocketConnectionState::connected || disposed_)
        return;
    startDetached(checkCallAfterReconnect(), kTag, QStringLiteral("socket reconnect check"));
}

QCoro::Task<void> VoiceCall::checkCallAfterReconnect()
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    debugLog(QStringLiteral("[VoiceCall] Socket reconnected, checking call status..."));
    if (!callId_ || callId_->isEmpty())
        co_return;
    // The id is copied so that the result can be compared with callId_ after the request; an
    // answer about another call must not end this one.
    const QString id = *callId_;
    std::optional<CallRecord> call;
    std::exception_ptr failure;
    try {
        std::function<QCoro::Task<CallRecord>()> get = [calls = deps_.calls, id] { return calls->getCall(id); };
        const QString name = QStringLiteral("getCall");
        call = co_await retryOnceOnTimeout(std::move(get), name);
    } catch (...) {
        failure = std::current_exception();
    }
    if (disposed_ || callId_ != id)
        co_return;
    if (failure) {
        debugLog(QStringLiteral("[VoiceCall] Failed to check call status: ") + describeError(failure));
        // A 404 means that the server no longer knows the call, so the session ends without a
        // record. Other failures, such as a timeout, say nothing about the call and leave it
        // running.
        if (httpStatusOf(failure) == 404)
            endFromServer();
        co_return;
    }
    // Trimming and upper case make " ended " match ENDED. A missing status becomes empty text,
    // matches nothing below and leaves the call as it is.
    const QString status = call->status.value_or(QString()).trimmed().toUpper();
    if (status == QStringLiteral("ENDED") || status == QStringLiteral("MISSED") ||
        status == QStringLiteral("REJECTED")) {
        debugLog(QStringLiteral("[VoiceCall] Call already ended on server: ") + status);
        endFromServer(*call);
    } else if (status == QStringLiteral("FAILED")) {
        debugLog(QStringLiteral("[VoiceCall] Call already ended on server: ") + status);
        // A call that failed on the server takes the failure path, not the normal end, so the two
        // outcomes stay distinct.
        failConnection();
    }
}

// Reads the call record as checkCallAfterReconnect does, but also fills in a peer that is still
// unknown. Without a peer canSignal stays false, and no offer or answer could be sent.
QCoro::Task<void> VoiceCall::refreshAfterReconnect()
{
    const std::shared_ptr<VoiceCall> self = shared_from_this();
    if (disposed_ || !callId_ || callId_->isEmpty())
        co_return;
    const QString id = *callId_;
    std::exception_ptr failure;
    try {
        const CallRecord call = co_await deps_.calls->getCall(id);
        if (disposed_ || callId_ != id)
            co_return;
        const QString status = call.status.value_or(QString()).trimmed().toUpper();
        // FAILED is tested before the general closed check, so it reaches failConnection whatever
        // isClosedCallStatus says of it.
        if (status == QStringLiteral("FAILED")) {
            failConnection();
            co_return;
        }
        if (isClosedCallStatus(status)) {
            endFromServer(call);
            co_return;
        }
        if (!peerUserId_ || peerUserId_->isEmpty()) {
            const std::optional<QString> me = co_await deps_.currentUserId();
            // Fetching the user id is a second wait, so disposal and the call id are tested once
            // more before the peer is written.
            if (disposed_ || callId_ != id)
                co_return;
            peerUserId_ = findPeerUserId(call.participants, me);
            // If the participants yield no peer, the initiator is used, unless that is the user.
            // For a callee "u2" in a call started by "u1" the peer becomes "u1"; for the caller it
            // stays unknown.
            if ((!peerUserId_ || peerUserId_->isEmpty()) && call.initiatorId && !call.initiatorId->isEmpty() &&
                call.initiatorId != me)
                peerUserId_ = call.initiatorId;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Any failure here, a 404 included, is only logged; ending the call on a 404 is left to
    // checkCallAfterReconnect.
    if (failure)
        debugLog(QStringLiteral("[VoiceCall] Call refresh after socket reconnect failed: ") + describeError(failure));
}

}  // namespace quillo
