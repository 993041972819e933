// The connection side of SocketService: connect, the socket's lifecycle
// events, the encryption reconnect, the token refresh and its retry, reset.
#include "lib/transport/socket/socket_service.h"

#include "lib/base/detached_task.h"
#include "lib/transport/encryption/encryption_error.h"
#include "lib/transport/encryption/encryption_session_manager.h"
#include "lib/transport/http/language_interceptor.h"
#include "lib/transport/http/token_refresher.h"
#include "lib/transport/stores/secure_store.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("Socket.IO");

// Objects and arrays become compact JSON. Other values go through QVariant, so a JSON string comes
// out without quotes, the number 401 as "401", and null or undefined as an empty text.
QString jsonText(const QJsonValue& value)
{
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    return value.toVariant().toString();
}

// An IP-blocked notice: a map whose `code` or `message` is IP_BLOCKED, or
// any other value whose text contains it.
bool isIpBlockedNotice(const QJsonValue& value)
{
    const QString blocked = QStringLiteral("IP_BLOCKED");
    if (value.isObject()) {
        const QJsonObject map = value.toObject();
        // A map needs an exact match, so a `message` of "IP_BLOCKED: region" does not count, while
        // the plain string "Error: IP_BLOCKED" does, through the search below. An array is also
        // searched as text.
        return map.value(QStringLiteral("code")).toString() == blocked ||
               map.value(QStringLiteral("message")).toString() == blocked;
    }
    return jsonText(value).contains(blocked);
}

bool isAuthenticationError(const QString& text)
{
    // The word boundaries keep longer numbers out: "error 401" and {"code":401} match, "1401" and
    // "4010" do not.
    static const QRegularExpression word401(QStringLiteral("\\b401\\b"));
    const QString upper = text.toUpper();
    return upper.contains(QLatin1String("UNAUTHORIZED")) || word401.match(upper).hasMatch();
}

// Wraps the message in a SocketError, so whoever awaits the completer's future gets it as an
// exception at the co_await.
void fail(Completer<void>& completer, const QString& message)
{
    completer.completeError(std::make_exception_ptr(SocketError(message)));
}

// The namespace is the path of the API base URL, "/" when it has none.
QUrl socketUrl(const QString& apiBaseUrl)
{
    QUrl url(apiBaseUrl.trimmed());
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    // Only the query and fragment are dropped. Any path stays, because it names the namespace.
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

}  // namespace

QString toString(SocketConnectionState state)
{
    switch (state) {
    case SocketConnectionState::connecting: return QStringLiteral("SocketConnectionState.connecting");
    case SocketConnectionState::connected: return QStringLiteral("SocketConnectionState.connected");
    case SocketConnectionState::disconnected: return QStringLiteral("SocketConnectionState.disconnected");
    case SocketConnectionState::error: return QStringLiteral("SocketConnectionState.error");
    }
    // Reached only for a value outside the enum. The switch has no default, so a compiler can warn
    // when a new member is not handled.
    return {};
}

QString socketAppStateName(SocketAppState state)
{
    return state == SocketAppState::foreground ? QStringLiteral("foreground") : QStringLiteral("background");
}

QString toString(SocketAppState state)
{
    return QStringLiteral("SocketAppState.") + socketAppStateName(state);
}

ApiBaseUrlSource::~ApiBaseUrlSource() = default;

SocketService::SocketService(std::shared_ptr<TokenRefresher> refresher, std::shared_ptr<SecureStore> store,
                             std::shared_ptr<EncryptionSessionManager> sessions, SocketServiceOptions options)
    : refresher_(std::move(refresher)), store_(std::move(store)), sessions_(std::move(sessions)),
      options_(std::move(options))
{
    // Both defaults are filled in here, so the rest of the class can use the clock and call the
    // language function without checking for empty ones.
    if (!options_.clock)
        options_.clock = SystemClock::shared();
    if (!options_.language)
        options_.language = [] { return LanguageInterceptor::appLocaleApiLanguage(); };
}

SocketService::~SocketService()
{
    // Work still waiting (a handshake, a refresh) finds the service gone.
    *alive_ = false;
    authRetryTimer_.reset();
    // `alive_` is already false here, so a forwardConnect that wakes up because of these failures
    // touches only the flight, which it co-owns, and no member of the service.
    if (connectInFlight_) {
        auto flight = connectInFlight_;
        connectInFlight_.reset();
        flight->timeout.reset();
        fail(flight->result, QStringLiteral("Socket connection superseded"));
        fail(flight->caller, QStringLiteral("Socket connection superseded"));
    }
    disposeSocket();
}

