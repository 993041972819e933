#pragma once

#include "lib/base/clock.h"
#include "lib/transport/socket/engine_io_client.h"
#include "lib/transport/socket/reconnect_backoff.h"
#include "lib/transport/socket/socket_io_packet.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

namespace quillo {

struct SocketIoOptions {
    QString path = QStringLiteral("/socket.io");
    QStringList transports{QStringLiteral("websocket"), QStringLiteral("polling")};
    bool reconnection = true;
    int reconnectionAttempts = std::numeric_limits<int>::max();
    std::chrono::milliseconds reconnectionDelay{1000};
    std::chrono::milliseconds reconnectionDelayMax{5000};
    double randomizationFactor = 0.5;
    // How long one attempt may take to open the engine.
    std::chrono::milliseconds timeout{20000};
    SocketHeaders extraHeaders;
    // Sent with every CONNECT, on the first connect and on every reconnect.
    QJsonObject auth;
    std::optional<QSslConfiguration> sslConfiguration;
    std::shared_ptr<Clock> clock;
    // Random numbers in [0, 1) for the back-off jitter.
    std::function<double()> random;
};

// A socket.io client (Socket.IO protocol 5 over Engine.IO 4) for one
// namespace, with its own connection manager: CONNECT with the auth payload,
// events and acknowledgements with text and binary arguments, server and
// client disconnects, and automatic reconnection after a lost connection.
//
// Runs on the thread that owns it. Callbacks and signals may close the
// client; they must not delete it (use deleteLater).
class SocketIoClient : public QObject {
    Q_OBJECT
public:
    // Answers an event that asked for an acknowledgement; only the first
    // call sends. Empty when the server asked for none.
    using AckReply = std::function<void(const SocketIoArgs& args)>;
    using EventHandler = std::function<void(const SocketIoArgs& args, const AckReply& reply)>;
    using AckCallback = std::function<void(const SocketIoArgs& args)>;

    // The namespace is the URL's path ("/" when it has none).
    SocketIoClient(const QUrl& url, SocketIoOptions options, QObject* parent = nullptr);
    ~SocketIoClient() override;

    // Connects (also again after a server disconnect or a connect error);
    // nothing when connected or already trying.
    void open();
    // Disconnects and stops reconnecting; "io client disconnect" when it was
    // connected.
    void close();

    bool isConnected() const { return connected_; }
    // Trying to be connected: open() was called and close() was not, and no
    // connect error or server disconnect has ended it.
    bool isActive() const { return active_; }
    QString id() const { return id_; }
    QString nsp() const { return nsp_; }
    QString transportName() const;

    void on(const QString& event, EventHandler handler);
    void off(const QString& event);

    // Sends one event now. While not connected the event is dropped: queueing
    // is the caller's decision. Returns whether it was sent.
    bool send(const QString& event, const SocketIoArgs& args = {});
    bool sendWithAck(const QString& event, const SocketIoArgs& args, AckCallback callback);

Q_SIGNALS:
    void connected();
    void disconnected(const QString& reason);
    // The server's refusal (its {message, data} object or text) or the text
    // of a failed attempt to reach it.
    void connectError(const QJsonValue& error);
    // The manager's events.
    void reconnectAttempt(int attempt);
    void reconnected(int attempts);
    void reconnectFailed();
    void managerError(const QString& error);

private:
    enum class ManagerState { Closed, Opening, Open };

    void openManager();
    void closeManager();
    void onEngineOpened();
    void onEngineError(const QString& error);
    void onEngineClosed(const QString& reason);
    void onOpenFailed(const QString& error);
    void onEngineMessage(const EngineIoPacket& packet);
    void onPacket(const SocketIoPacket& packet, const QList<QByteArray>& attachments);
    void onEvent(const SocketIoPacket& packet, const SocketIoArgs& args);
    void onAck(const SocketIoPacket& packet, const SocketIoArgs& args);
    void sendConnect();
    void writeEncoded(const socketio::Encoded& encoded);
    void reconnect();
    void dropEngine();
    void parseFailure();

    QUrl url_;
    QString nsp_;
    SocketIoOptions options_;
    ReconnectBackoff backoff_;
    QPointer<EngineIoClient> engine_;
    ManagerState managerState_ = ManagerState::Closed;
    bool reconnecting_ = false;
    bool skipReconnect_ = false;
    std::unique_ptr<ClockTimer> reconnectTimer_;
    std::unique_ptr<ClockTimer> openTimer_;

    bool active_ = false;
    bool connected_ = false;
    QString id_;
    qint64 nextAckId_ = 0;
    QHash<qint64, AckCallback> acks_;
    QHash<QString, QList<EventHandler>> handlers_;

    // A binary packet waiting for its attachments.
    std::optional<SocketIoPacket> pendingBinary_;
    QList<QByteArray> pendingBuffers_;
};

}  // namespace quillo
