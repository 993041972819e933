// The traffic side of SocketService: the inbound event streams, the sealed
// carrier "e" in both directions, emits with acknowledgements and the emit
// queue of call signalling.
#include "lib/transport/socket/socket_service.h"

#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/encryption_session_manager.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace quillo {
namespace {

using Stream = void (SocketService::*)(const QJsonObject&);

// What each arrival writes to the log before its payload is looked at.
enum class LogRule {
    None,
    Event,    // "[Socket.IO] Event <name>"
    Name,     // "[Socket.IO] <name>"
    CallIds,  // "[Socket.IO] <name>" and the payload's ids, never its SDP or ICE credentials
};

// The stream member points to a signal of SocketService, so one loop in registerEvents can serve
// all rows. Several events may share a signal: with addEventKey the receiver gets the event's name
// inside the payload, while rows without it, such as "conversation:removed" and
// "conversation:cleared", reach the receiver looking alike.
struct EventRoute {
    const char* event;
    Stream stream;
    LogRule log;
    bool addEventKey;
};

// In the order the handlers are registered.
const EventRoute kRoutes[] = {
    {"message:incoming", &SocketService::messageIncomingStream, LogRule::Event, false},
    {"message:new", &SocketService::messageNewStream, LogRule::Event, false},
    {"message:edited", &SocketService::messageEditedStream, LogRule::Event, false},
    {"typing", &SocketService::typingStream, LogRule::None, false},
    {"message:reaction", &SocketService::messageReactionStream, LogRule::None, false},
    {"message:deleted", &SocketService::messageDeletedStream, LogRule::Event, false},
    {"message:pinned", &SocketService::messagePinnedStream, LogRule::Event, false},
    {"call:incoming", &SocketService::callIncomingStream, LogRule::CallIds, false},
    {"call:participant-joined", &SocketService::callJoinedStream, LogRule::CallIds, false},
    {"call:participant-invited", &SocketService::callInvitedStream, LogRule::CallIds, false},
    {"call:participant-left", &SocketService::callLeftStream, LogRule::CallIds, false},
    {"call:participant-rejected", &SocketService::callRejectedStream, LogRule::CallIds, false},
    {"call:ended", &SocketService::callEndedStream, LogRule::CallIds, false},
    {"call:connected", &SocketService::callConnectedStream, LogRule::CallIds, false},
    {"call:offer", &SocketService::callOfferStream, LogRule::CallIds, false},
    {"call:answer", &SocketService::callAnswerStream, LogRule::CallIds, false},
    {"call:ice-candidate", &SocketService::callIceCandidateStream, LogRule::CallIds, false},
    {"call:media-state", &SocketService::callMediaStateStream, LogRule::CallIds, false},
    {"conversation:new", &SocketService::conversationNewStream, LogRule::Event, false},
    {"conversation:updated", &SocketService::conversationUpdatedStream, LogRule::Event, false},
    {"conversation:wallpaper", &SocketService::conversationWallpaperStream, LogRule::Name, false},
    {"tenant:chat-background", &SocketService::tenantChatBackgroundStream, LogRule::Name, false},
    {"conversation:removed", &SocketService::conversationRemovedStream, LogRule::Event, false},
    {"conversation:cleared", &SocketService::conversationRemovedStream, LogRule::Event, false},
    {"wallet:updated", &SocketService::walletUpdatedStream, LogRule::Name, false},
    {"red-packet:updated", &SocketService::redPacketUpdatedStream, LogRule::Name, false},
    {"transfer:updated", &SocketService::transferUpdatedStream, LogRule::Name, false},
    {"presence:update", &SocketService::presenceStream, LogRule::Name, false},
    {"group:join-request", &SocketService::groupJoinRequestStream, LogRule::Name, false},
    {"group:join-request-updated", &SocketService::groupJoinRequestUpdatedStream, LogRule::Name, false},
    {"meeting:updated", &SocketService::meetingUpdatedStream, LogRule::Name, false},
    {"meeting:ended", &SocketService::meetingEndedStream, LogRule::Name, false},
    {"meeting:muted-all", &SocketService::meetingMutedAllStream, LogRule::Name, false},
    {"meeting:queue", &SocketService::meetingQueueStream, LogRule::Name, false},
    {"meeting:me", &SocketService::meetingMeStream, LogRule::Name, false},
    {"friend:request", &SocketService::friendRequestStream, LogRule::Name, false},
    {"friend-request", &SocketService::friendRequestStream, LogRule::Name, false},
    {"friend:request:new", &SocketService::friendRequestStream, LogRule::Name, false},
    {"friend:added", &SocketService::friendEventStream, LogRule::Name, true},
    {"friend:remark", &SocketService::friendEventStream, LogRule::Name, true},
    {"friend:removed", &SocketService::friendEventStream, LogRule::Name, true},
    {"friend:request-canceled", &SocketService::friendEventStream, LogRule::Name, true},
    {"friend:request-declined", &SocketService::friendEventStream, LogRule::Name, true},
    {"message:read", &SocketService::readPinBlockStream, LogRule::Name, true},
    {"conversation:read", &SocketService::readPinBlockStream, LogRule::Name, true},
    {"conversation:pinned", &SocketService::readPinBlockStream, LogRule::Name, true},
    {"block:updated", &SocketService::readPinBlockStream, LogRule::Name, true},
};

// Call payloads carry SDP and ICE credentials: only the event's name and the
// payload's identifiers are written.
QString callLogLine(const QString& event, const QJsonValue& payload)
{
    // Keys count as ids by exact, case-sensitive spelling, and only at the top level of the
    // payload: {"callId":"c1","sdp":"..."} is logged as "callId=c1". A payload that is no object
    // converts to an empty one and leaves just the event's name.
    QStringList ids;
    const QJsonObject object = payload.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const bool isId = it.key() == QLatin1String("id") || it.key().endsWith(QLatin1String("Id"));
        if (!isId)
            continue;
        // Seventeen significant digits keep a long numeric id readable: 1234567890123 is written
        // in full, where the default of six digits would give 1.23457e+12. An id of another type,
        // such as null or a nested object, is left out.
        if (it.value().isString())
            ids << QStringLiteral("%1=%2").arg(it.key(), it.value().toString());
        else if (it.value().isDouble())
            ids << QStringLiteral("%1=%2").arg(it.key(), QString::number(it.value().toDouble(), 'g', 17));
    }
    if (ids.isEmpty())
        return QStringLiteral("[Socket.IO] %1").arg(event);
    return QStringLiteral("[Socket.IO] %1 %2").arg(event, ids.join(QLatin1Char(' ')));
}