bool SocketService::isConnected() const
{
    // `socket_` is a QPointer, so this is false both before the first connect and after
    // disposeSocket has cleared it.
    return socket_ && socket_->isConnected();
}

QString SocketService::sessionKeyId() const
{
    return session_ ? session_->kid : QString();
}

void SocketService::addState(SocketConnectionState state)
{
    Q_EMIT connectionStateStream(state);
}

// ---- connect ---------------------------------------------------------------

QCoro::Task<void> SocketService::connect(QString accessToken, QString apiBaseUrl)
{
    // A connected socket wins over the arguments: a different token or URL has no effect until the
    // connection is gone.
    if (isConnected())
        co_return;
    // Taken before anything starts: a connect that ends at once clears the
    // flight before this caller would read it.
    Completer<void> caller;
    if (connectInFlight_) {
        // A caller that joins waits for the same outcome as the first one; its own token and URL
        // are ignored.
        caller = connectInFlight_->caller;
    } else {
        auto flight = std::make_shared<ConnectFlight>();
        caller = flight->caller;
        flight->id = ++nextFlightId_;
        connectInFlight_ = flight;
        url_ = apiBaseUrl;
        accessToken_ = accessToken;
        // Each new connect may spend one token refresh of its own, whatever happened to the
        // previous one.
        authRefreshTried_ = false;
        Alive alive = alive_;
        // The time-out fails only `caller`, not `result`. If the session handshake takes 12 s, the
        // caller hears of the failure at 10 s, yet connectNow still finds `result` open and goes
        // on to openSocket.
        flight->timeout = options_.clock->start(kConnectTimeout, [this, alive, flight] {
            if (!*alive)
                return;
            // The socket is left alone: it may still connect and then behaves
            // as any connected socket.
            if (!flight->result.isCompleted())
                addState(SocketConnectionState::error);
            fail(flight->caller, QStringLiteral("Socket connection timed out"));
            // The slot is released only if it still holds this flight. By now a later connect may
            // own it, and that one must not be cleared.
            if (connectInFlight_ == flight)
                connectInFlight_.reset();
        });
        // Two tasks share the flight: connectNow gets the session and opens the socket, whose
        // handlers complete `result`, and forwardConnect carries that outcome over to `caller`.
        startDetached(forwardConnect(alive, flight), kTag, QStringLiteral("connect"));
        startDetached(connectNow(alive, flight, apiBaseUrl, accessToken), kTag, QStringLiteral("connect"));
    }
    co_await caller.future();
}

// Passes the outcome of `result` on to `caller` and then retires the flight. The `alive` flag is a
// separate shared object, so it can be read even when the service itself is gone.
QCoro::Task<void> SocketService::forwardConnect(Alive alive, std::shared_ptr<ConnectFlight> flight)
{
    std::exception_ptr error;
    try {
        co_await flight->result.future();
    } catch (...) {
        error = std::current_exception();
    }
    // The caller is released before the `alive` check, so it does not stay waiting when the
    // service was destroyed. Completing it needs the flight alone.
    if (error)
        flight->caller.completeError(error);
    else
        flight->caller.complete();
    if (!*alive)
        co_return;
    flight->timeout.reset();
    if (connectInFlight_ == flight)
        connectInFlight_.reset();
}

// Gets the encryption session for the URL first, since the auth payload sent at connection must
// carry its key id. The arguments are taken by value because the coroutine outlives the call that
// started it.
QCoro::Task<void> SocketService::connectNow(Alive alive, std::shared_ptr<ConnectFlight> flight, QString url,
                                            QString token)
{
    EncryptionSessionPtr session;
    std::exception_ptr error;
    try {
        const QUrl target(url.trimmed());
        session = co_await sessions_->sessionFor(target);
    } catch (...) {
        // The error is only stored here, so that the check below for a destroyed service or a
        // finished connect comes before any state is reported.
        error = std::current_exception();
    }
    // A reset meanwhile has failed this connect already.
    if (!*alive || flight->result.isCompleted())
        co_return;
    if (error) {
        addState(SocketConnectionState::error);
        flight->result.completeError(error);
        co_return;
    }
    openSocket(flight->result, session, token, url);
}

// The order matters. `socket_` is cleared and the signals are cut before close(), so closing
// cannot re-enter onDisconnected. deleteLater is used because this can run inside a signal of the
// same socket, as it does from onConnectError, where deleting at once would destroy the sender
// under its own emission.
void SocketService::disposeSocket()
{
    if (!socket_)
        return;
    SocketIoClient* socket = socket_;
    socket_ = nullptr;
    socket->disconnect(this);
    socket->close();
    socket->deleteLater();
}

