#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/transport/encryption/encryption_session.h"
#include "lib/transport/encryption/envelope_codec.h"
#include "lib/transport/socket/socket_io_client.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillo {

class EncryptionSessionManager;
class SecureStore;
class TokenRefresher;

enum class SocketConnectionState { connecting, connected, disconnected, error };
// "SocketConnectionState." followed by the member's name.
QString toString(SocketConnectionState state);

enum class SocketAppState { foreground, background };
// The value sent to the server: the member's name.
QString socketAppStateName(SocketAppState state);
// "SocketAppState." followed by the member's name.
QString toString(SocketAppState state);

// Why a connect failed: "Socket connection timed out", "Socket IP blocked",
// "Socket connection failed: ...", "Socket error: ...", "Socket
// authentication failed", "Socket token refresh failed", "Socket connection
// superseded" or "Encryption session is not configured". The encryption
// session manager's own failures pass as they are.
class SocketError : public std::runtime_error {
public:
    explicit SocketError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// An operation that needs a connected socket was asked without one.
class SocketStateError : public std::logic_error {
public:
    explicit SocketStateError(const QString& message) : std::logic_error(message.toStdString()) {}
};

// Where the resume hook finds the organization's API base URL (the tenant
// endpoint store's `apiBaseUrl`).
class ApiBaseUrlSource {
public:
    virtual ~ApiBaseUrlSource();
    virtual QCoro::Task<QString> apiBaseUrl() = 0;
};

struct SocketServiceOptions {
    // Timers and the local clock of the emit queue; the event loop's when empty.
    std::shared_ptr<Clock> clock;
    // The `lang` of the auth payload; the app locale's API language when empty.
    std::function<QString()> language;
    // Trust settings for TLS (tests add their own authority); the system's
    // when empty. Certificates are always verified.
    std::optional<QSslConfiguration> sslConfiguration;
};

// The one realtime connection to the organization's server: a socket.io
// connection at the API base URL, authenticated with the access token and
// bound to the API host's encryption session, with one broadcast stream (a
// signal carrying a JSON object) per inbound event, a connection-state
// stream, emits with acknowledgements, and a short queue for call signalling
// made while the connection is down. It recovers by itself from a server-side
// disconnect, an expired encryption session and a rejected access token.
//
// Subscribe through listen(): a listener that throws is logged and the
// other listeners of the same event still run.
class SocketService : public QObject {
    Q_OBJECT
public:
    // The server's acknowledgement value; undefined when there is none.
    using AckCallback = std::function<void(const QJsonValue& value)>;

    static constexpr std::chrono::milliseconds kConnectTimeout{10000};
    static constexpr std::chrono::milliseconds kAuthRetryDelay{30000};
    static constexpr int kQueueLimit = 50;
    static constexpr std::chrono::microseconds kQueueMaxAge{10'000'000};

    // `refresher` is the token refresh shared with the HTTP pipeline, so the
    // rotating refresh token is never spent twice at once.
    SocketService(std::shared_ptr<TokenRefresher> refresher, std::shared_ptr<SecureStore> store,
                  std::shared_ptr<EncryptionSessionManager> sessions, SocketServiceOptions options = {});
    ~SocketService() override;

    // Completes at once when connected (the connected socket is kept, whatever
    // the arguments); joins the running connect when there is one; otherwise
    // connects and completes when the server accepts, or fails (SocketError or
    // the session manager's error) within 10 s.
    QCoro::Task<void> connect(QString accessToken, QString apiBaseUrl);
    bool isConnected() const;

    void setAppState(SocketAppState state);
    // Virtual, as reset is, for the sign-out roster's tests.
    virtual void clearAppState();
    std::optional<SocketAppState> appState() const { return appState_; }
    // Ends the connection: the socket, its session and the queue go; the
    // running connect fails with "Socket connection superseded".
    virtual void reset();
    // When connected: reset and connect again with the same token and URL, so
    // the server hears the new language.
    QCoro::Task<void> reconnectAfterLanguageChange();