// Called before the payload's type is checked, so an arrival that is then dropped for not being an
// object still leaves its line.
void writeLog(LogRule rule, const QString& event, const QJsonValue& payload)
{
    switch (rule) {
    case LogRule::None: return;
    case LogRule::Event: debugLog(QStringLiteral("[Socket.IO] Event %1").arg(event)); return;
    case LogRule::Name: debugLog(QStringLiteral("[Socket.IO] %1").arg(event)); return;
    case LogRule::CallIds: debugLog(callLogLine(event, payload)); return;
    }
}

// The bytes of a binary payload as the client may hand it over: bytes as
// they are, a list of integers as bytes; anything else has none.
QByteArray bytesOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    if (value.typeId() == QMetaType::QVariantList) {
        QByteArray bytes;
        for (const QVariant& item : value.toList()) {
            bool ok = false;
            const int byte = item.toInt(&ok);
            // One item outside 0 to 255 voids the whole list: [1, 2, 256] yields no bytes, not
            // two. Callers treat an empty result as a broken sealed payload.
            if (!ok || byte < 0 || byte > 255)
                return {};
            bytes.append(static_cast<char>(byte));
        }
        return bytes;
    }
    return {};
}

// A plaintext argument as JSON (maps keep text keys).
QJsonValue jsonOf(const QVariant& value)
{
    // An event or acknowledgement without arguments arrives here as an invalid variant. Undefined
    // keeps that apart from an explicit null, which fromVariant would also return for an invalid
    // variant.
    if (!value.isValid())
        return QJsonValue(QJsonValue::Undefined);
    return QJsonValue::fromVariant(value);
}

// Stops exceptions thrown by an acknowledgement callback here, so they don't unwind into the
// socket client that delivered the answer. The failure is logged with the text in what and goes no
// further.
void guardCallback(const QString& what, const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Socket.IO] %1 failed: %2\n%3").arg(what, describeError(error), currentStackTrace()));
    } catch (...) {
        debugLog(QStringLiteral("[Socket.IO] %1 failed: unknown error\n%2").arg(what, currentStackTrace()));
    }
}

}  // namespace