// Replaces the current socket and starts a new attempt. All connection paths end here: the first
// connect, the encryption reconnect and the token refresh. The completer comes from the path that
// called, so its waiting caller learns the result of whichever socket finally answers.
void SocketService::openSocket(Completer<void> completer, EncryptionSessionPtr session, const QString& token,
                               const QString& url)
{
    disposeSocket();
    ipBlocked_ = false;
    url_ = url;
    accessToken_ = token;
    session_ = std::move(session);
    outboundSeq_ = 0;
    ++emitGeneration_;
    listeners_.clear();
    // The handlers capture this number and compare it with `attemptId_`. After a later openSocket
    // or a reset the two differ, and whatever still arrives for the old attempt is ignored.
    const quint64 attempt = ++attemptId_;

    addState(SocketConnectionState::connecting);
    debugLog(QStringLiteral("[Socket.IO] Connecting to %1 ...").arg(url));
    const bool hasToken = !token.isEmpty();
    debugLog(QStringLiteral("[Socket.IO] Access token is %1")
                 .arg(hasToken ? QStringLiteral("available") : QStringLiteral("missing")));

    SocketIoOptions options;
    options.transports = {QStringLiteral("websocket"), QStringLiteral("polling")};
    options.reconnection = true;
    options.reconnectionAttempts = 999999;
    // The client's own retries start about 1 s apart and back off to at most 5 s. They cover lost
    // connections; refusals by the server are handled in onConnectError and onDisconnected.
    options.reconnectionDelay = std::chrono::milliseconds(1000);
    options.reconnectionDelayMax = std::chrono::milliseconds(5000);
    options.clock = options_.clock;
    options.sslConfiguration = options_.sslConfiguration;
    QJsonObject auth{{QStringLiteral("lang"), options_.language()}};
    if (hasToken) {
        // The token goes out both in HTTP headers and in the Socket.IO auth payload. For a token
        // "abc", `Authorization` is "Bearer abc" and `accessToken` is the bare "abc". Without a
        // token the payload has only `lang` and, with a session, `kid`.
        const QByteArray bearer = "Bearer " + token.toUtf8();
        options.extraHeaders = {{"Authorization", bearer}, {"accessToken", token.toUtf8()}};
        auth.insert(QStringLiteral("token"), token);
        auth.insert(QStringLiteral("accessToken"), token);
        auth.insert(QStringLiteral("Authorization"), QString::fromUtf8(bearer));
    }
    if (session_)
        auth.insert(QStringLiteral("kid"), session_->kid);
    options.auth = auth;

    socket_ = new SocketIoClient(socketUrl(url), std::move(options), this);
    // Handlers are attached before open(), so not even an immediate failure goes unheard.
    registerLifecycle(attempt, completer);
    registerEvents(attempt);
    socket_->open();
}

void SocketService::registerLifecycle(quint64 attempt, Completer<void> completer)
{
    SocketIoClient* socket = socket_;
    QObject::connect(socket, &SocketIoClient::connected, this,
                     [this, attempt, completer] { onConnected(attempt, completer); });
    // The client is retrying on the same socket, so the attempt number stays. Numbering starts
    // again at 0 and the generation moves on, which separates emits of the coming connection from
    // those of the lost one.
    QObject::connect(socket, &SocketIoClient::reconnectAttempt, this, [this, attempt](int) {
        if (attempt != attemptId_)
            return;
        outboundSeq_ = 0;
        ++emitGeneration_;
        addState(SocketConnectionState::connecting);
    });
    QObject::connect(socket, &SocketIoClient::disconnected, this,
                     [this, attempt](const QString& reason) { onDisconnected(attempt, reason); });
    QObject::connect(socket, &SocketIoClient::connectError, this, [this, attempt, completer](const QJsonValue& error) {
        onConnectError(attempt, completer, error);
    });
    QObject::connect(socket, &SocketIoClient::managerError, this,
                     [this, attempt, completer](const QString& error) { onManagerError(attempt, completer, error); });
}

