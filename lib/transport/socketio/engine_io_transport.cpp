/*
 * Carries Engine.IO packets over a WebSocket or over HTTP long polling, behind one interface of
 * open, send and close. Incoming data is decoded and leaves through packetReceived, and an
 * unexpected end is reported through closed or failed. The done_ flag is set before such a signal
 * is emitted, so one end is reported once and later callbacks do nothing. Polling keeps at most
 * one GET and one POST under way outside close(), and queues outgoing packets until the session id
 * is known.
 */
#include "lib/transport/socketio/engine_io_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrlQuery>
#include <QWebSocket>

namespace quillo {
namespace {

void applyHeaders(QNetworkRequest& request, const EngineIoTransportSettings& settings)
{
    for (const auto& [name, value] : settings.extraHeaders)
        request.setRawHeader(name, value);
    if (settings.sslConfiguration)
        request.setSslConfiguration(*settings.sslConfiguration);
}

// The old item is removed first so that the query names exactly one transport:
// "?a=1&transport=polling" becomes "?a=1&transport=websocket".
QUrl withTransport(QUrl url, const QString& transport)
{
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("transport"));
    query.addQueryItem(QStringLiteral("transport"), transport);
    url.setQuery(query);
    return url;
}

}  // namespace

EngineIoTransport::~EngineIoTransport() = default;

// ---- WebSocket ------------------------------------------------------------

WebSocketTransport::WebSocketTransport(EngineIoTransportSettings settings, QObject* parent)
    : EngineIoTransport(parent), settings_(std::move(settings))
{
}

// Signals are cut before abort(), which can emit disconnected at once and would otherwise call
// onLost on an object being destroyed.
WebSocketTransport::~WebSocketTransport()
{
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
    }
}

void WebSocketTransport::open()
{
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    // Set only once the upgrade has succeeded; onLost needs it to tell a lost connection from one
    // that never came up.
    connect(socket_, &QWebSocket::connected, this, [this] { open_ = true; });
    connect(socket_, &QWebSocket::textMessageReceived, this, [this](const QString& message) {
        if (done_)
            return;
        auto packet = engineio::decodeText(message.toUtf8());
        if (!packet) {
            fail(QStringLiteral("parse error"));
            return;
        }
        Q_EMIT packetReceived(*packet);
    });
    // A binary frame is taken whole as a packet's bytes, with no type prefix to decode, so it
    // can't cause a parse error here.
    connect(socket_, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& message) {
        if (!done_)
            Q_EMIT packetReceived(EngineIoPacket::bytes(message));
    });
    // One loss may be reported by both disconnected and error. Whichever comes first decides
    // between closed and failed, and done_ silences the other.
    connect(socket_, &QWebSocket::disconnected, this, [this] { onLost(QAbstractSocket::RemoteHostClosedError); });
    connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError error) { onLost(error); });

    QUrl url = withTransport(settings_.endpoint, name());
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    QNetworkRequest request(url);
    applyHeaders(request, settings_);
    if (settings_.sslConfiguration)
        socket_->setSslConfiguration(*settings_.sslConfiguration);
    socket_->open(request);
}

// Losing an open socket because the peer went away is a close; a refused
// upgrade, a TLS failure or any other error is a failure.
void WebSocketTransport::onLost(QAbstractSocket::SocketError error)
{
    if (done_)
        return;
    if (open_ && error == QAbstractSocket::RemoteHostClosedError) {
        done_ = true;
        Q_EMIT closed();
        return;
    }
    fail(QStringLiteral("websocket error"));
}

void WebSocketTransport::fail(const QString& error)
{
    if (done_)
        return;
    done_ = true;
    Q_EMIT failed(error);
}

void WebSocketTransport::send(const QList<EngineIoPacket>& packets)
{
    if (done_ || !socket_)
        return;
    // The frame type carries the difference between binary and text: binary data goes out as it
    // is, other packets in their encoded text form.
    for (const EngineIoPacket& packet : packets) {
        if (packet.binary)
            socket_->sendBinaryMessage(packet.data);
        else
            socket_->sendTextMessage(QString::fromUtf8(engineio::encodeText(packet)));
    }
}