// ---- inbound -------------------------------------------------------------------

void SocketService::registerEvents(quint64 attempt)
{
    // With a session, "e" is the one name this method subscribes on the socket itself. The
    // registerEvent calls below then only fill listeners_, which onCarrierFrame reads after
    // opening a frame.
    if (session_) {
        socket_->on(QStringLiteral("e"), [this, attempt](const SocketIoArgs& args, const SocketIoClient::AckReply&) {
            // A carrier frame that asks for an acknowledgement is never answered.
            onCarrierFrame(attempt, args);
        });
    }
    for (const EventRoute& route : kRoutes) {
        const QString event = QString::fromLatin1(route.event);
        // The lambda outlives the loop, so it keeps a pointer into kRoutes, which has static
        // storage, and its own copy of the event name.
        const EventRoute* row = &route;
        registerEvent(attempt, event, [this, event, row](const QJsonValue& payload) {
            writeLog(row->log, event, payload);
            // All streams carry a QJsonObject, so a string, a list or a missing payload ends here,
            // after the log line.
            if (!payload.isObject())
                return;
            if (!row->addEventKey) {
                Q_EMIT(this->*(row->stream))(payload.toObject());
                return;
            }
            // The key goes into a copy and replaces any "event" entry the payload already had:
            // {"id":"7"} under "friend:added" is emitted as {"id":"7","event":"friend:added"}.
            QJsonObject copy = payload.toObject();
            copy.insert(QStringLiteral("event"), event);
            Q_EMIT(this->*(row->stream))(copy);
        });
    }
    // Kept out of the table because onException takes the raw value, object or not, and no log
    // rule applies before it. It still goes through registerEvent, so under a session it is
    // expected inside the carrier like the other events.
    registerEvent(attempt, QStringLiteral("exception"), [this](const QJsonValue& payload) { onException(payload); });
}

// Decides where a listener waits: on the socket under its own name, or in listeners_ for frames
// that onCarrierFrame has opened. The choice is made at registration, so session_ must be set
// before registerEvents runs.
void SocketService::registerEvent(quint64 attempt, const QString& event, Listener listener)
{
    // While sealed, nothing listens under the event's own name, so a
    // plaintext event of that name is ignored.
    if (session_) {
        // Listeners under one name add up and are later called in the order they were registered.
        listeners_[event].append(std::move(listener));
        return;
    }
    socket_->on(event, [this, attempt, event, listener](const SocketIoArgs& args, const SocketIoClient::AckReply&) {
        // The attempt number was captured at registration. An event still arriving from a
        // connection that has since been replaced no longer matches attemptId_ and is dropped.
        if (attempt != attemptId_)
            return;
        const QJsonValue payload = jsonOf(args.value(0));
        guardListener(event, [&] { listener(payload); });
    });
}

// Opens one sealed frame and hands its payload to the listeners of the event named inside. Any
// frame of the current attempt that can't be read ends in encryptionReconnect, rather than being
// skipped while the connection goes on.
void SocketService::onCarrierFrame(quint64 attempt, const SocketIoArgs& args)
{
    if (attempt != attemptId_)
        return;
    const QByteArray bytes = bytesOf(args.value(0));
    if (bytes.isEmpty() || !session_) {
        encryptionReconnect(attemptId_, socket_, std::nullopt);
        return;
    }
    QJsonArray frame;
    try {
        // Label and key go together: the inbound label built from the session's kid, and the
        // server-to-client key. onSealedAck opens answers with the same pair, while sealAndSend
        // uses the outbound label and the client-to-server key.
        const QJsonValue opened = codec_.openJsonNow(bytes, sessions_->protocol().socketInboundLabel(session_->kid),
                                                     session_->serverToClientKey);
        frame = opened.toArray();
        // ["typing", {...}] passes, ["typing"] alone does not, and elements after the second are
        // ignored. Throwing here sends a badly shaped frame down the same path as one that fails
        // to open.
        if (!opened.isArray() || frame.size() < 2 || !frame.at(0).isString()) {
            throw EncryptionError(QString::fromLatin1(enc_code::kBadEnvelope),
                                  QStringLiteral("Socket event payload is not [event, payload]"));
        }
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Socket.IO] Unable to decrypt event: %1").arg(describeError(error)));
        encryptionReconnect(attemptId_, socket_, std::nullopt);
        return;
    }
    const QString event = frame.at(0).toString();
    const QJsonValue payload = frame.at(1);
    // A copy of the list is walked, so a listener that leads to changes in listeners_ does not
    // disturb the loop. An event nobody registered gives an empty list and passes without effect.
    const QList<Listener> listeners = listeners_.value(event);
    for (const Listener& listener : listeners) {
        guardListener(event, [&] { listener(payload); });
        // A listener may itself set off a reconnect. Once attemptId_ has moved on, the remaining
        // listeners must not see a payload of the old connection.
        if (attempt != attemptId_)
            return;
    }
}