// Runs for the first connection and again after each reconnection by the client. The sequence is
// reset before emitAppState, and the app state goes out before listeners hear `connected` and
// before the queue is flushed, so the server knows the state ahead of other traffic.
void SocketService::onConnected(quint64 attempt, Completer<void> completer)
{
    if (attempt != attemptId_ || !socket_)
        return;
    // A successful connection gives back the one refresh allowed, so a token that expires much
    // later can be refreshed again.
    authRefreshTried_ = false;
    outboundSeq_ = 0;
    ++emitGeneration_;
    debugLog(QStringLiteral("[Socket.IO] Connected successfully! id: %1").arg(socket_->id()));
    emitAppState();
    addState(SocketConnectionState::connected);
    completer.complete();
    // The completion may have run the caller, which may have reset us.
    if (attempt == attemptId_)
        flushQueue();
}

// For reasons other than a server-side close, the client's own reconnection takes over and nothing
// more is done here.
void SocketService::onDisconnected(quint64 attempt, const QString& reason)
{
    if (attempt != attemptId_)
        return;
    debugLog(QStringLiteral("[Socket.IO] Disconnected. Reason: %1").arg(reason));
    ++emitGeneration_;
    addState(SocketConnectionState::disconnected);
    // The client does not come back by itself after the server closed the
    // connection; with a session the key may be why, so it is renewed.
    if (reason != QLatin1String("io server disconnect") || ipBlocked_ || attempt != attemptId_ || !socket_)
        return;
    // Without a session the same socket is simply opened again. With one, a new socket is needed,
    // because the key id is fixed in the auth payload when the socket is built. No completer is
    // passed, as no caller waits for this recovery.
    if (!session_)
        socket_->open();
    else
        encryptionReconnect(attempt, socket_, std::nullopt);
}

void SocketService::onManagerError(quint64 attempt, Completer<void> completer, const QString& error)
{
    if (attempt != attemptId_)
        return;
    debugLog(QStringLiteral("[Socket.IO] Error: %1").arg(error));
    addState(SocketConnectionState::error);
    fail(completer, QStringLiteral("Socket error: %1").arg(error));
}

// Sorts a refused connection, and the order of the tests counts: an IP block, an expired
// encryption session, any other non-authentication failure, then a rejected token. Only the
// session and token cases try again from here, and they hand the completer on instead of failing
// it, so the caller waits through the recovery.
void SocketService::onConnectError(quint64 attempt, Completer<void> completer, const QJsonValue& error)
{
    if (attempt != attemptId_)
        return;
    const QString text = jsonText(error);
    debugLog(QStringLiteral("[Socket.IO] Connect Error: %1").arg(text));
    if (isIpBlockedNotice(error)) {
        handleIpBlocked();
        fail(completer, QStringLiteral("Socket IP blocked"));
        return;
    }
    // Renewal makes sense only when a session was in use; without one the error falls through to
    // the authentication test below.
    if (isSessionExpiredCode(QVariant(text)) && session_) {
        encryptionReconnect(attempt, socket_, completer);
        return;
    }
    if (!isAuthenticationError(text)) {
        addState(SocketConnectionState::error);
        fail(completer, QStringLiteral("Socket connection failed: %1").arg(text));
        return;
    }
    // The first rejection refreshes the token and reconnects. The flag survives openSocket, so a
    // second rejection with the new token lands below instead of refreshing in a loop.
    if (!authRefreshTried_) {
        authRefreshTried_ = true;
        startDetached(refreshThenReconnect(alive_, completer), kTag, QStringLiteral("token refresh"));
        return;
    }
    addState(SocketConnectionState::error);
    fail(completer, QStringLiteral("Socket authentication failed"));
    // The attempt id stays: the retry timer belongs to this attempt.
    disposeSocket();
    startAuthRetryTimer(attempt);
}

void SocketService::onException(const QJsonValue& payload)
{
    if (isIpBlockedNotice(payload))
        handleIpBlocked();
    else
        checkTeenModeLock(payload);
}

void SocketService::handleIpBlocked()
{
    // openSocket clears this flag, so the block is announced at most once per socket, even if the
    // server sends both an exception and a connect error.
    if (ipBlocked_)
        return;
    // Set before close(), because onDisconnected checks it and must not reopen the socket.
    ipBlocked_ = true;
    addState(SocketConnectionState::error);
    // Closing also ends the client's own reconnection; the socket stays
    // down until the next connect.
    if (socket_)
        socket_->close();
    Q_EMIT ipBlockedStream();
}

// ---- encryption reconnect ----------------------------------------------------