void WebSocketTransport::close(const QList<EngineIoPacket>& farewell)
{
    // The farewell has to go before done_ is set, because send() refuses to work afterwards.
    // Before the upgrade is complete it is skipped.
    if (!done_ && open_)
        send(farewell);
    done_ = true;
    if (socket_) {
        // With the signals cut, a close asked for by the owner emits neither closed nor failed.
        socket_->disconnect(this);
        socket_->close();
    }
}

// ---- Polling --------------------------------------------------------------

PollingTransport::PollingTransport(EngineIoTransportSettings settings, QObject* parent)
    : EngineIoTransport(parent), settings_(std::move(settings)), network_(new QNetworkAccessManager(this))
{
    // Replies are released by hand: the finished handlers, the destructor and close() each call
    // deleteLater() on the ones they deal with.
    network_->setAutoDeleteReplies(false);
}

PollingTransport::~PollingTransport()
{
    done_ = true;
    for (QNetworkReply* reply : {pollReply_, postReply_}) {
        if (reply) {
            // abort() emits finished straight away, so the handler must be disconnected first.
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
}

QUrl PollingTransport::requestUrl() const
{
    QUrl url = withTransport(settings_.endpoint, QStringLiteral("polling"));
    QUrlQuery query(url);
    // A fresh value per request keeps caches from answering a long poll.
    query.addQueryItem(QStringLiteral("t"),
                       QString::number(QRandomGenerator::global()->generate64() ^ requestCounter_, 36));
    // The sid is missing from the handshake poll only, as it is the answer to that poll that
    // brings it.
    if (!sid_.isEmpty())
        query.addQueryItem(QStringLiteral("sid"), sid_);
    url.setQuery(query);
    return url;
}

QNetworkReply* PollingTransport::startRequest(const QByteArray& verb, const QByteArray& body)
{
    // Counted before requestUrl() runs, as the counter goes into the "t" value.
    ++requestCounter_;
    QNetworkRequest request(requestUrl());
    applyHeaders(request, settings_);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Zero turns the transfer timeout off. A long poll stays silent for as long as the server
    // holds it, which is no sign of failure.
    request.setTransferTimeout(0);
    if (verb == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
        return network_->post(request, body);
    }
    return network_->get(request);
}

void PollingTransport::open()
{
    // The handshake is the first poll; its answer carries the open packet.
    poll();
}

// Only stores the id and starts no request. onPollFinished checks it right after delivering the
// packets, so it should be set while packetReceived for the handshake is being handled.
void PollingTransport::setSessionId(const QString& sid)
{
    sid_ = sid;
}

void PollingTransport::poll()
{
    if (done_ || pollReply_)
        return;
    pollReply_ = startRequest("GET", {});
    QNetworkReply* reply = pollReply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPollFinished(reply); });
}

void PollingTransport::onPollFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != pollReply_)
        return;
    // Cleared before anything else so that poll() at the end can start the next request; it
    // refuses while pollReply_ is set.
    pollReply_ = nullptr;
    if (done_)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        fail(QStringLiteral("xhr poll error"));
        return;
    }
    auto packets = engineio::decodePayload(reply->readAll());
    if (!packets) {
        fail(QStringLiteral("parse error"));
        return;
    }
    // A receiver may close or even delete this transport while handling a packet, so both are
    // checked after each one before a member is used again.
    QPointer<PollingTransport> self(this);
    bool sawClose = false;
    for (const EngineIoPacket& packet : *packets) {
        // A close packet doesn't cut the loop short: the packets after it are still delivered, and
        // only the next poll is left out.
        if (packet.type == EngineIoPacket::Type::Close)
            sawClose = true;
        Q_EMIT packetReceived(packet);
        if (!self || done_)
            return;
    }
    // The first answer is the handshake: polling goes on once the engine
    // has named the session.
    if (!sawClose && !sid_.isEmpty())
        poll();
}