// ---- outbound ------------------------------------------------------------------

void SocketService::emitEvent(const QString& event, const QJsonValue& payload, AckCallback ack)
{
    // Without a connection the emit is dropped and ack is never called. Callers that need
    // something else check first: emitOrQueue stores the event and emitMessageSend throws.
    if (!isConnected())
        return;
    if (!session_) {
        const SocketIoArgs args{QVariant::fromValue(payload)};
        // Acknowledgement is requested only if there is a callback for it.
        if (!ack) {
            socket_->send(event, args);
            return;
        }
        // Only the first argument of the answer is passed on; an answer without arguments reaches
        // the callback as Undefined.
        socket_->sendWithAck(event, args, [ack](const SocketIoArgs& values) {
            guardCallback(QStringLiteral("Ack callback"), [&] { ack(jsonOf(values.value(0))); });
        });
        return;
    }
    sealAndSend(event, payload, ack);
}

// Sealing runs on this thread before emitEvent returns, so sealed emits leave
// in the order of the calls and a frame can never be sealed for one
// connection and sent on the next; the checks below keep that true should
// sealing ever move off the thread.
void SocketService::sealAndSend(const QString& event, const QJsonValue& payload, const AckCallback& ack)
{
    // The number is taken before sealing, so a failed or dropped emit uses it up and it is not
    // given out again by this counter.
    const qint64 seq = ++outboundSeq_;
    const quint64 generation = emitGeneration_;
    const quint64 attempt = attemptId_;
    const QPointer<SocketIoClient> socket = socket_;
    const EncryptionSessionPtr session = session_;
    try {
        // Outbound frames hold three elements, for example [5,"typing",{...}], while inbound ones
        // hold two, without a sequence number.
        const QByteArray plaintext = QJsonDocument(QJsonArray{seq, event, payload}).toJson(QJsonDocument::Compact);
        const QByteArray sealed = codec_.sealNow(plaintext, sessions_->protocol().socketOutboundLabel(session->kid),
                                                 session->clientToServerKey);
        // If any of these no longer matches what was captured above, the frame is dropped without
        // a log line and ack is not called.
        if (!socket || socket != socket_ || !socket->isConnected() || session != session_ ||
            generation != emitGeneration_)
            return;
        if (!ack) {
            socket->send(QStringLiteral("e"), {sealed});
            return;
        }
        // The answer can come after this service is gone. The lambda holds a plain this, so the
        // shared flag has to be read before anything else is touched.
        Alive alive = alive_;
        socket->sendWithAck(QStringLiteral("e"), {sealed},
                            [this, alive, ack, session, socket](const SocketIoArgs& values) {
                                if (*alive)
                                    onSealedAck(values, ack, session, socket);
                            });
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Socket.IO] Encrypted emit failed: %1").arg(describeError(error)));
        // Raising the generation makes any emit that captured the old value fail the comparison
        // above, so nothing sealed earlier follows the failed frame onto the wire.
        ++emitGeneration_;
        encryptionReconnect(attempt, socket, std::nullopt);
    }
}