void SocketService::encryptionReconnect(quint64 attempt, QPointer<SocketIoClient> socket,
                                        std::optional<Completer<void>> completer)
{
    // Zero means idle. Flight ids are pre-incremented and so start at 1. A disconnect and a
    // connect error caused by the same expired key therefore start a single renewal.
    if (encryptionReconnectInFlight_ != 0)
        return;
    const quint64 flight = ++nextEncryptionFlight_;
    encryptionReconnectInFlight_ = flight;
    startDetached(runEncryptionReconnect(alive_, flight, attempt, std::move(socket), std::move(completer)), kTag,
                  QStringLiteral("encryption reconnect"));
}

QCoro::Task<void> SocketService::runEncryptionReconnect(Alive alive, quint64 flight, quint64 attempt,
                                                        QPointer<SocketIoClient> socket,
                                                        std::optional<Completer<void>> completer)
{
    // Clears the marker only if it still belongs to this run, and only while the service exists.
    const auto finish = [this, alive, flight] {
        if (*alive && encryptionReconnectInFlight_ == flight)
            encryptionReconnectInFlight_ = 0;
    };
    if (attempt != attemptId_) {
        if (completer)
            fail(*completer, QStringLiteral("Socket connection superseded"));
        finish();
        co_return;
    }
    if (url_.isEmpty()) {
        addState(SocketConnectionState::error);
        if (completer)
            fail(*completer, QStringLiteral("Encryption session is not configured"));
        finish();
        co_return;
    }
    const QUrl target(url_.trimmed());
    // The key id is read before `session_` is reset below. Without the invalidation, sessionFor
    // could hand back the session the server has just refused.
    if (session_)
        sessions_->invalidate(target, session_->kid);
    // The socket that reported the problem is disposed of only if it is still the current one. A
    // destroyed socket has become a null QPointer and is skipped.
    if (socket && socket == socket_) {
        disposeSocket();
        session_.reset();
    }
    std::exception_ptr error;
    try {
        EncryptionSessionPtr fresh = co_await sessions_->sessionFor(target);
        // The service may have been destroyed during the wait, so this test must come before
        // `attemptId_` or any other member is read. A reset or a newer socket shows up in the
        // attempt number just after.
        if (!*alive)
            co_return;
        if (attempt != attemptId_) {
            if (completer)
                fail(*completer, QStringLiteral("Socket connection superseded"));
            finish();
            co_return;
        }
        // After a plain disconnect there is no completer, so an unobserved one takes its place and
        // the handlers need no special case.
        openSocket(completer.value_or(Completer<void>()), fresh, accessToken_, url_);
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (error) {
        addState(SocketConnectionState::error);
        // A waiting caller gets the session manager's error unchanged; with nobody left to tell,
        // it goes to the log.
        if (completer && !completer->isCompleted())
            completer->completeError(error);
        else
            debugLog(QStringLiteral("[Socket.IO] Encryption reconnect failed: %1").arg(describeError(error)));
    }
    finish();
}

// ---- token refresh -----------------------------------------------------------

QCoro::Task<std::optional<QString>> SocketService::refreshToken()
{
    // Held here so the refresh outlives a service destroyed meanwhile.
    const std::shared_ptr<TokenRefresher> refresher = refresher_;
    // Stays empty when there is no refresher or when the refresh fails, so the caller has a single
    // failure case to test and no exception to catch.
    std::optional<QString> token;
    try {
        // The HTTP pipeline's own refresh: one refresh in flight for both,
        // and a rejection here never signs the user out.
        if (refresher)
            token = co_await refresher->refreshOnce();
    } catch (...) {
        debugLog(QStringLiteral("[Socket.IO] Token refresh failed: %1").arg(describeError(std::current_exception())));
        token.reset();
    }
    co_return token;
}

QCoro::Task<void> SocketService::refreshThenReconnect(Alive alive, Completer<void> completer)
{
    // The attempt is noted before the first wait and compared again after each one. If a reset or
    // another openSocket came in between, this run gives way and fails its completer as
    // superseded.
    const quint64 attempt = attemptId_;
    const std::optional<QString> token = co_await refreshToken();
    if (!*alive)
        co_return;
    if (attempt != attemptId_) {
        fail(completer, QStringLiteral("Socket connection superseded"));
        co_return;
    }
    if (!token || url_.isEmpty()) {
        addState(SocketConnectionState::error);
        fail(completer, QStringLiteral("Socket token refresh failed"));
        co_return;
    }
    // A copy, since `url_` may change while the session is being fetched; the session and the
    // socket must be for the same URL.
    const QString url = url_;
    EncryptionSessionPtr session;
    std::exception_ptr error;
    try {
        const QUrl target(url.trimmed());
        session = co_await sessions_->sessionFor(target);
    } catch (...) {
        error = std::current_exception();
    }
    if (!*alive)
        co_return;
    if (error) {
        addState(SocketConnectionState::error);
        completer.completeError(error);
        co_return;
    }
    // Checked a second time because the session request is another wait during which a reset can
    // happen.
    if (attempt != attemptId_) {
        fail(completer, QStringLiteral("Socket connection superseded"));
        co_return;
    }
    openSocket(completer, session, *token, url);
}

// Schedules another try 30 s after the refreshed token was rejected too. The new handle replaces
// an earlier timer, and reset() drops it. The attempt check also silences it when a newer socket
// was opened in the meantime.
void SocketService::startAuthRetryTimer(quint64 attempt)
{
    Alive alive = alive_;
    authRetryTimer_ = options_.clock->start(kAuthRetryDelay, [this, alive, attempt] {
        if (!*alive || attempt != attemptId_)
            return;
        // Gives the retry its own refresh allowance. A round then runs like this: refresh and
        // connect, on rejection refresh and connect once more, and on a second rejection wait
        // another 30 s.
        authRefreshTried_ = false;
        // A connect of its own that nobody awaits.
        startDetached(refreshThenReconnect(alive_, Completer<void>()), kTag, QStringLiteral("authentication retry"));
    });
}

// ---- app state, reset --------------------------------------------------------

void SocketService::setAppState(SocketAppState state)
{
    // The state is kept even while disconnected; onConnected sends it on the next connection.
    appState_ = state;
    if (isConnected())
        emitAppState();
}

void SocketService::clearAppState()
{
    // Nothing is sent to the server. Later connections simply announce no state until setAppState
    // is called again.
    appState_.reset();
}

void SocketService::emitAppState()
{
    if (!appState_ || !isConnected())
        return;
    const QString name = socketAppStateName(*appState_);
    debugLog(QStringLiteral("[Socket.IO] Emitting app:state=%1").arg(name));
    emitEvent(QStringLiteral("app:state"), QJsonObject{{QStringLiteral("state"), name}});
}

void SocketService::reset()
{
    authRetryTimer_.reset();
    pendingEmits_.clear();
    // Changing the number turns everything still running for the old attempt stale: its retry
    // timer, a token refresh and an encryption reconnect. `url_` and `accessToken_` are kept.
    ++attemptId_;
    disposeSocket();
    session_.reset();
    listeners_.clear();
    outboundSeq_ = 0;
    ++emitGeneration_;
    // A connect that was running would otherwise be joined by the next
    // caller and keep it waiting for its time-out: it ends here.
    if (connectInFlight_) {
        auto flight = connectInFlight_;
        // The slot is emptied before the flight fails. Failing it may run the caller at once, and
        // a connect made from there must start afresh rather than join the dying one. Only
        // `result` is failed, since forwardConnect passes the error to `caller`.
        connectInFlight_.reset();
        flight->timeout.reset();
        fail(flight->result, QStringLiteral("Socket connection superseded"));
    }
    addState(SocketConnectionState::disconnected);
}

QCoro::Task<void> SocketService::reconnectAfterLanguageChange()
{
    if (!isConnected() || url_.isEmpty())
        co_return;
    // The reset is needed because connect returns at once while a socket is connected, and the
    // language is read only when openSocket builds the auth payload.
    const QString token = accessToken_;
    const QString url = url_;
    reset();
    co_await connect(token, url);
}

QCoro::Task<void> reconnectSocketOnResume(SocketService* service, std::shared_ptr<SecureStore> store,
                                          std::shared_ptr<ApiBaseUrlSource> endpoint)
{
    // The service may be destroyed while the token or the URL is being read, so it is watched
    // through a QPointer. The store and the endpoint are held by the coroutine itself.
    QPointer<SocketService> guard(service);
    try {
        const QString key = QString::fromLatin1(session_key::kAccessToken);
        const std::optional<QString> token = co_await store->read(key);
        if (!token || token->isEmpty())
            co_return;
        const QString url = co_await endpoint->apiBaseUrl();
        if (!guard)
            co_return;
        // If the service is already connected this finishes at once. Failures of connect end in
        // the handlers below, so resuming the app never throws because of the socket.
        co_await guard->connect(*token, url);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[App] socket reconnect on resume failed: %1").arg(describeError(error)));
    } catch (...) {
        debugLog(QStringLiteral("[App] socket reconnect on resume failed: unknown error"));
    }
}

}  // namespace quillo