void PollingTransport::send(const QList<EngineIoPacket>& packets)
{
    if (done_)
        return;
    outgoing_.append(packets);
    flush();
}

void PollingTransport::flush()
{
    // A single POST at a time keeps the packets in order. What is queued meanwhile waits for
    // onPostFinished, and what is queued before the handshake waits for the session id.
    if (done_ || postReply_ || outgoing_.isEmpty() || sid_.isEmpty())
        return;
    // Stay below the server's payload limit; a single larger packet still
    // goes alone, as the server decides about it.
    qsizetype count = 0;
    qsizetype size = 0;
    while (count < outgoing_.size()) {
        // The extra 1 counts the separator between two packets. With a limit of 100 and encoded
        // sizes of 60, 39 and 10, the first two make 60 + 1 + 39 = 100 and fit, while the third
        // would make 111 and waits. A limit of 0 means none.
        size += engineio::encodedSize(outgoing_.at(count)) + (count > 0 ? 1 : 0);
        if (count > 0 && maxPayload_ > 0 && size > maxPayload_)
            break;
        ++count;
    }
    const QList<EngineIoPacket> batch = outgoing_.mid(0, count);
    // The batch leaves the queue before its answer is known. It is not sent again if the POST
    // fails, as that ends the transport.
    outgoing_.remove(0, count);
    postReply_ = startRequest("POST", engineio::encodePayload(batch));
    QNetworkReply* reply = postReply_;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onPostFinished(reply); });
}

void PollingTransport::onPostFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    if (reply != postReply_)
        return;
    postReply_ = nullptr;
    if (done_)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status != 200) {
        fail(QStringLiteral("xhr post error"));
        return;
    }
    // Sends whatever gathered while the POST was under way.
    flush();
}

void PollingTransport::fail(const QString& error)
{
    if (done_)
        return;
    done_ = true;
    Q_EMIT failed(error);
}

void PollingTransport::close(const QList<EngineIoPacket>& farewell)
{
    if (done_)
        return;
    done_ = true;
    // Nothing more will be read, so the waiting poll is aborted. A POST under way still carries
    // packets and is left to finish.
    if (pollReply_) {
        pollReply_->disconnect(this);
        pollReply_->abort();
        pollReply_->deleteLater();
        pollReply_ = nullptr;
    }
    QList<QNetworkReply*> pending;
    if (postReply_) {
        postReply_->disconnect(this);
        pending.append(postReply_);
        postReply_ = nullptr;
    }
    QList<EngineIoPacket> last = outgoing_;
    // Packets still queued go ahead of the farewell. Without a session id there is no session to
    // post to, and both are dropped.
    last.append(farewell);
    outgoing_.clear();
    if (!sid_.isEmpty() && !last.isEmpty()) {
        QNetworkRequest request(requestUrl());
        applyHeaders(request, settings_);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
        pending.append(network_->post(request, engineio::encodePayload(last)));
    }
    if (pending.isEmpty())
        return;
    // The last packets go out on their own; nobody waits for the answers.
    // The manager would abort them with us, so it lives until they end.
    QNetworkAccessManager* network = network_;
    // No request can be started from here on, but poll() and flush() return on done_ before they
    // would use the null pointer.
    network_ = nullptr;
    network->setParent(nullptr);
    auto remaining = std::make_shared<int>(static_cast<int>(pending.size()));
    for (QNetworkReply* reply : pending) {
        // The manager is the connection's context, not this transport, so the handler still runs
        // after the transport is deleted. With two replies the shared count goes 2, 1, 0, and the
        // last one to finish releases the manager.
        connect(reply, &QNetworkReply::finished, network, [reply, network, remaining] {
            reply->deleteLater();
            if (--*remaining == 0)
                network->deleteLater();
        });
    }
}

}  // namespace quillo
