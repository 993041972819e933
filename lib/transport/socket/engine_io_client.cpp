#include "lib/transport/socket/engine_io_client.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace quillo {

EngineIoClient::EngineIoClient(const QUrl& server, EngineIoOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options))
{
    if (!options_.clock)
        options_.clock = SystemClock::shared();
    endpoint_.setScheme(server.scheme() == QLatin1String("https") || server.scheme() == QLatin1String("wss")
                            ? QStringLiteral("https")
                            : QStringLiteral("http"));
    endpoint_.setHost(server.host());
    endpoint_.setPort(server.port());
    QString path = options_.path;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    endpoint_.setPath(path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    endpoint_.setQuery(query);
}

EngineIoClient::~EngineIoClient()
{
    dropTransport();
}

QString EngineIoClient::transportName() const
{
    return transport_ ? transport_->name() : QString();
}

void EngineIoClient::open()
{
    if (state_ != State::Idle)
        return;
    state_ = State::Opening;
    transportIndex_ = 0;
    openTransport();
}

void EngineIoClient::openTransport()
{
    dropTransport();
    if (transportIndex_ >= options_.transports.size()) {
        state_ = State::Closed;
        Q_EMIT errorOccurred(QStringLiteral("no transport could open"));
        return;
    }
    EngineIoTransportSettings settings{endpoint_, options_.extraHeaders, options_.sslConfiguration};
    const QString name = options_.transports.at(transportIndex_);
    if (name == QLatin1String("websocket"))
        transport_ = new WebSocketTransport(std::move(settings), this);
    else
        transport_ = new PollingTransport(std::move(settings), this);
    connect(transport_, &EngineIoTransport::packetReceived, this, &EngineIoClient::onPacket);
    connect(transport_, &EngineIoTransport::failed, this, &EngineIoClient::onTransportFailed);
    connect(transport_, &EngineIoTransport::closed, this, &EngineIoClient::onTransportClosed);
    transport_->open();
}

void EngineIoClient::dropTransport()
{
    if (!transport_)
        return;
    transport_->disconnect(this);
    transport_->deleteLater();
    transport_ = nullptr;
}

void EngineIoClient::onTransportFailed(const QString& error)
{
    if (state_ == State::Opening) {
        // The next transport gets its chance; the last one's error is the
        // engine's.
        ++transportIndex_;
        if (transportIndex_ < options_.transports.size()) {
            openTransport();
            return;
        }
        dropTransport();
        state_ = State::Closed;
        Q_EMIT errorOccurred(error);
        return;
    }
    if (state_ == State::Open)
        shutDown(QStringLiteral("transport error"), error);
}

void EngineIoClient::onTransportClosed()
{
    if (state_ == State::Opening) {
        onTransportFailed(QStringLiteral("transport closed before the handshake"));
        return;
    }
    if (state_ == State::Open)
        shutDown(QStringLiteral("transport close"));
}

void EngineIoClient::onPacket(const EngineIoPacket& packet)
{
    using Type = EngineIoPacket::Type;
    if (state_ == State::Opening) {
        if (packet.type == Type::Open && !packet.binary)
            onHandshake(packet.data);
        else
            onTransportFailed(QStringLiteral("unexpected packet before the handshake"));
        return;
    }
    if (state_ != State::Open)
        return;
    switch (packet.type) {
    case Type::Ping:
        send(EngineIoPacket::text(Type::Pong, packet.data));
        resetPingTimeout();
        break;
    case Type::Message: Q_EMIT messageReceived(packet); break;
    case Type::Close: shutDown(QStringLiteral("transport close")); break;
    default: break;
    }
}

void EngineIoClient::onHandshake(const QByteArray& data)
{
    const QJsonObject handshake = QJsonDocument::fromJson(data).object();
    const QString sid = handshake.value(QStringLiteral("sid")).toString();
    if (sid.isEmpty()) {
        onTransportFailed(QStringLiteral("invalid handshake"));
        return;
    }
    sid_ = sid;
    pingInterval_ = std::chrono::milliseconds(handshake.value(QStringLiteral("pingInterval")).toInteger(25000));
    pingTimeout_ = std::chrono::milliseconds(handshake.value(QStringLiteral("pingTimeout")).toInteger(20000));
    transport_->setSessionId(sid_);
    transport_->setMaxPayload(handshake.value(QStringLiteral("maxPayload")).toInteger(0));
    state_ = State::Open;
    resetPingTimeout();
    Q_EMIT opened();
}

void EngineIoClient::resetPingTimeout()
{
    // The server pings every pingInterval; one that stays silent for the
    // interval and the time-out together is gone.
    QPointer<EngineIoClient> self(this);
    pingTimer_ = options_.clock->start(pingInterval_ + pingTimeout_, [self] {
        if (self && self->state_ == State::Open)
            self->shutDown(QStringLiteral("ping timeout"));
    });
}

void EngineIoClient::shutDown(const QString& reason, const QString& error)
{
    if (state_ == State::Closed)
        return;
    state_ = State::Closed;
    pingTimer_.reset();
    if (transport_)
        transport_->close({});
    dropTransport();
    QPointer<EngineIoClient> self(this);
    if (!error.isEmpty())
        Q_EMIT errorOccurred(error);
    if (self)
        Q_EMIT closed(reason);
}

void EngineIoClient::close()
{
    if (state_ == State::Closed || state_ == State::Idle) {
        state_ = State::Closed;
        return;
    }
    const bool wasOpen = state_ == State::Open;
    state_ = State::Closed;
    pingTimer_.reset();
    if (transport_) {
        QList<EngineIoPacket> farewell;
        if (wasOpen)
            farewell.append(EngineIoPacket::text(EngineIoPacket::Type::Close));
        transport_->close(farewell);
    }
    dropTransport();
}

void EngineIoClient::send(const EngineIoPacket& packet)
{
    if (state_ == State::Open && transport_)
        transport_->send({packet});
}

void EngineIoClient::sendText(const QByteArray& data)
{
    send(EngineIoPacket::text(EngineIoPacket::Type::Message, data));
}

void EngineIoClient::sendBinary(const QByteArray& data)
{
    send(EngineIoPacket::bytes(data));
}

}  // namespace quillo
