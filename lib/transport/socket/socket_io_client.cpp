/*
 * Keeps one Socket.IO namespace connected over an Engine.IO client that is created anew for every
 * attempt. Opening builds the engine, its opened signal sends CONNECT, and the server's answer
 * marks the client connected; from then on events and acknowledgements flow both ways. Two layers
 * of state run side by side: managerState_ follows the engine, while active_ and connected_ follow
 * the namespace. Failures and lost connections lead to reconnect(), whose timer runs openManager()
 * again. State is updated before signals are emitted, because a slot may call open() or close()
 * from inside one.
 */
#include "lib/transport/socket/socket_io_client.h"

#include "lib/base/logger.h"

#include <QJsonArray>

namespace quillo {
namespace {

const QString kVersionMismatch = QStringLiteral(
    "It seems you are trying to reach a Socket.IO server in v2.x with a v3.x client, but they are not compatible");

// A throwing callback must not unwind through the network stack's signal
// emission, which would skip the rest of the packet's handling.
template <typename Fn> void guarded(const QString& what, Fn&& fn)
{
    try {
        fn();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[SocketIoClient] %1 failed: %2").arg(what, describeError(error)));
    } catch (...) {
        debugLog(QStringLiteral("[SocketIoClient] %1 failed: unknown error").arg(what));
    }
}

}  // namespace

// The back-off reads from options_, not from the moved-out parameter, so options_ has to stay
// declared before backoff_ in the class. A URL path of "/chat" becomes the namespace "/chat".
SocketIoClient::SocketIoClient(const QUrl& url, SocketIoOptions options, QObject* parent)
    : QObject(parent), url_(url), nsp_(url.path().isEmpty() ? QStringLiteral("/") : url.path()),
      options_(std::move(options)),
      backoff_(options_.reconnectionDelay, options_.reconnectionDelayMax, options_.randomizationFactor, options_.random)
{
    if (!options_.clock)
        options_.clock = SystemClock::shared();
}

SocketIoClient::~SocketIoClient()
{
    // The engine is disconnected before it is closed, so that closing it cannot call slots of an
    // object that is being destroyed.
    skipReconnect_ = true;
    reconnectTimer_.reset();
    openTimer_.reset();
    if (engine_) {
        engine_->disconnect(this);
        engine_->close();
    }
}

QString SocketIoClient::transportName() const
{
    return engine_ ? engine_->transportName() : QString();
}

void SocketIoClient::on(const QString& event, EventHandler handler)
{
    // Handlers for the same event add up and run in the order they were registered; off() drops
    // them all together.
    handlers_[event].append(std::move(handler));
}

void SocketIoClient::off(const QString& event)
{
    handlers_.remove(event);
}

// ---- connection manager -----------------------------------------------------

void SocketIoClient::open()
{
    if (connected_ || active_)
        return;
    active_ = true;
    // While a retry is waiting or under way, reconnecting_ is set and the running cycle is left to
    // open the engine; onEngineOpened() then sends CONNECT because active_ is now true.
    if (!reconnecting_)
        openManager();
    if (managerState_ == ManagerState::Open)
        sendConnect();
}

void SocketIoClient::openManager()
{
    if (managerState_ != ManagerState::Closed)
        return;
    // closeManager() leaves this flag set, so a new opening has to clear it or a later loss of the
    // connection would not be retried.
    skipReconnect_ = false;
    managerState_ = ManagerState::Opening;
    EngineIoOptions engineOptions;
    engineOptions.path = options_.path;
    engineOptions.transports = options_.transports;
    engineOptions.extraHeaders = options_.extraHeaders;
    engineOptions.sslConfiguration = options_.sslConfiguration;
    engineOptions.clock = options_.clock;
    engine_ = new EngineIoClient(url_, std::move(engineOptions), this);
    connect(engine_, &EngineIoClient::opened, this, &SocketIoClient::onEngineOpened);
    connect(engine_, &EngineIoClient::errorOccurred, this, &SocketIoClient::onEngineError);
    connect(engine_, &EngineIoClient::closed, this, &SocketIoClient::onEngineClosed);
    connect(engine_, &EngineIoClient::messageReceived, this, &SocketIoClient::onEngineMessage);
    if (options_.timeout.count() > 0) {
        QPointer<SocketIoClient> self(this);
        openTimer_ = options_.clock->start(options_.timeout, [self] {
            // Only an attempt that is still opening may time out. The engine is dropped first, so
            // it cannot report a second result for the same attempt.
            if (!self || self->managerState_ != ManagerState::Opening)
                return;
            self->dropEngine();
            self->onOpenFailed(QStringLiteral("timeout"));
        });
    }
    // Opening comes last, with the signals connected and the timeout armed, so that even an
    // immediate result finds everything in place.
    engine_->open();
}

// Disconnecting first keeps close() from re-entering this client. The deletion is deferred because
// this often runs inside a slot called by the engine's own signal, where deleting it at once would
// destroy the sender mid-emission.
void SocketIoClient::dropEngine()
{
    if (!engine_)
        return;
    engine_->disconnect(this);
    engine_->close();
    engine_->deleteLater();
    engine_ = nullptr;
}

// Stops both timers, forgets a half-received binary packet and drops the engine without emitting
// anything. It leaves active_ and connected_ alone, so callers update those themselves and emit
// their signal afterwards.
void SocketIoClient::closeManager()
{
    skipReconnect_ = true;
    reconnecting_ = false;
    reconnectTimer_.reset();
    openTimer_.reset();
    pendingBinary_.reset();
    pendingBuffers_.clear();
    dropEngine();
    managerState_ = ManagerState::Closed;
}

void SocketIoClient::onEngineOpened()
{
    openTimer_.reset();
    managerState_ = ManagerState::Open;
    const bool wasReconnecting = reconnecting_;
    // The count is read before the reset because reconnected() reports how many attempts it took.
    const int attempts = backoff_.attempts();
    if (wasReconnecting) {
        reconnecting_ = false;
        backoff_.reset();
    }
    QPointer<SocketIoClient> self(this);
    if (active_)
        sendConnect();
    if (self && wasReconnecting)
        Q_EMIT reconnected(attempts);
}

void SocketIoClient::onEngineError(const QString& error)
{
    // During opening, an error ends the attempt and goes to onOpenFailed(), which decides about a
    // retry. On an open connection it is only reported here; the retry waits for onEngineClosed().
    if (managerState_ == ManagerState::Opening) {
        openTimer_.reset();
        dropEngine();
        onOpenFailed(error);
        return;
    }
    // A broken open connection: the engine sends closed() next.
    QPointer<SocketIoClient> self(this);
    Q_EMIT managerError(error);
    if (self && active_ && !connected_)
        Q_EMIT connectError(QJsonValue(error));
}

void SocketIoClient::onOpenFailed(const QString& error)
{
    managerState_ = ManagerState::Closed;
    QPointer<SocketIoClient> self(this);
    Q_EMIT managerError(error);
    if (!self)
        return;
    if (active_ && !connected_)
        Q_EMIT connectError(QJsonValue(error));
    if (!self)
        return;
    // reconnecting_ is still set from the attempt that just failed, and reconnect() would return
    // at once if it stayed so. The back-off is not reset, so the next delay keeps growing. The
    // other branch starts the cycle after a failed first opening, when no attempt has been counted
    // yet.
    if (reconnecting_) {
        reconnecting_ = false;
        reconnect();
    } else if (options_.reconnection && backoff_.attempts() == 0 && active_) {
        reconnect();
    }
}

// Handles a lost connection, reported by the engine or by parseFailure(). Outstanding
// acknowledgement callbacks are discarded without being called, since their answers belonged to
// the lost session. The back-off restarts, so the first retry comes after about the minimum delay.
void SocketIoClient::onEngineClosed(const QString& reason)
{
    dropEngine();
    managerState_ = ManagerState::Closed;
    openTimer_.reset();
    pendingBinary_.reset();
    pendingBuffers_.clear();
    backoff_.reset();
    const bool wasConnected = connected_;
    connected_ = false;
    id_.clear();
    acks_.clear();
    QPointer<SocketIoClient> self(this);
    if (wasConnected)
        Q_EMIT disconnected(reason);
    // Tested after the signal, so a slot that calls close() on disconnected() also prevents the
    // reconnection.
    if (self && options_.reconnection && !skipReconnect_ && active_)
        reconnect();
}

void SocketIoClient::reconnect()
{
    if (reconnecting_ || skipReconnect_)
        return;
    // The first opening is not counted. With a limit of 2, the opening fails, retries 1 and 2
    // fail, and the next call finds attempts at 2 and emits reconnectFailed().
    if (backoff_.attempts() >= options_.reconnectionAttempts) {
        backoff_.reset();
        reconnecting_ = false;
        Q_EMIT reconnectFailed();
        return;
    }
    const auto delay = backoff_.next();
    // Stays set through the wait and the attempt itself, until onEngineOpened() or onOpenFailed()
    // clears it, so that two cycles cannot overlap.
    reconnecting_ = true;
    QPointer<SocketIoClient> self(this);
    reconnectTimer_ = options_.clock->start(delay, [self] {
        if (!self || self->skipReconnect_)
            return;
        // next() has already counted this attempt, so the first retry reports 1. A slot may call
        // close() here, hence the second check below.
        Q_EMIT self->reconnectAttempt(self->backoff_.attempts());
        if (!self || self->skipReconnect_)
            return;
        self->openManager();
    });
}

void SocketIoClient::close()
{
    const bool wasConnected = connected_;
    // The DISCONNECT packet has to be handed over before closeManager() drops the engine.
    if (connected_ && engine_) {
        SocketIoPacket packet;
        packet.type = SocketIoPacket::Type::Disconnect;
        packet.nsp = nsp_;
        engine_->sendText(socketio::encodePacket(packet));
    }
    active_ = false;
    connected_ = false;
    id_.clear();
    acks_.clear();
    closeManager();
    if (wasConnected)
        Q_EMIT disconnected(QStringLiteral("io client disconnect"));
}

void SocketIoClient::sendConnect()
{
    SocketIoPacket packet;
    packet.type = SocketIoPacket::Type::Connect;
    packet.nsp = nsp_;
    if (!options_.auth.isEmpty())
        packet.data = options_.auth;
    if (engine_)
        engine_->sendText(socketio::encodePacket(packet));
}

// Ends a connection whose data can no longer be interpreted. The engine is disconnected first so
// its own closed signal cannot run onEngineClosed() a second time; calling that directly supplies
// the reason and allows a reconnection, as active_ stays set.
void SocketIoClient::parseFailure()
{
    if (engine_) {
        engine_->disconnect(this);
        engine_->close();
    }
    onEngineClosed(QStringLiteral("parse error"));
}

// ---- packets ---------------------------------------------------------------

void SocketIoClient::onEngineMessage(const EngineIoPacket& packet)
{
    // A binary packet arrives as a text header followed by its attachments in separate frames.
    // With 2 attachments announced, the header is parked, the first frame only adds a buffer, and
    // the second completes the packet. A binary frame without a parked header breaks the protocol.
    if (!packet.binary) {
        auto decoded = socketio::decodePacket(packet.data);
        // Text while a binary packet still waits for attachments is as
        // broken as text that does not decode.
        if (!decoded || pendingBinary_) {
            parseFailure();
            return;
        }
        if (decoded->isBinary()) {
            pendingBinary_ = std::move(*decoded);
            pendingBuffers_.clear();
            return;
        }
        onPacket(*decoded, {});
        return;
    }
    if (!pendingBinary_) {
        parseFailure();
        return;
    }
    pendingBuffers_.append(packet.data);
    if (pendingBuffers_.size() < pendingBinary_->attachments)
        return;
    // The packet and its buffers move into locals before dispatch, because a handler may close the
    // client, which clears these members.
    SocketIoPacket complete = std::move(*pendingBinary_);
    pendingBinary_.reset();
    QList<QByteArray> buffers = std::move(pendingBuffers_);
    pendingBuffers_.clear();
    onPacket(complete, buffers);
}

void SocketIoClient::onPacket(const SocketIoPacket& packet, const QList<QByteArray>& attachments)
{
    // This client serves a single namespace, so packets for another one are ignored.
    if (packet.nsp != nsp_)
        return;
    using Type = SocketIoPacket::Type;
    switch (packet.type) {
    case Type::Connect: {
        // A repeated CONNECT answer, or one that comes when no connection is wanted, changes
        // nothing.
        if (!active_ || connected_)
            return;
        const QJsonValue sid = packet.data.toObject().value(QStringLiteral("sid"));
        if (!sid.isString()) {
            Q_EMIT connectError(QJsonValue(kVersionMismatch));
            return;
        }
        // Set before the signal so that a slot on connected() can already call send() and read
        // id().
        connected_ = true;
        id_ = sid.toString();
        Q_EMIT connected();
        return;
    }
    case Type::ConnectError:
        if (!active_)
            return;
        // The server refused this namespace: no automatic retry, as with
        // every socket.io client; open() tries again.
        active_ = false;
        // With everything closed before the signal, a slot may call open() straight away and start
        // from a clean state.
        closeManager();
        Q_EMIT connectError(packet.data);
        return;
    case Type::Disconnect: {
        if (!active_)
            return;
        const bool wasConnected = connected_;
        active_ = false;
        connected_ = false;
        id_.clear();
        acks_.clear();
        closeManager();
        if (wasConnected)
            Q_EMIT disconnected(QStringLiteral("io server disconnect"));
        return;
    }
    case Type::Event:
    case Type::BinaryEvent:
    case Type::Ack:
    case Type::BinaryAck: {
        if (!connected_)
            return;
        auto args = socketio::reconstruct(packet.data.toArray(), attachments);
        // Reconstruction fails when a placeholder names an attachment that did not arrive, which
        // is treated like undecodable text.
        if (!args) {
            parseFailure();
            return;
        }
        if (packet.type == Type::Event || packet.type == Type::BinaryEvent)
            onEvent(packet, *args);
        else
            onAck(packet, *args);
        return;
    }
    }
}

void SocketIoClient::onEvent(const SocketIoPacket& packet, const SocketIoArgs& args)
{
    if (args.isEmpty())
        return;
    // The first argument is the event name and the handlers get the rest. A numeric name is looked
    // up by its text.
    const QString event = args.first().toString();
    const SocketIoArgs rest = args.mid(1);
    AckReply reply;
    if (packet.id) {
        QPointer<SocketIoClient> self(this);
        // Handlers may copy the reply, so the flag is shared: whichever copy is called first
        // sends, and the others do nothing.
        auto sent = std::make_shared<bool>(false);
        const qint64 id = *packet.id;
        reply = [self, sent, id](const SocketIoArgs& values) {
            if (*sent || !self || !self->connected_ || !self->engine_)
                return;
            *sent = true;
            self->writeEncoded(socketio::encodeAck(self->nsp_, id, values));
        };
    }
    // Iterating over a copy lets a handler call on() or off() safely; the change applies from the
    // next event.
    const QList<EventHandler> handlers = handlers_.value(event);
    QPointer<SocketIoClient> self(this);
    for (const EventHandler& handler : handlers) {
        guarded(QStringLiteral("handler for %1").arg(event), [&] { handler(rest, reply); });
        if (!self)
            return;
    }
}

void SocketIoClient::onAck(const SocketIoPacket& packet, const SocketIoArgs& args)
{
    if (!packet.id)
        return;
    // Taking the callback out before running it means a duplicate acknowledgement finds nothing.
    // An unknown id yields an empty callback and is ignored.
    AckCallback callback = acks_.take(*packet.id);
    if (callback)
        guarded(QStringLiteral("acknowledgement callback"), [&] { callback(args); });
}

bool SocketIoClient::send(const QString& event, const SocketIoArgs& args)
{
    if (!connected_ || !engine_)
        return false;
    writeEncoded(socketio::encodeEvent(nsp_, event, args, std::nullopt));
    return true;
}

bool SocketIoClient::sendWithAck(const QString& event, const SocketIoArgs& args, AckCallback callback)
{
    if (!connected_ || !engine_)
        return false;
    // The counter runs on across reconnections, so a late answer cannot match a newer request. The
    // callback is stored before the packet is written, so that it is in place for any answer.
    const qint64 id = nextAckId_++;
    acks_.insert(id, std::move(callback));
    writeEncoded(socketio::encodeEvent(nsp_, event, args, id));
    return true;
}

// Requires a live engine, which the callers check. Attachments must follow their header directly
// and in order, since the receiver matches them by position.
void SocketIoClient::writeEncoded(const socketio::Encoded& encoded)
{
    engine_->sendText(encoded.header);
    for (const QByteArray& attachment : encoded.attachments)
        engine_->sendBinary(attachment);
}

}  // namespace quillo