    // Sends now when connected (sealed in "e" with the next sequence number
    // when the connection has a session), else drops the event.
    void emitEvent(const QString& event, const QJsonValue& payload, AckCallback ack = {});
    // Sends now when connected, else queues (at most 50; what is older than
    // 10 s when the connection returns is dropped).
    void emitOrQueue(const QString& event, const QJsonValue& payload);
    // "message:send" with an acknowledgement that goes to the teen-mode
    // check; throws SocketStateError when not connected.
    void emitMessageSend(const QJsonObject& body);
    // "typing" with `conversationId` and `isTyping` when connected, else the
    // mark is dropped (a stale mark is worth nothing later); the
    // acknowledgement goes to the teen-mode check.
    void sendTyping(const QString& conversationId, bool isTyping);
    // Puts a JSON object whose `code` is "TEEN_MODE_LOCKED" on teenModeLockedStream.
    void checkTeenModeLock(const QJsonValue& value);

    int queuedEmitCount() const { return static_cast<int>(pendingEmits_.size()); }
    // The key id of the current socket's session; empty without one.
    QString sessionKeyId() const;

    // Connects a listener to one of the streams below, guarded: an exception
    // it throws is logged ("[Socket.IO] Listener for <stream> failed: ")
    // with the stack, and the other listeners still run.
    template <typename... Args, typename Fn>
    QMetaObject::Connection listen(void (SocketService::*stream)(Args...), const QObject* context, Fn listener)
    {
        const QString name = QString::fromLatin1(QMetaMethod::fromSignal(stream).name());
        return QObject::connect(this, stream, context,
                                [name, listener](Args... args) { guardListener(name, [&] { listener(args...); }); });
    }

Q_SIGNALS:
    void connectionStateStream(quillo::SocketConnectionState state);
    void ipBlockedStream();
    void teenModeLockedStream(const QJsonObject& lock);

    void messageIncomingStream(const QJsonObject& payload);
    void messageNewStream(const QJsonObject& payload);
    void messageEditedStream(const QJsonObject& payload);
    void typingStream(const QJsonObject& payload);
    void messageReactionStream(const QJsonObject& payload);
    void messageDeletedStream(const QJsonObject& payload);
    void messagePinnedStream(const QJsonObject& payload);
    void callIncomingStream(const QJsonObject& payload);
    void callJoinedStream(const QJsonObject& payload);
    void callInvitedStream(const QJsonObject& payload);
    void callLeftStream(const QJsonObject& payload);
    void callRejectedStream(const QJsonObject& payload);
    void callEndedStream(const QJsonObject& payload);
    void callConnectedStream(const QJsonObject& payload);
    void callOfferStream(const QJsonObject& payload);
    void callAnswerStream(const QJsonObject& payload);
    void callIceCandidateStream(const QJsonObject& payload);
    void callMediaStateStream(const QJsonObject& payload);
    void conversationNewStream(const QJsonObject& payload);
    void conversationUpdatedStream(const QJsonObject& payload);
    void conversationWallpaperStream(const QJsonObject& payload);
    void tenantChatBackgroundStream(const QJsonObject& payload);
    void conversationRemovedStream(const QJsonObject& payload);
    void walletUpdatedStream(const QJsonObject& payload);
    void redPacketUpdatedStream(const QJsonObject& payload);
    void transferUpdatedStream(const QJsonObject& payload);
    void presenceStream(const QJsonObject& payload);
    void groupJoinRequestStream(const QJsonObject& payload);
    void groupJoinRequestUpdatedStream(const QJsonObject& payload);
    void meetingUpdatedStream(const QJsonObject& payload);
    void meetingEndedStream(const QJsonObject& payload);
    void meetingMutedAllStream(const QJsonObject& payload);
    void meetingQueueStream(const QJsonObject& payload);
    void meetingMeStream(const QJsonObject& payload);
    void friendRequestStream(const QJsonObject& payload);
    void friendEventStream(const QJsonObject& payload);
    void readPinBlockStream(const QJsonObject& payload);

private:
    using Listener = std::function<void(const QJsonValue& payload)>;
    using Alive = std::shared_ptr<bool>;

