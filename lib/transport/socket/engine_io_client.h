#pragma once

#include "lib/base/clock.h"
#include "lib/transport/socket/engine_io_packet.h"
#include "lib/transport/socket/engine_io_transport.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <memory>

namespace quillo {

struct EngineIoOptions {
    QString path = QStringLiteral("/socket.io");
    // Tried in this order until one opens.
    QStringList transports{QStringLiteral("websocket"), QStringLiteral("polling")};
    SocketHeaders extraHeaders;
    std::optional<QSslConfiguration> sslConfiguration;
    std::shared_ptr<Clock> clock;
};

// One Engine.IO (protocol version 4) connection: the handshake on the first
// transport that opens, the heartbeat (the server pings, the client answers,
// and a server silent for pingInterval + pingTimeout is given up), and the
// message packets both ways. Single use: once closed it stays closed.
class EngineIoClient : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Opening, Open, Closed };

    // `server` gives scheme, host and port; its path is not used.
    EngineIoClient(const QUrl& server, EngineIoOptions options, QObject* parent = nullptr);
    ~EngineIoClient() override;

    void open();
    // Closes without signals, writing a close packet when open.
    void close();
    void sendText(const QByteArray& data);
    void sendBinary(const QByteArray& data);

    State state() const { return state_; }
    QString id() const { return sid_; }
    QString transportName() const;
    std::chrono::milliseconds pingInterval() const { return pingInterval_; }
    std::chrono::milliseconds pingTimeout() const { return pingTimeout_; }

Q_SIGNALS:
    // The handshake is done.
    void opened();
    void messageReceived(const quillo::EngineIoPacket& packet);
    // Every failure: all transports failed to open, or the open connection
    // broke. A broken open connection then also sends closed().
    void errorOccurred(const QString& error);
    // The open connection ended: "transport close", "transport error",
    // "ping timeout" or "parse error".
    void closed(const QString& reason);

private:
    void openTransport();
    void onPacket(const EngineIoPacket& packet);
    void onHandshake(const QByteArray& data);
    void onTransportFailed(const QString& error);
    void onTransportClosed();
    void resetPingTimeout();
    void shutDown(const QString& reason, const QString& error = {});
    void send(const EngineIoPacket& packet);
    void dropTransport();

    QUrl endpoint_;
    EngineIoOptions options_;
    State state_ = State::Idle;
    int transportIndex_ = 0;
    QPointer<EngineIoTransport> transport_;
    QString sid_;
    std::chrono::milliseconds pingInterval_{25000};
    std::chrono::milliseconds pingTimeout_{20000};
    std::unique_ptr<ClockTimer> pingTimer_;
};

}  // namespace quillo
