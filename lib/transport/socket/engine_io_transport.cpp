#include "lib/transport/socket/engine_io_transport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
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

QUrl withTransport(QUrl url, const QString& transport)
{
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("transport"));
    query.addQueryItem(QStringLiteral("transport"), transport);
    url.setQuery(query);
    return url;
}

QUrl pollingUrl(const QUrl& endpoint, const QString& sid, quint64 counter)
{
    QUrl url = withTransport(endpoint, QStringLiteral("polling"));
    QUrlQuery query(url);
    // A fresh value per request keeps caches from answering a long poll.
    query.addQueryItem(QStringLiteral("t"), QString::number(QRandomGenerator::global()->generate64() ^ counter, 36));
    if (!sid.isEmpty())
        query.addQueryItem(QStringLiteral("sid"), sid);
    url.setQuery(query);
    return url;
}

}  // namespace

// Writes a closed polling transport's last packets once its write in flight
// has ended, then drops the long poll; gives up after a few seconds.
class PollingFarewell : public QObject {
public:
    PollingFarewell(QNetworkAccessManager* network, QNetworkReply* poll, QNetworkReply* post,
                    QList<EngineIoPacket> packets, std::function<QUrl()> nextUrl, EngineIoTransportSettings settings)
        : network_(network), poll_(poll), post_(post), packets_(std::move(packets)), nextUrl_(std::move(nextUrl)),
          settings_(std::move(settings))
    {
    }

    void start()
    {
        QTimer::singleShot(std::chrono::seconds(5), this, [this] { finish(); });
        if (post_) {
            connect(post_, &QNetworkReply::finished, this, [this] { sendLast(); });
            return;
        }
        sendLast();
    }

private:
    void sendLast()
    {
        if (packets_.isEmpty()) {
            finish();
            return;
        }
        QNetworkRequest request(nextUrl_());
        applyHeaders(request, settings_);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain;charset=UTF-8"));
        QNetworkReply* reply = network_->post(request, engineio::encodePayload(packets_));
        packets_.clear();
        connect(reply, &QNetworkReply::finished, this, [this] { finish(); });
    }

    void finish()
    {
        if (finished_)
            return;
        finished_ = true;
        if (poll_ && poll_->isRunning())
            poll_->abort();
        deleteLater();
    }

    QNetworkAccessManager* network_;
    QPointer<QNetworkReply> poll_;
    QPointer<QNetworkReply> post_;
    QList<EngineIoPacket> packets_;
    std::function<QUrl()> nextUrl_;
    EngineIoTransportSettings settings_;
    bool finished_ = false;
};

EngineIoTransport::~EngineIoTransport() = default;

// ---- WebSocket ------------------------------------------------------------

WebSocketTransport::WebSocketTransport(EngineIoTransportSettings settings, QObject* parent)
    : EngineIoTransport(parent), settings_(std::move(settings))
{
}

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
    connect(socket_, &QWebSocket::binaryMessageReceived, this, [this](const QByteArray& message) {
        if (!done_)
            Q_EMIT packetReceived(EngineIoPacket::bytes(message));
    });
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
    for (const EngineIoPacket& packet : packets) {
        if (packet.binary)
            socket_->sendBinaryMessage(packet.data);
        else
            socket_->sendTextMessage(QString::fromUtf8(engineio::encodeText(packet)));
    }
}

void WebSocketTransport::close(const QList<EngineIoPacket>& farewell)
{
    if (!done_ && open_)
        send(farewell);
    done_ = true;
    if (socket_) {
        socket_->disconnect(this);
        socket_->close();
    }
}

// ---- Polling --------------------------------------------------------------

PollingTransport::PollingTransport(EngineIoTransportSettings settings, QObject* parent)
    : EngineIoTransport(parent), settings_(std::move(settings)), network_(new QNetworkAccessManager(this))
{
    network_->setAutoDeleteReplies(false);
}

PollingTransport::~PollingTransport()
{
    done_ = true;
    for (QNetworkReply* reply : {pollReply_, postReply_}) {
        if (reply) {
            reply->disconnect(this);
            reply->abort();
            reply->deleteLater();
        }
    }
}

QUrl PollingTransport::requestUrl() const
{
    return pollingUrl(settings_.endpoint, sid_, requestCounter_);
}

QNetworkReply* PollingTransport::startRequest(const QByteArray& verb, const QByteArray& body)
{
    ++requestCounter_;
    QNetworkRequest request(requestUrl());
    applyHeaders(request, settings_);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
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
    QPointer<PollingTransport> self(this);
    bool sawClose = false;
    for (const EngineIoPacket& packet : *packets) {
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
    if (done_ || postReply_ || outgoing_.isEmpty() || sid_.isEmpty())
        return;
    // Stay below the server's payload limit; a single larger packet still
    // goes alone, as the server decides about it.
    qsizetype count = 0;
    qsizetype size = 0;
    while (count < outgoing_.size()) {
        size += engineio::encodedSize(outgoing_.at(count)) + (count > 0 ? 1 : 0);
        if (count > 0 && maxPayload_ > 0 && size > maxPayload_)
            break;
        ++count;
    }
    const QList<EngineIoPacket> batch = outgoing_.mid(0, count);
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
    QList<EngineIoPacket> last = outgoing_;
    last.append(farewell);
    outgoing_.clear();
    if (sid_.isEmpty() || (last.isEmpty() && !postReply_)) {
        if (pollReply_) {
            pollReply_->disconnect(this);
            pollReply_->abort();
        }
        return;
    }
    // The last packets (a namespace disconnect, the close packet) must reach
    // the server after the write in flight, since it refuses overlapping
    // writes, and before the long poll goes, whose loss it counts as a
    // transport error. The farewell outlives this transport to see to it.
    auto* goodbye = new PollingFarewell(
        network_, pollReply_, postReply_, std::move(last),
        [settings = settings_, sid = sid_, counter = requestCounter_]() mutable {
            return pollingUrl(settings.endpoint, sid, ++counter);
        },
        settings_);
    for (QNetworkReply* reply : {pollReply_, postReply_}) {
        if (reply)
            reply->disconnect(this);
    }
    network_->setParent(goodbye);
    network_ = nullptr;
    pollReply_ = nullptr;
    postReply_ = nullptr;
    goodbye->start();
}

}  // namespace quillo
