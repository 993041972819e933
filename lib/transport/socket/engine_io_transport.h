#pragma once

#include "lib/transport/socket/engine_io_packet.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class QWebSocket;

namespace quillo {

class PollingFarewell;

using SocketHeaders = QList<QPair<QByteArray, QByteArray>>;

// What a transport needs to reach the engine endpoint.
struct EngineIoTransportSettings {
    QUrl endpoint;  // http(s)://host:port/<engine path>/ with the EIO query
    SocketHeaders extraHeaders;
    std::optional<QSslConfiguration> sslConfiguration;
};

// One way of carrying Engine.IO packets. After failed() or closed() a
// transport sends no more signals; after close() it sends none at all.
class EngineIoTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~EngineIoTransport() override;

    virtual QString name() const = 0;
    virtual void open() = 0;
    virtual void send(const QList<EngineIoPacket>& packets) = 0;
    // Stops the transport without signals; `farewell` packets (the close
    // packet) are still written when the transport can.
    virtual void close(const QList<EngineIoPacket>& farewell) = 0;
    // Polling needs the session id of the handshake for every later request.
    virtual void setSessionId(const QString& sid) { Q_UNUSED(sid); }
    // The largest polling payload the server accepts (0: no limit).
    virtual void setMaxPayload(qsizetype bytes) { Q_UNUSED(bytes); }

Q_SIGNALS:
    void packetReceived(const quillo::EngineIoPacket& packet);
    void failed(const QString& error);
    void closed();
};

// Engine.IO over one WebSocket: one packet per frame, binary packets as
// binary frames. TLS is verified by the socket; extra headers ride on the
// upgrade request.
class WebSocketTransport : public EngineIoTransport {
    Q_OBJECT
public:
    explicit WebSocketTransport(EngineIoTransportSettings settings, QObject* parent = nullptr);
    ~WebSocketTransport() override;

    QString name() const override { return QStringLiteral("websocket"); }
    void open() override;
    void send(const QList<EngineIoPacket>& packets) override;
    void close(const QList<EngineIoPacket>& farewell) override;

private:
    void onLost(QAbstractSocket::SocketError error);
    void fail(const QString& error);

    EngineIoTransportSettings settings_;
    QWebSocket* socket_ = nullptr;
    bool open_ = false;
    bool done_ = false;
};

// Engine.IO over HTTP long-polling: one GET waits for packets at any time,
// one POST at a time carries the queued outgoing packets.
class PollingTransport : public EngineIoTransport {
    Q_OBJECT
public:
    explicit PollingTransport(EngineIoTransportSettings settings, QObject* parent = nullptr);
    ~PollingTransport() override;

    QString name() const override { return QStringLiteral("polling"); }
    void open() override;
    void send(const QList<EngineIoPacket>& packets) override;
    void close(const QList<EngineIoPacket>& farewell) override;
    void setSessionId(const QString& sid) override;
    void setMaxPayload(qsizetype bytes) override { maxPayload_ = bytes; }

private:
    QUrl requestUrl() const;
    QNetworkReply* startRequest(const QByteArray& verb, const QByteArray& body);
    void poll();
    void onPollFinished(QNetworkReply* reply);
    void flush();
    void onPostFinished(QNetworkReply* reply);
    void fail(const QString& error);

    EngineIoTransportSettings settings_;
    QNetworkAccessManager* network_ = nullptr;
    QString sid_;
    QNetworkReply* pollReply_ = nullptr;
    QNetworkReply* postReply_ = nullptr;
    QList<EngineIoPacket> outgoing_;
    qsizetype maxPayload_ = 0;
    quint64 requestCounter_ = 0;
    bool done_ = false;
};

}  // namespace quillo