// Opens the answer with the session that sealed the request, not with session_, which may have
// changed in the meantime. If the answer can't be read, ack is not called and the matter goes to
// encryptionReconnect.
void SocketService::onSealedAck(const SocketIoArgs& args, const AckCallback& ack, const EncryptionSessionPtr& session,
                                QPointer<SocketIoClient> socket)
{
    const QByteArray bytes = bytesOf(args.value(0));
    if (bytes.isEmpty()) {
        encryptionReconnect(attemptId_, socket, std::nullopt);
        return;
    }
    QJsonArray list;
    try {
        const QJsonValue opened = codec_.openJsonNow(bytes, sessions_->protocol().socketInboundLabel(session->kid),
                                                     session->serverToClientKey);
        // An answer is the list of acknowledgement arguments, not an [event, payload] pair, so an
        // empty list is valid here.
        if (!opened.isArray()) {
            throw EncryptionError(QString::fromLatin1(enc_code::kBadEnvelope),
                                  QStringLiteral("Socket ack payload is not a list"));
        }
        list = opened.toArray();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Socket.IO] Unable to decrypt ack: %1").arg(describeError(error)));
        encryptionReconnect(attemptId_, socket, std::nullopt);
        return;
    }
    // [{"code":"X"}] passes the object on; [] passes Undefined, the same value the plaintext path
    // gives for an answer without arguments.
    const QJsonValue value = list.isEmpty() ? QJsonValue(QJsonValue::Undefined) : list.at(0);
    // Runs outside the try block above, so an exception from the caller's own callback is logged
    // and not mistaken for a decryption failure that calls for a reconnect.
    guardCallback(QStringLiteral("Ack callback"), [&] { ack(value); });
}

// Sends at once when connected and otherwise keeps the event for flushQueue. There is no
// acknowledgement either way, so the caller does not learn whether the event left.
void SocketService::emitOrQueue(const QString& event, const QJsonValue& payload)
{
    if (isConnected()) {
        emitEvent(event, payload);
        return;
    }
    // A full queue drops the newcomer without a word.
    if (pendingEmits_.size() >= kQueueLimit)
        return;
    // The time of queueing is stored because flushQueue judges each entry by its age, not by its
    // place in the queue.
    pendingEmits_.append(PendingEmit{options_.clock->now(), event, payload});
}

void SocketService::flushQueue()
{
    // The entries are moved out before the first emit, so anything queued during the loop lands in
    // the fresh list and not in the one being walked. The clear() puts the moved-from member into
    // a known empty state.
    const QList<PendingEmit> entries = std::move(pendingEmits_);
    pendingEmits_.clear();
    const auto now = options_.clock->now();
    for (const PendingEmit& entry : entries) {
        // An entry exactly kQueueMaxAge old is still sent; an older one is discarded. Nothing is
        // put back, so entries are also lost if the connection drops during the loop, as emitEvent
        // then returns early.
        if (now - entry.queuedAt <= kQueueMaxAge)
            emitEvent(entry.event, entry.payload);
    }
}

// Unlike the other emits this one throws when there is no connection, so the caller can tell that
// the message was not handed over.
void SocketService::emitMessageSend(const QJsonObject& body)
{
    if (!isConnected()) {
        debugLog(QStringLiteral("[Socket.IO] WARNING: Cannot send message, Socket is NOT connected!"));
        throw SocketStateError(QStringLiteral("Socket is not connected"));
    }
    debugLog(QStringLiteral("[Socket.IO] Emitting message:send"));
    // The answer may arrive after the service has been destroyed. The guarded pointer is then
    // null, and only the log line is written.
    QPointer<SocketService> self(this);
    emitEvent(QStringLiteral("message:send"), body, [self](const QJsonValue& value) {
        debugLog(QStringLiteral("[Socket.IO] Ack received for message:send"));
        if (self)
            self->checkTeenModeLock(value);
    });
}

void SocketService::sendTyping(const QString& conversationId, bool isTyping)
{
    // A typing notice is dropped when offline and never queued, since it would be out of date by
    // the time of a reconnect.
    if (!isConnected())
        return;
    QPointer<SocketService> self(this);
    const QJsonObject body{{QStringLiteral("conversationId"), conversationId}, {QStringLiteral("isTyping"), isTyping}};
    emitEvent(QStringLiteral("typing"), body, [self](const QJsonValue& value) {
        if (self)
            self->checkTeenModeLock(value);
    });
}

// Looks in an acknowledgement for the code "TEEN_MODE_LOCKED" and emits the whole object if it is
// there. Undefined, null and objects with another code, or one that is no string, pass without
// effect.
void SocketService::checkTeenModeLock(const QJsonValue& value)
{
    if (!value.isObject())
        return;
    const QJsonObject lock = value.toObject();
    if (lock.value(QStringLiteral("code")).toString() != QLatin1String("TEEN_MODE_LOCKED"))
        return;
    Q_EMIT teenModeLockedStream(lock);
}

}  // namespace quillo