    // One connect as its caller sees it: `result` is what the socket's
    // handlers complete; `caller` adds the 10 s time-out.
    struct ConnectFlight {
        quint64 id = 0;
        Completer<void> result;
        Completer<void> caller;
        std::unique_ptr<ClockTimer> timeout;
    };
    struct PendingEmit {
        std::chrono::microseconds queuedAt;
        QString event;
        QJsonValue payload;
    };

    template <typename Fn> static void guardListener(const QString& name, Fn&& call)
    {
        try {
            call();
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[Socket.IO] Listener for %1 failed: %2\n%3")
                         .arg(name, describeError(error), currentStackTrace()));
        } catch (...) {
            debugLog(
                QStringLiteral("[Socket.IO] Listener for %1 failed: unknown error\n%2").arg(name, currentStackTrace()));
        }
    }

    // Connection lifecycle.
    QCoro::Task<void> connectNow(Alive alive, std::shared_ptr<ConnectFlight> flight, QString url, QString token);
    QCoro::Task<void> forwardConnect(Alive alive, std::shared_ptr<ConnectFlight> flight);
    void openSocket(Completer<void> completer, EncryptionSessionPtr session, const QString& token, const QString& url);
    void disposeSocket();
    void registerLifecycle(quint64 attempt, Completer<void> completer);
    void onConnected(quint64 attempt, Completer<void> completer);
    void onDisconnected(quint64 attempt, const QString& reason);
    void onConnectError(quint64 attempt, Completer<void> completer, const QJsonValue& error);
    void onManagerError(quint64 attempt, Completer<void> completer, const QString& error);
    void onException(const QJsonValue& payload);
    void handleIpBlocked();
    void encryptionReconnect(quint64 attempt, QPointer<SocketIoClient> socket,
                             std::optional<Completer<void>> completer);
    QCoro::Task<void> runEncryptionReconnect(Alive alive, quint64 flight, quint64 attempt,
                                             QPointer<SocketIoClient> socket, std::optional<Completer<void>> completer);
    QCoro::Task<void> refreshThenReconnect(Alive alive, Completer<void> completer);
    QCoro::Task<std::optional<QString>> refreshToken();
    void startAuthRetryTimer(quint64 attempt);
    void emitAppState();
    void addState(SocketConnectionState state);

    // Traffic.
    void registerEvents(quint64 attempt);
    void registerEvent(quint64 attempt, const QString& event, Listener listener);
    void onCarrierFrame(quint64 attempt, const SocketIoArgs& args);
    void sealAndSend(const QString& event, const QJsonValue& payload, const AckCallback& ack);
    void onSealedAck(const SocketIoArgs& args, const AckCallback& ack, const EncryptionSessionPtr& session,
                     QPointer<SocketIoClient> socket);
    void flushQueue();

    std::shared_ptr<TokenRefresher> refresher_;
    std::shared_ptr<SecureStore> store_;
    std::shared_ptr<EncryptionSessionManager> sessions_;
    SocketServiceOptions options_;
    EnvelopeCodec codec_;
    Alive alive_ = std::make_shared<bool>(true);

    QPointer<SocketIoClient> socket_;
    QString url_;
    QString accessToken_;
    EncryptionSessionPtr session_;
    QHash<QString, QList<Listener>> listeners_;

    std::shared_ptr<ConnectFlight> connectInFlight_;
    quint64 nextFlightId_ = 0;
    quint64 encryptionReconnectInFlight_ = 0;
    quint64 nextEncryptionFlight_ = 0;

    qint64 outboundSeq_ = 0;
    quint64 emitGeneration_ = 0;
    quint64 attemptId_ = 0;
    bool authRefreshTried_ = false;
    bool ipBlocked_ = false;
    std::unique_ptr<ClockTimer> authRetryTimer_;
    std::optional<SocketAppState> appState_;
    QList<PendingEmit> pendingEmits_;
};

// The resume hook of the root view: with a stored access token, connects to
// the organization's API base URL; failures are logged
// "[App] socket reconnect on resume failed: ".
QCoro::Task<void> reconnectSocketOnResume(SocketService* service, std::shared_ptr<SecureStore> store,
                                          std::shared_ptr<ApiBaseUrlSource> endpoint);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::SocketConnectionState)
