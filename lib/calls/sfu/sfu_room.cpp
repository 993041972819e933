/*
 * Runs one client session with an SFU: signalling over a WebSocket, one peer that receives and a
 * second that sends microphone and camera. connect loads the codec and join opens the socket; the
 * SFU's join message and its first offer follow, and the wait ends when the receiving peer
 * connects. A broken link goes through interrupted, dropSession and rejoin, while lost and
 * disconnect close the room for good. Coroutines and timers remember generation_, which changes
 * when a session starts or ends, and give up after a wait if it moved on.
 */
#include "lib/calls/sfu/sfu_room.h"

#include "lib/base/detached_task.h"
#include "lib/base/lazy_library.h"
#include "lib/base/logger.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/sfu/sfu_signal_codec.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <stdexcept>

namespace quillo {

namespace {

// The two limits follow each other: 10 s from opening the socket to the join message, then 15 s
// until the subscriber connects, so one attempt can take nearly 25 s. The failure texts in join
// and onJoin name these numbers and must change with them.
constexpr std::chrono::milliseconds kJoinTimeout{10000};
constexpr std::chrono::milliseconds kConnectTimeout{15000};
// The liveness watch: its tick, and the silence that counts as a lost link.
constexpr int kLivenessTickMs = 250;
// Compared once per tick, so a silent link is noticed after roughly 3 to 3.25 s. The log line in
// checkLiveness spells out the 3 s.
constexpr qint64 kSilenceMs = 3000;
// What the client announces on /rtc: the signalling protocol version of the
// SDK generation the test SFU was written against.
const char* const kProtocolVersion = "17";
const char* const kSdkName = "cpp";
const char* const kSdkVersion = "0.1.0";

void logLine(const QString& text)
{
    debugLog(QStringLiteral("[SfuRoom] ") + text);
}

bool isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

// Whatever is not "VIDEO", a missing type included, counts as audio. lineDecoding builds a
// renderer only for the kind "video".
QString kindOfTrackType(const QString& type)
{
    return type == QLatin1String("VIDEO") ? QStringLiteral("video") : QStringLiteral("audio");
}

// Absent fields turn into empty texts and false, as the Qt JSON getters give defaults instead of
// failing. Speaking, quality and subscribed are not part of what is read here, so
// onParticipantUpdate copies them over from the entry it replaces.
SfuParticipant participantFrom(const QJsonObject& info)
{
    SfuParticipant participant;
    participant.sid = info.value(QLatin1String("sid")).toString();
    participant.identity = info.value(QLatin1String("identity")).toString();
    participant.name = info.value(QLatin1String("name")).toString();
    const QJsonObject attributes = info.value(QLatin1String("attributes")).toObject();
    for (auto it = attributes.begin(); it != attributes.end(); ++it)
        participant.attributes.insert(it.key(), it.value().toString());
    participant.canPublish =
        info.value(QLatin1String("permission")).toObject().value(QLatin1String("canPublish")).toBool();
    for (const QJsonValue& value : info.value(QLatin1String("tracks")).toArray()) {
        const QJsonObject track = value.toObject();
        SfuPublication publication;
        publication.sid = track.value(QLatin1String("sid")).toString();
        publication.kind = kindOfTrackType(track.value(QLatin1String("type")).toString());
        publication.source = track.value(QLatin1String("source")).toString();
        publication.muted = track.value(QLatin1String("muted")).toBool();
        participant.publications.append(publication);
    }
    return participant;
}

// The pointer leads into the participant's own list: it holds only as long as that participant
// lives and its publications are not changed.
const SfuPublication* publicationOf(const SfuParticipant& participant, const QString& sid)
{
    for (const SfuPublication& publication : participant.publications) {
        if (publication.sid == sid)
            return &publication;
    }
    return nullptr;
}

// webrtcbin 1.22 names a sent track only in its a=ssrc lines; the SFU maps
// a line to its track through the a=msid line, whose track id is the cid of
// the add request. Adds that line to every section that lacks one, and gives
// the first track id.
QString withMsidLines(const QString& sdp, QString& firstTrackId)
{
    // From "a=ssrc:1234 msid:s1 t1" this captures the stream id "s1" and the track id "t1".
    static const QRegularExpression ssrcMsid(QStringLiteral("^a=ssrc:\\d+ msid:(\\S+) (\\S+)"));
    QStringList lines = sdp.split(QStringLiteral("\r\n"));
    int sectionStart = -1;
    // Handles the section from sectionStart up to, but not including, `end`, and returns how many
    // lines it inserted, 0 or 1. The lines before the first m= line belong to no section and are
    // passed over.
    auto finish = [&](int end) {
        if (sectionStart < 0)
            return 0;
        QString msid;
        int midLine = -1;
        for (int i = sectionStart; i < end; ++i) {
            if (lines[i].startsWith(QLatin1String("a=msid:")))
                return 0;
            if (lines[i].startsWith(QLatin1String("a=mid:")))
                midLine = i;
            const QRegularExpressionMatch match = ssrcMsid.match(lines[i]);
            if (match.hasMatch() && msid.isEmpty()) {
                msid = match.captured(1) + QLatin1Char(' ') + match.captured(2);
                if (firstTrackId.isEmpty())
                    firstTrackId = match.captured(2);
            }
        }
        if (msid.isEmpty())
            return 0;
        // The new line goes right behind a=mid, or to the end of a section that has none. With
        // a=mid at index 12 it lands at 13 and everything after it moves down by one.
        lines.insert(midLine >= 0 ? midLine + 1 : end, QStringLiteral("a=msid:") + msid);
        return 1;
    };
    for (int i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QLatin1String("m="))) {
            // The insertion moved the m= line just found. If it was at 20 and a line went in
            // before it, it is now at 21; without the correction the loop would meet the same m=
            // line twice and start the section one line early.
            i += finish(i);
            sectionStart = i;
        }
    }
    // No further m= line closes the last section, so it is finished here.
    finish(lines.size());
    return lines.join(QStringLiteral("\r\n"));
}

// The track id of the a=msid line of the last section of this kind ("audio",
// "video"): a renegotiated offer's new line comes last.
QString trackIdOfKind(const QString& sdp, const QString& kind)
{
    QString found;
    bool inKind = false;
    const QStringList lines = sdp.split(QStringLiteral("\r\n"));
    for (const QString& line : lines) {
        // The blank after the kind makes the match exact. Within such a section "a=msid:s1 t1"
        // loses its first 7 characters and the second word, "t1", is kept; a later match replaces
        // an earlier one.
        if (line.startsWith(QLatin1String("m=")))
            inKind = line.startsWith(QLatin1String("m=") + kind + QLatin1Char(' '));
        else if (inKind && line.startsWith(QLatin1String("a=msid:")))
            found = line.mid(7).section(QLatin1Char(' '), 1, 1);
    }
    return found;
}

// Completes a waiter on a later turn of the event loop: the waiter may end
// the room, which must not happen inside one of its sockets' or pipelines'
// signals.
template <class T> void completeLater(Completer<T> completer, std::exception_ptr error)
{
    // The call is tied to the application object and not to the room, so the waiter is still
    // answered when the room is destroyed before the next turn. The completer is copied into the
    // call, since its holder may be gone by then.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completer, error]() mutable { completer.completeError(error); },
        Qt::QueuedConnection);
}

void completeLater(Completer<void> completer)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completer]() mutable { completer.complete(); }, Qt::QueuedConnection);
}

void completeLater(Completer<QJsonObject> completer, QJsonObject value)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completer, value]() mutable { completer.complete(value); },
        Qt::QueuedConnection);
}

QString errorOf(const QString& what, const std::string& detail)
{
    return what + QStringLiteral(": ") + QString::fromStdString(detail);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new kind lacks a name. The last return
// is reached only by a value outside the enumeration.
QString sfuRoomEventKindName(SfuRoomEventKind kind)
{
    switch (kind) {
    case SfuRoomEventKind::ParticipantConnected: return QStringLiteral("participantConnected");
    case SfuRoomEventKind::ParticipantDisconnected: return QStringLiteral("participantDisconnected");
    case SfuRoomEventKind::ParticipantPermissionChanged: return QStringLiteral("participantPermissionChanged");
    case SfuRoomEventKind::TrackPublished: return QStringLiteral("trackPublished");
    case SfuRoomEventKind::TrackUnpublished: return QStringLiteral("trackUnpublished");
    case SfuRoomEventKind::TrackSubscribed: return QStringLiteral("trackSubscribed");
    case SfuRoomEventKind::TrackUnsubscribed: return QStringLiteral("trackUnsubscribed");
    case SfuRoomEventKind::TrackMuted: return QStringLiteral("trackMuted");
    case SfuRoomEventKind::TrackUnmuted: return QStringLiteral("trackUnmuted");
    case SfuRoomEventKind::LocalPermissionsChanged: return QStringLiteral("localPermissionsChanged");
    case SfuRoomEventKind::Disconnected: return QStringLiteral("disconnected");
    case SfuRoomEventKind::ActiveSpeakersChanged: return QStringLiteral("activeSpeakersChanged");
    case SfuRoomEventKind::ConnectionQualityChanged: return QStringLiteral("connectionQualityChanged");
    case SfuRoomEventKind::ParticipantAttributesChanged: return QStringLiteral("participantAttributesChanged");
    case SfuRoomEventKind::Reconnecting: return QStringLiteral("reconnecting");
    case SfuRoomEventKind::Reconnected: return QStringLiteral("reconnected");
    }
    return QStringLiteral("unknown");
}

// The connect under way: its result and its time-out.
struct SfuRoom::Pending {
    Completer<void> done;
    std::unique_ptr<ClockTimer> deadline;
    // Set by onJoin. It tells the wait for the join message from the wait for the subscriber's
    // connection, and makes a second join message of the same attempt have no effect.
    bool joined = false;
};

// A clock given in the options is shared; otherwise the application's clock is wrapped with a
// deleter that does nothing, because the room does not own it. The liveness timer is only prepared
// here and first started by subscriberConnected.
SfuRoom::SfuRoom(SfuRoomOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)),
      clock_(options_.clock ? options_.clock : std::shared_ptr<Clock>(&appClock(), [](Clock*) {})),
      backend_(options_.sources)
{
    if (!options_.modulePath.isEmpty())
        ownCodecLibrary_ = std::make_unique<LazyLibrary>(QStringLiteral("SfuSignal"), options_.modulePath,
                                                         moduleEntryBinder(kSfuSignalCodecEntry, ownCodec_));
    liveness_.setInterval(kLivenessTickMs);
    QObject::connect(&liveness_, &QTimer::timeout, this, &SfuRoom::checkLiveness);
}

// Does nothing more if the room is already closed. Otherwise a connect or a publication still
// waiting is told that the room was disconnected.
SfuRoom::~SfuRoom()
{
    disconnect();
}

namespace {

// The process's codec, in the webrtcbin module beside the executable.
struct DefaultCodec {
    // Declared before the library because the binder below is given this variable, which must be
    // initialised by then.
    SfuSignalCodec* codec = nullptr;
    LazyLibrary library{QStringLiteral("SfuSignal"), WebRtcModuleLoader::defaultPath(),
                        moduleEntryBinder(kSfuSignalCodecEntry, codec)};
};

}  // namespace

QCoro::Task<void> SfuRoom::loadCodec()
{
    // Opening the module reads it and the GStreamer libraries it pulls in:
    // on a worker, the first time; later rooms find it open.
    if (ownCodecLibrary_) {
        co_await ownCodecLibrary_->loadOnWorker();
        codec_ = ownCodec_;
    } else {
        // Built by the first room that has no module path of its own, then shared by the later
        // ones for the life of the process.
        static DefaultCodec shared;
        co_await shared.library.loadOnWorker();
        codec_ = shared.codec;
    }
}

QList<SfuParticipant> SfuRoom::remoteParticipants() const
{
    return remotes_;
}

quint64 SfuRoom::remoteAudioBuffers() const
{
    return subscriber_ ? subscriber_->audioBuffers() : 0;
}

// Without a subscriber this is a fixed -200.0, as the buffer count above is 0, so both can be read
// before media exists and between two sessions.
double SfuRoom::remoteAudioLevelDb() const
{
    return subscriber_ ? subscriber_->audioLevelDb() : -200.0;
}

QCoro::Task<void> SfuRoom::connect(QString url, QString token)
{
    // url_ stays set once the address has passed the checks below, so a connect that fails later
    // uses the room up and a new try needs a new room. An address refused by those checks leaves
    // the room as it was.
    if (socket_ || closed_ || !url_.isEmpty())
        throw std::runtime_error("SfuRoom: connect runs once per room");
    const QUrl base(url);
    if (!base.isValid() || (base.scheme() != QLatin1String("ws") && base.scheme() != QLatin1String("wss")))
        throw std::runtime_error("SfuRoom: not a WebSocket URL");
    // The token is a credential for the room: it never goes out in clear to
    // another machine when the API it came from was reached over TLS.
    if (base.scheme() == QLatin1String("ws") && !isLoopbackHost(base.host()) &&
        QUrl(options_.apiBase).scheme() == QLatin1String("https"))
        throw std::runtime_error("SfuRoom: refusing a plain ws:// SFU behind an https:// API");
    token_ = token;
    url_ = url;
    // The codec lives in the webrtcbin module: a missing module fails here,
    // naming the file.
    QPointer<SfuRoom> self(this);
    // The text is kept and thrown only after the next check, so that a room closed during the load
    // reports "disconnected" and not the codec error.
    QString unavailable;
    try {
        co_await loadCodec();
    } catch (const std::exception& error) {
        unavailable = errorOf(QStringLiteral("SfuRoom: the signalling codec is unavailable"), error.what());
    }
    // The pointer is tested first: closed_ may be read only while the room still exists.
    if (!self || closed_)
        throw std::runtime_error("SfuRoom: disconnected");
    if (!unavailable.isEmpty())
        throw std::runtime_error(unavailable.toStdString());
    co_await join();
}

// One attempt at a session, used by connect and by each rejoin. It reads url_ and token_ from the
// room, so a token the SFU refreshed meanwhile is the one sent. It returns when the subscriber is
// connected and throws when fail or disconnect ends the attempt.
QCoro::Task<void> SfuRoom::join()
{
    const QUrl base(url_);
    QUrl target = base;
    QString path = target.path();
    // Paths "/sfu" and "/sfu/" both become "/sfu/rtc", and an empty path or "/" becomes "/rtc".
    if (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    target.setPath(path + QStringLiteral("/rtc"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("auto_subscribe"), QStringLiteral("1"));
    query.addQueryItem(QStringLiteral("sdk"), QString::fromLatin1(kSdkName));
    query.addQueryItem(QStringLiteral("version"), QString::fromLatin1(kSdkVersion));
    query.addQueryItem(QStringLiteral("protocol"), QString::fromLatin1(kProtocolVersion));
    target.setQuery(query);
    QNetworkRequest request(target);
    // The token travels in a header and so does not appear in the request's address.
    request.setRawHeader("Authorization", "Bearer " + token_.toUtf8());

    const quint64 generation = ++generation_;
    // Created before the socket is opened: the handlers below take pending_ as the sign that a
    // failure belongs to this attempt and not to a running session.
    pending_ = std::make_unique<Pending>();
    socket_ = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QObject::connect(socket_, &QWebSocket::binaryMessageReceived, this, &SfuRoom::onBinary);
    QObject::connect(socket_, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this](QAbstractSocket::SocketError) {
                         // Without a socket the session was already given up and there is nothing
                         // to report. The two handlers lead to the same ends, and the first to act
                         // cuts the socket's signals to this room, so one break is handled once.
                         if (!socket_)
                             return;
                         const QString text = socket_->errorString();
                         if (pending_)
                             fail(QStringLiteral("SfuRoom: the signalling connection failed: ") + text);
                         else
                             interrupted(QStringLiteral("SIGNAL_CLOSE"));
                     });
    QObject::connect(socket_, &QWebSocket::disconnected, this, [this] {
        if (pending_)
            fail(QStringLiteral("SfuRoom: the signalling connection closed"));
        else if (connected_)
            interrupted(QStringLiteral("SIGNAL_CLOSE"));
    });
    QPointer<SfuRoom> self(this);
    // Onjoin replaces this timer with the one for the second stage. The generation test keeps a
    // late call from failing a newer attempt.
    pending_->deadline = clock_->start(kJoinTimeout, [self, generation] {
        if (self && self->generation_ == generation && self->pending_ && !self->pending_->joined)
            self->fail(QStringLiteral("SfuRoom: no join answer in 10 s"));
    });
    logLine(QStringLiteral("connecting to ") + base.host());
    socket_->open(request);
    // Copies of a completer share one result. The copy is needed because fail and
    // subscriberConnected move pending_ away before this coroutine resumes.
    const Completer<void> done = pending_->done;
    co_await done.future();
}

// Ends the attempt under way with this reason and does nothing when none is. The first connect
// closes the room with it; an attempt of a rejoin only clears the session.
void SfuRoom::fail(const QString& reason)
{
    if (!pending_)
        return;
    logLine(QStringLiteral("connect failed: ") + reason);
    // Taken out before the teardown: disconnect would otherwise find pending_ and complete it with
    // its own "disconnected", and the real reason would be lost.
    std::unique_ptr<Pending> pending = std::move(pending_);
    // A failed rejoin leaves the room to its next attempt.
    if (reconnecting_)
        dropSession();
    else
        disconnect();
    completeLater(pending->done, std::make_exception_ptr(std::runtime_error(reason.toStdString())));
}

// Closes a room whose session ended from the other side or whose rejoins are used up, and reports
// it with a Disconnected event. disconnect, the caller's own way out, emits no such event.
void SfuRoom::lost(const QString& reason)
{
    if (closed_)
        return;
    logLine(QStringLiteral("connection lost: ") + reason);
    liveness_.stop();
    releaseMedia();
    closed_ = true;
    connected_ = false;
    reconnecting_ = false;
    retryTimer_.reset();
    pingTimer_.reset();
    pongDeadline_.reset();
    ++generation_;
    if (socket_) {
        // The signals are cut before the abort, so that closing the socket cannot call back into
        // the handlers of join.
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    // Emitted directly, because emitEvent stays silent once closed_ is set.
    SfuRoomEvent record;
    record.kind = SfuRoomEventKind::Disconnected;
    record.reason = reason;
    emit event(record);
}

// Closes the room for good at the caller's wish; a second call returns at once. Waiting coroutines
// are not resumed in here but on a later turn of the event loop.
void SfuRoom::disconnect()
{
    if (closed_)
        return;
    // Set first, so that the teardown below emits no events and a nested call ends at the check
    // above.
    closed_ = true;
    reconnecting_ = false;
    retryTimer_.reset();
    liveness_.stop();
    // Everything still under way belongs to an older generation from now on.
    ++generation_;
    pingTimer_.reset();
    pongDeadline_.reset();
    if (socket_) {
        // A leave can be sent only over an open socket and with a loaded codec. A room still
        // connecting just closes its socket.
        if (socket_->state() == QAbstractSocket::ConnectedState && codec_) {
            QJsonObject leave{{QStringLiteral("reason"), QStringLiteral("CLIENT_INITIATED")}};
            std::string bytes;
            std::string error;
            const QJsonObject request{{QStringLiteral("leave"), leave}};
            if (codec_->encodeRequest(QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(), bytes,
                                      error)) {
                socket_->sendBinaryMessage(QByteArray::fromStdString(bytes));
                // Pushes the leave towards the network before the socket is closed and its signals
                // no longer matter to the room.
                socket_->flush();
            }
        }
        socket_->disconnect(this);
        socket_->close();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    releaseMedia();
    connected_ = false;
    if (pending_) {
        std::unique_ptr<Pending> pending = std::move(pending_);
        completeLater(pending->done, std::make_exception_ptr(std::runtime_error("SfuRoom: disconnected")));
    }
    if (trackPublished_) {
        auto waiting = std::move(trackPublished_);
        completeLater(*waiting, std::make_exception_ptr(std::runtime_error("SfuRoom: disconnected")));
    }
}

// Frees both peers, the streams, the camera track and the renderers, but no signalling state: the
// ids, candidate queues and flags of the session are reset by dropSession. Peers close before the
// streams they were created with are disposed.
void SfuRoom::releaseMedia()
{
    if (subscriber_) {
        // Closing a peer may change its state, and the handlers would take that for a broken link.
        subscriber_->disconnect(this);
        subscriber_->close();
        subscriber_.reset();
    }
    if (publisher_) {
        publisher_->disconnect(this);
        publisher_->close();
        publisher_.reset();
    }
    if (microphoneStream_) {
        microphoneStream_->dispose();
        microphoneStream_.reset();
    }
    cameraTrack_.reset();
    cameraSid_.clear();
    cameraMuted_ = false;
    // Takes the first entry again each time, since dropRemoteVideo erases it from the map and an
    // iterator to it would no longer hold.
    while (!remoteRenderers_.empty())
        dropRemoteVideo(remoteRenderers_.begin()->first);
    if (subscriberStream_) {
        subscriberStream_->dispose();
        subscriberStream_.reset();
    }
}

// Puts the sending side back to unpublished while the session and the subscriber go on. The camera
// goes too, because it is a line of the same peer. Queue and flag are reset so that candidates for
// the next publisher wait for its own answer.
void SfuRoom::dropMicrophone()
{
    if (publisher_) {
        publisher_->disconnect(this);
        publisher_->close();
        publisher_.reset();
    }
    if (microphoneStream_) {
        microphoneStream_->dispose();
        microphoneStream_.reset();
    }
    publisherCandidates_.clear();
    publisherRemoteSet_ = false;
    microphoneSid_.clear();
    microphoneMuted_ = false;
    cameraTrack_.reset();
    cameraSid_.clear();
    cameraMuted_ = false;
}

// The room keeps the renderer; callers only borrow it. The answer is null for audio, for an
// unknown id and for a video track whose first frame has not been decoded yet.
VideoRenderer* SfuRoom::remoteVideo(const QString& trackSid) const
{
    const auto found = remoteRenderers_.find(trackSid);
    return found == remoteRenderers_.end() ? nullptr : found->second.get();
}

void SfuRoom::dropRemoteVideo(const QString& trackSid)
{
    // Audio tracks have no entry, so the TrackUnsubscribed events of both kinds can pass through
    // here.
    const auto found = remoteRenderers_.find(trackSid);
    if (found == remoteRenderers_.end())
        return;
    // Its holder hears of the unsubscription first; the renderer goes on
    // the next turn.
    VideoRenderer* renderer = found->second.release();
    remoteRenderers_.erase(found);
    renderer->dispose();
    renderer->deleteLater();
}

// The common way out for events about participants and tracks. The renderer of an unsubscribed
// track is dropped even when the room is closed and the event itself is held back.
void SfuRoom::emitEvent(SfuRoomEventKind kind, const QString& identity, const QString& trackSid, const QString& reason)
{
    if (kind == SfuRoomEventKind::TrackUnsubscribed)
        dropRemoteVideo(trackSid);
    if (closed_)
        return;
    SfuRoomEvent record;
    record.kind = kind;
    record.identity = identity;
    record.trackSid = trackSid;
    record.reason = reason;
    emit event(record);
}

// The request must hold one key, which names the message, as in {"mute": {...}}: the name is read
// from the first entry, and an empty object has none. Without a socket the request is dropped
// silently, and one that cannot be encoded is only logged.
void SfuRoom::send(const QJsonObject& request)
{
    if (!socket_ || !codec_)
        return;
    std::string bytes;
    std::string error;
    const QString kind = request.begin().key();
    if (!codec_->encodeRequest(QJsonDocument(request).toJson(QJsonDocument::Compact).toStdString(), bytes, error)) {
        logLine(QStringLiteral("cannot encode ") + kind + QStringLiteral(": ") + QString::fromStdString(error));
        return;
    }
    // The kind and the size are logged, not the content.
    logLine(QStringLiteral("sent ") + kind + QStringLiteral(" (") + QString::number(bytes.size()) +
            QStringLiteral(" bytes)"));
    socket_->sendBinaryMessage(QByteArray::fromStdString(bytes));
}

void SfuRoom::onBinary(const QByteArray& frame)
{
    if (closed_ || !codec_)
        return;
    std::string json;
    std::string error;
    if (!codec_->decodeResponse(frame.toStdString(), json, error)) {
        logLine(QStringLiteral("dropped a frame: ") + QString::fromStdString(error));
        return;
    }
    const QJsonObject response = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    // onResponse reads the first entry without a test of its own, so an empty object has to stop
    // here.
    if (response.isEmpty())
        return;
    logLine(QStringLiteral("received ") + response.begin().key() + QStringLiteral(" (") +
            QString::number(frame.size()) + QStringLiteral(" bytes)"));
    onResponse(response);
}

// Sends each message on by the name of its first entry; names without a branch are ignored. A
// waiter for a publication is moved out of trackPublished_ before it is answered, so the slot is
// free for the next addTrack and a second answer finds nobody.
void SfuRoom::onResponse(const QJsonObject& response)
{
    const QString kind = response.begin().key();
    const QJsonValue value = response.begin().value();
    if (kind == QLatin1String("join"))
        onJoin(value.toObject());
    else if (kind == QLatin1String("offer"))
        onSubscriberOffer(value.toObject());
    else if (kind == QLatin1String("answer"))
        onPublisherAnswer(value.toObject());
    else if (kind == QLatin1String("trickle"))
        onTrickle(value.toObject());
    else if (kind == QLatin1String("update"))
        onParticipantUpdate(value.toObject().value(QLatin1String("participants")).toArray());
    else if (kind == QLatin1String("requestResponse")) {
        const QJsonObject refusal = value.toObject();
        // Only a refusal that carries the addTrack request ends the wait; refusals of other
        // requests leave it alone.
        if (refusal.contains(QLatin1String("addTrack")) && trackPublished_) {
            auto waiting = std::move(trackPublished_);
            const QString reason = QStringLiteral("SfuRoom: the SFU refused the track: ") +
                                   refusal.value(QLatin1String("reason")).toString() + QStringLiteral(" (") +
                                   refusal.value(QLatin1String("message")).toString() + QLatin1Char(')');
            completeLater(*waiting, std::make_exception_ptr(std::runtime_error(reason.toStdString())));
        }
    } else if (kind == QLatin1String("trackPublished")) {
        if (trackPublished_) {
            auto waiting = std::move(trackPublished_);
            completeLater(*waiting, value.toObject());
        }
    } else if (kind == QLatin1String("refreshToken")) {
        // The token a later join of this room is to use.
        if (value.isString() && !value.toString().isEmpty())
            token_ = value.toString();
    } else if (kind == QLatin1String("leave"))
        onLeave(value.toObject());
    else if (kind == QLatin1String("pongResp") || kind == QLatin1String("pong"))
        pongDeadline_.reset();
    else if (kind == QLatin1String("mute")) {
        // The SFU muted our own track.
        const QJsonObject mute = value.toObject();
        if (mute.value(QLatin1String("sid")).toString() == microphoneSid_ && microphoneStream_) {
            // The new state is kept and applied to the tracks but not sent back. A later
            // setMicrophoneEnabled compares with it, so enabling after such a mute does send an
            // unmute.
            microphoneMuted_ = mute.value(QLatin1String("muted")).toBool();
            for (const MediaTrackPtr& track : microphoneStream_->audioTracks())
                track->setEnabled(!microphoneMuted_);
            emitEvent(microphoneMuted_ ? SfuRoomEventKind::TrackMuted : SfuRoomEventKind::TrackUnmuted, {},
                      microphoneSid_);
        }
    } else if (kind == QLatin1String("speakersChanged")) {
        // The event lists the participants this message calls active. Someone the message does not
        // mention keeps the old speaking flag and is not in the list.
        SfuRoomEvent changed;
        changed.kind = SfuRoomEventKind::ActiveSpeakersChanged;
        for (const QJsonValue& speaker : value.toObject().value(QLatin1String("speakers")).toArray()) {
            const QJsonObject info = speaker.toObject();
            const QString sid = info.value(QLatin1String("sid")).toString();
            const bool active = info.value(QLatin1String("active")).toBool();
            if (sid == local_.sid) {
                local_.speaking = active;
                if (active)
                    changed.speakers.append(local_.identity);
            }
            for (SfuParticipant& participant : remotes_) {
                if (participant.sid != sid)
                    continue;
                participant.speaking = active;
                if (active)
                    changed.speakers.append(participant.identity);
            }
        }
        if (!closed_)
            emit event(changed);
    } else if (kind == QLatin1String("connectionQuality")) {
        for (const QJsonValue& entry : value.toObject().value(QLatin1String("updates")).toArray()) {
            const QJsonObject info = entry.toObject();
            const QString sid = info.value(QLatin1String("participantSid")).toString();
            const QString quality = info.value(QLatin1String("quality")).toString();
            SfuParticipant* concerned = sid == local_.sid ? &local_ : nullptr;
            for (SfuParticipant& participant : remotes_) {
                if (participant.sid == sid)
                    concerned = &participant;
            }
            // An id that belongs to nobody known and a quality that did not change produce no
            // event.
            if (!concerned || concerned->quality == quality)
                continue;
            concerned->quality = quality;
            SfuRoomEvent changed;
            changed.kind = SfuRoomEventKind::ConnectionQualityChanged;
            // An empty identity stands for the local participant, as in the mute events for our
            // own microphone.
            changed.identity = concerned == &local_ ? QString() : concerned->identity;
            changed.quality = quality;
            if (!closed_)
                emit event(changed);
        }
    }
}

// Second stage of an attempt: takes over the participants, the ICE servers and the ping settings,
// then waits for the subscriber. The room does not count as connected yet.
void SfuRoom::onJoin(const QJsonObject& join)
{
    if (!pending_ || pending_->joined)
        return;
    pending_->joined = true;
    local_ = participantFrom(join.value(QLatin1String("participant")).toObject());
    // The list is replaced without events, on a rejoin too. Participants already present are found
    // through remoteParticipants and are not announced one by one.
    remotes_.clear();
    for (const QJsonValue& value : join.value(QLatin1String("otherParticipants")).toArray())
        remotes_.append(participantFrom(value.toObject()));
    iceServers_.clear();
    for (const QJsonValue& value : join.value(QLatin1String("iceServers")).toArray()) {
        const QJsonObject server = value.toObject();
        iceServers_.append(QVariantMap{
            {QStringLiteral("urls"), server.value(QLatin1String("urls")).toVariant().toStringList()},
            {QStringLiteral("username"), server.value(QLatin1String("username")).toString()},
            {QStringLiteral("credential"), server.value(QLatin1String("credential")).toString()},
        });
    }
    // Both values are used as seconds. A missing one reads as 0, which turns the pings off, or for
    // pingTimeout_ only the deadline for an answer.
    pingInterval_ = join.value(QLatin1String("pingInterval")).toInt();
    pingTimeout_ = join.value(QLatin1String("pingTimeout")).toInt();
    const quint64 generation = generation_;
    QPointer<SfuRoom> self(this);
    pending_->deadline = clock_->start(kConnectTimeout, [self, generation] {
        if (self && self->generation_ == generation && self->pending_)
            self->fail(QStringLiteral("SfuRoom: the subscriber did not connect in 15 s"));
    });
    startPing();
}

// Starts a timer for one ping; its callback sends the ping and calls this method again. The chain
// ends by itself when the generation has changed.
void SfuRoom::startPing()
{
    if (pingInterval_ <= 0)
        return;
    QPointer<SfuRoom> self(this);
    const quint64 generation = generation_;
    pingTimer_ = clock_->start(std::chrono::seconds(pingInterval_), [self, generation] {
        if (!self || self->generation_ != generation)
            return;
        const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(self->clock_->now()).count();
        // The timestamp goes as text, so that the 64-bit number does not pass through a JSON
        // double.
        self->send(
            QJsonObject{{QStringLiteral("pingReq"), QJsonObject{{QStringLiteral("timestamp"), QString::number(now)}}}});
        // A deadline already running is not extended by the next ping. With an interval of 10 and
        // a time-out of 15, the ping at 10 s sets the deadline to 25 s and the ping at 20 s leaves
        // it there; without a pong by then the link counts as broken. A pong clears it, and the
        // next ping sets a new one.
        if (!self->pongDeadline_ && self->pingTimeout_ > 0) {
            self->pongDeadline_ = self->clock_->start(std::chrono::seconds(self->pingTimeout_), [self, generation] {
                if (self && self->generation_ == generation)
                    self->interrupted(QStringLiteral("PING_TIMEOUT"));
            });
        }
        self->startPing();
    });
}

// Compares each reported participant with the stored one and emits the differences as events. The
// stored list is changed before the events about a remote participant go out, so a listener that
// reads remoteParticipants sees the new state.
void SfuRoom::onParticipantUpdate(const QJsonArray& participants)
{
    for (const QJsonValue& value : participants) {
        const QJsonObject info = value.toObject();
        SfuParticipant next = participantFrom(info);
        const bool gone = info.value(QLatin1String("state")).toString() == QLatin1String("DISCONNECTED");
        // Our own entry arrives among the others. It updates local_, reports only a change of the
        // right to publish, and never enters the remote list.
        if (next.sid == local_.sid || next.identity == local_.identity) {
            const bool changed = next.canPublish != local_.canPublish;
            local_ = next;
            if (changed)
                emitEvent(SfuRoomEventKind::LocalPermissionsChanged);
            continue;
        }
        int index = -1;
        for (int i = 0; i < remotes_.size(); ++i) {
            if (remotes_[i].sid == next.sid)
                index = i;
        }
        if (gone) {
            if (index < 0)
                continue;
            // The events run over a copy already taken out of the list. Per track the order is
            // unsubscribed, then unpublished, and the participant's own departure comes last.
            // Someone who leaves without ever having been listed causes no event.
            const SfuParticipant old = remotes_.takeAt(index);
            for (const SfuPublication& publication : old.publications) {
                if (publication.subscribed)
                    emitEvent(SfuRoomEventKind::TrackUnsubscribed, old.identity, publication.sid);
                emitEvent(SfuRoomEventKind::TrackUnpublished, old.identity, publication.sid);
            }
            emitEvent(SfuRoomEventKind::ParticipantDisconnected, old.identity);
            continue;
        }
        if (index < 0) {
            remotes_.append(next);
            emitEvent(SfuRoomEventKind::ParticipantConnected, next.identity);
            for (const SfuPublication& publication : next.publications)
                emitEvent(SfuRoomEventKind::TrackPublished, next.identity, publication.sid);
            continue;
        }
        // A copy and not a reference: the entry is overwritten below while the old values are
        // still needed for the comparison.
        const SfuParticipant old = remotes_[index];
        // The update does not carry these values. Without the copying, an unrelated change such as
        // a new attribute would reset them, and a track marked unsubscribed again would later be
        // left without its TrackUnsubscribed.
        next.speaking = old.speaking;
        next.quality = old.quality;
        for (SfuPublication& publication : next.publications) {
            if (const SfuPublication* before = publicationOf(old, publication.sid))
                publication.subscribed = before->subscribed;
        }
        remotes_[index] = next;
        if (old.canPublish != next.canPublish)
            emitEvent(SfuRoomEventKind::ParticipantPermissionChanged, next.identity);
        if (old.attributes != next.attributes)
            emitEvent(SfuRoomEventKind::ParticipantAttributesChanged, next.identity);
        // Vanished tracks are reported before new ones, so a track replaced under a new id is seen
        // as unpublished first and then as published.
        for (const SfuPublication& publication : old.publications) {
            if (!publicationOf(next, publication.sid)) {
                if (publication.subscribed)
                    emitEvent(SfuRoomEventKind::TrackUnsubscribed, next.identity, publication.sid);
                emitEvent(SfuRoomEventKind::TrackUnpublished, next.identity, publication.sid);
            }
        }
        for (const SfuPublication& publication : next.publications) {
            // Mute events need an earlier state to compare with. A track that is already muted
            // when it appears gives only TrackPublished, and its muted flag is in the list.
            const SfuPublication* before = publicationOf(old, publication.sid);
            if (!before)
                emitEvent(SfuRoomEventKind::TrackPublished, next.identity, publication.sid);
            else if (before->muted != publication.muted)
                emitEvent(publication.muted ? SfuRoomEventKind::TrackMuted : SfuRoomEventKind::TrackUnmuted,
                          next.identity, publication.sid);
        }
    }
}

void SfuRoom::onSubscriberOffer(QJsonObject offer)
{
    // The generation is read when the offer arrives, so an offer whose session ends during the
    // work is not answered in the next one.
    startDetached(answerOffer(std::move(offer), generation_), QStringLiteral("SfuRoom"), QStringLiteral("answer"));
}

// Answers one offer of the SFU. The first offer of a session also creates the receiving peer, and
// later ones renegotiate it. After each wait the coroutine checks that the room, the session and
// the peer are still those it began with.
QCoro::Task<void> SfuRoom::answerOffer(QJsonObject offer, quint64 generation)
{
    QPointer<SfuRoom> self(this);
    try {
        if (!subscriber_) {
            // Receive only: a capture without microphone or camera.
            MediaStreamPtr stream = co_await backend_.getUserMedia(false, false);
            if (!self || self->generation_ != generation) {
                stream->dispose();
                co_return;
            }
            if (!subscriber_) {
                subscriberStream_ = stream;
                PeerConfig config;
                config.iceServers = iceServers_;
                subscriber_ = backend_.createPeer(config, subscriberStream_);
                if (!gateOpen_)
                    subscriber_->setNetworkGate(false);
                QObject::connect(subscriber_.get(), &WebRtcPeer::iceCandidate, this, [this](const QVariantMap& c) {
                    // An empty candidate marks the end of gathering and is not passed on.
                    if (c.value(QStringLiteral("candidate")).toString().isEmpty())
                        return;
                    // The candidate travels as JSON text inside the JSON message; onTrickle
                    // unpacks the same form.
                    const QJsonObject init = QJsonObject::fromVariantMap(c);
                    send(QJsonObject{
                        {QStringLiteral("trickle"),
                         QJsonObject{{QStringLiteral("candidateInit"),
                                      QString::fromUtf8(QJsonDocument(init).toJson(QJsonDocument::Compact))},
                                     {QStringLiteral("target"), QStringLiteral("SUBSCRIBER")}}}});
                });
                QObject::connect(
                    subscriber_.get(), &WebRtcPeer::iceConnectionStateChanged, this, [this](IceConnectionState state) {
                        logLine(QStringLiteral("subscriber ICE ") + iceConnectionStateName(state));
                        // Counts as a break only in a running session. While an attempt is
                        // pending, its deadline decides.
                        if ((state == IceConnectionState::Disconnected || state == IceConnectionState::Failed) &&
                            connected_ && !pending_) {
                            interrupted(QStringLiteral("ICE_DISCONNECTED"));
                            return;
                        }
                        if ((state == IceConnectionState::Connected || state == IceConnectionState::Completed) &&
                            pending_ && !reconnecting_)
                            subscriberConnected();
                    });
                // A rejoin is back only once media can flow again: ICE alone
                // also connects through a network that drops every packet
                // after its checks.
                QObject::connect(subscriber_.get(), &WebRtcPeer::connectionStateChanged, this,
                                 [this](PeerConnectionState state) {
                                     if (state == PeerConnectionState::Connected && pending_ && reconnecting_)
                                         subscriberConnected();
                                 });
                // A track is subscribed with the first decoded buffer of its
                // line.
                QObject::connect(subscriber_.get(), &WebRtcPeer::firstAudioBuffer, this,
                                 [this](const QString& mid) { lineDecoding(mid); });
                QObject::connect(subscriber_.get(), &WebRtcPeer::firstVideoFrame, this,
                                 [this](const QString& mid) { lineDecoding(mid); });
            }
        }
        // Kept as a plain pointer for comparison: if subscriber_ holds another peer after a wait,
        // this one is gone and must not be touched.
        WebRtcPeer* peer = subscriber_.get();
        // Comes before the description is applied, because lineDecoding needs the stream ids as
        // soon as the first buffer of a line is decoded.
        rememberStreams(offer.value(QLatin1String("sdp")).toString());
        SdpMap remote;
        remote.insert(QStringLiteral("type"), QStringLiteral("offer"));
        remote.insert(QStringLiteral("sdp"), offer.value(QLatin1String("sdp")).toString());
        co_await peer->setRemoteDescription(remote);
        if (!self || self->generation_ != generation || self->subscriber_.get() != peer)
            co_return;
        // From here onTrickle hands candidates straight to the peer. Those that came earlier are
        // taken out of the queue and added now, each once.
        subscriberRemoteSet_ = true;
        for (const QVariantMap& candidate : std::exchange(subscriberCandidates_, {}))
            peer->addIceCandidate(candidate);
        const SdpMap answer = co_await peer->createAnswer();
        if (!self || self->generation_ != generation || self->subscriber_.get() != peer)
            co_return;
        co_await peer->setLocalDescription(answer);
        if (!self || self->generation_ != generation || self->subscriber_.get() != peer)
            co_return;
        // The id of the offer goes back with the answer, so that the two can be matched.
        send(QJsonObject{{QStringLiteral("answer"),
                          QJsonObject{{QStringLiteral("type"), QStringLiteral("answer")},
                                      {QStringLiteral("sdp"), answer.value(QStringLiteral("sdp")).toString()},
                                      {QStringLiteral("id"), offer.value(QLatin1String("id"))}}}});
    } catch (const std::exception& error) {
        if (self && self->generation_ == generation) {
            // During an attempt a failed offer ends the whole attempt with its reason. In a
            // running session it is only logged and the session goes on.
            if (self->pending_)
                self->fail(errorOf(QStringLiteral("SfuRoom: the subscriber failed"), error.what()));
            else
                logLine(errorOf(QStringLiteral("subscriber offer failed"), error.what()));
        }
    }
}

void SfuRoom::lineDecoding(const QString& mid)
{
    // The stream id "PA_sid|TR_sid" of the line; a line without one (the
    // placeholder of an empty room) is never a track.
    const QStringList parts = streamOfMid_.value(mid).split(QLatin1Char('|'));
    // "PA_1|TR_2" splits into the participant id "PA_1" and the track id "TR_2". An unknown line
    // gives an empty text and so a single part.
    if (parts.size() != 2)
        return;
    for (SfuParticipant& participant : remotes_) {
        if (participant.sid != parts[0])
            continue;
        for (SfuPublication& publication : participant.publications) {
            // The flag makes the report happen once per publication, even if a renegotiated line
            // signals a first buffer again.
            if (publication.sid == parts[1] && !publication.subscribed) {
                publication.subscribed = true;
                if (publication.kind == QLatin1String("video")) {
                    if (MediaTrackPtr track = subscriber_ ? subscriber_->remoteLineVideo(mid) : nullptr) {
                        auto stream = std::make_shared<MediaStream>(parts[0]);
                        stream->addTrack(track);
                        auto renderer = std::make_unique<VideoRenderer>();
                        renderer->setStream(stream);
                        // Stored before the event is emitted, so a listener can fetch the renderer
                        // with remoteVideo while handling TrackSubscribed.
                        remoteRenderers_[publication.sid] = std::move(renderer);
                    }
                }
                emitEvent(SfuRoomEventKind::TrackSubscribed, participant.identity, publication.sid);
            }
        }
    }
}

// The statistics know only the line, so each line's stream id is looked up and its second part
// compared: "PA_1|TR_2" answers for the track "TR_2". Without a subscriber or a matching line
// there is no value.
std::optional<RemoteAudioTrackStats> SfuRoom::remoteAudio(const QString& trackSid) const
{
    if (!subscriber_)
        return std::nullopt;
    for (const RemoteAudioTrackStats& stats : subscriber_->remoteAudioTracks()) {
        if (streamOfMid_.value(stats.mid).section(QLatin1Char('|'), 1, 1) == trackSid)
            return stats;
    }
    return std::nullopt;
}

void SfuRoom::rememberStreams(const QString& sdp)
{
    // webrtcbin 1.22 leaves a pad's msid empty when the description has no
    // ssrc lines, so the client reads the a=msid of each line itself.
    QString mid;
    // Splitting at the line feed and trimming copes with both kinds of line ending.
    const QStringList lines = sdp.split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Within a section, "a=mid:1" followed by "a=msid:PA_1|TR_2 t" stores "PA_1|TR_2" under
        // "1". The m= line clears the mid, so a line is never filed under the section before it.
        // Entries of earlier offers stay until they are overwritten or the session is dropped.
        line = line.trimmed();
        if (line.startsWith(QLatin1String("m=")))
            mid.clear();
        else if (line.startsWith(QLatin1String("a=mid:")))
            mid = line.mid(6);
        else if (line.startsWith(QLatin1String("a=msid:")) && !mid.isEmpty())
            streamOfMid_.insert(mid, line.mid(7).section(QLatin1Char(' '), 0, 0));
    }
}

// Applies the SFU's answer to our offer as a detached task, then releases the candidates that
// arrived before it. An answer without a publisher is ignored, as after dropMicrophone.
void SfuRoom::onPublisherAnswer(QJsonObject answer)
{
    if (!publisher_)
        return;
    WebRtcPeer* peer = publisher_.get();
    const quint64 generation = generation_;
    QPointer<SfuRoom> self(this);
    // Captures nothing and takes its values as parameters: parameters are copied into the
    // coroutine's frame, while captures would live in the lambda object, which is gone when this
    // method returns.
    auto apply = [](QPointer<SfuRoom> self, WebRtcPeer* peer, quint64 generation, QString sdp) -> QCoro::Task<void> {
        try {
            SdpMap remote;
            remote.insert(QStringLiteral("type"), QStringLiteral("answer"));
            remote.insert(QStringLiteral("sdp"), sdp);
            co_await peer->setRemoteDescription(remote);
        } catch (const std::exception& error) {
            if (self && self->generation_ == generation)
                logLine(errorOf(QStringLiteral("publisher answer failed"), error.what()));
            co_return;
        }
        // The peer may have been replaced during the wait. The pointer is compared before it is
        // used again.
        if (!self || self->generation_ != generation || self->publisher_.get() != peer)
            co_return;
        self->publisherRemoteSet_ = true;
        for (const QVariantMap& candidate : std::exchange(self->publisherCandidates_, {}))
            peer->addIceCandidate(candidate);
    };
    startDetached(apply(self, peer, generation, answer.value(QLatin1String("sdp")).toString()),
                  QStringLiteral("SfuRoom"), QStringLiteral("publisher answer"));
}

// Passes a candidate of the SFU to the peer it is meant for; any target but "PUBLISHER" means the
// subscriber. A candidate that cannot be read is dropped, and one the peer refuses is logged
// without ending the session.
void SfuRoom::onTrickle(const QJsonObject& trickle)
{
    const QJsonObject init =
        QJsonDocument::fromJson(trickle.value(QLatin1String("candidateInit")).toString().toUtf8()).object();
    if (init.isEmpty())
        return;
    const QVariantMap candidate = init.toVariantMap();
    const bool publisher = trickle.value(QLatin1String("target")).toString() == QLatin1String("PUBLISHER");
    WebRtcPeer* peer = publisher ? publisher_.get() : subscriber_.get();
    const bool ready = publisher ? publisherRemoteSet_ : subscriberRemoteSet_;
    // Candidates can overtake the description they belong to, or even the creation of the peer.
    // They wait here until answerOffer or onPublisherAnswer has set the remote description.
    if (!peer || !ready) {
        (publisher ? publisherCandidates_ : subscriberCandidates_).append(candidate);
        return;
    }
    try {
        peer->addIceCandidate(candidate);
    } catch (const std::exception& error) {
        logLine(errorOf(QStringLiteral("candidate refused"), error.what()));
    }
}

void SfuRoom::onLeave(const QJsonObject& leave)
{
    const QString reason = leave.value(QLatin1String("reason")).toString();
    // A leave during an attempt refuses that attempt. In a rejoin this leads to the next try and
    // not to the end of the room.
    if (pending_) {
        fail(QStringLiteral("SfuRoom: the SFU refused the join: ") + reason);
        return;
    }
    const QString action = leave.value(QLatin1String("action")).toString();
    // Both actions lead to the same complete rejoin with a new socket and new peers. Any other
    // action, or none, closes the room.
    if (action == QLatin1String("RECONNECT") || action == QLatin1String("RESUME"))
        interrupted(reason);
    else
        lost(reason);
}

// The first enable captures and publishes. After that the track stays published, and switching
// only enables or disables it locally and tells the SFU with a mute message. Disabling a
// microphone that was never published does nothing.
QCoro::Task<void> SfuRoom::setMicrophoneEnabled(bool enabled)
{
    if (!connected_ || closed_)
        throw std::runtime_error("SfuRoom: not connected");
    if (microphoneStream_) {
        if (microphoneMuted_ == !enabled)
            co_return;
        microphoneMuted_ = !enabled;
        for (const MediaTrackPtr& track : microphoneStream_->audioTracks())
            track->setEnabled(enabled);
        send(QJsonObject{{QStringLiteral("mute"),
                          QJsonObject{{QStringLiteral("sid"), microphoneSid_}, {QStringLiteral("muted"), !enabled}}}});
        co_return;
    }
    if (!enabled)
        co_return;
    // Without the right to publish the SFU refuses the track; its answer is
    // the failure.
    co_await publishMicrophone(generation_);
}

// Captures the microphone, creates the sending peer and has the SFU accept the track. Used by
// setMicrophoneEnabled and, after a break, by rejoin. The failure is thrown to the caller in both
// cases.
QCoro::Task<void> SfuRoom::publishMicrophone(quint64 generation)
{
    QPointer<SfuRoom> self(this);
    MediaStreamPtr stream = co_await backend_.getUserMedia(true, false);
    // The stream does not belong to the room yet, so releaseMedia could not have freed it and it
    // is disposed here.
    if (!self || self->generation_ != generation) {
        stream->dispose();
        throw std::runtime_error("SfuRoom: disconnected");
    }
    // Another enable may have finished its capture during the wait. Its stream stays and this one
    // is given back.
    if (microphoneStream_) {
        stream->dispose();
        co_return;
    }
    if (stream->audioTracks().empty()) {
        stream->dispose();
        throw std::runtime_error("SfuRoom: no microphone");
    }
    // Set before the SFU has accepted the track: a second enable in the meantime finds the stream,
    // sees that it is not muted and returns.
    microphoneStream_ = stream;
    microphoneMuted_ = false;

    PeerConfig config;
    config.iceServers = iceServers_;
    config.audioLevelExtension = true;
    config.sendOnly = true;
    publisher_ = backend_.createPeer(config, microphoneStream_);
    if (!gateOpen_)
        publisher_->setNetworkGate(false);
    // Mirrors the subscriber's handler, but names the other target so that the SFU gives the
    // candidate to the right connection.
    QObject::connect(publisher_.get(), &WebRtcPeer::iceCandidate, this, [this](const QVariantMap& c) {
        if (c.value(QStringLiteral("candidate")).toString().isEmpty())
            return;
        const QJsonObject init = QJsonObject::fromVariantMap(c);
        send(QJsonObject{{QStringLiteral("trickle"),
                          QJsonObject{{QStringLiteral("candidateInit"),
                                       QString::fromUtf8(QJsonDocument(init).toJson(QJsonDocument::Compact))},
                                      {QStringLiteral("target"), QStringLiteral("PUBLISHER")}}}});
    });
    QObject::connect(publisher_.get(), &WebRtcPeer::iceConnectionStateChanged, this, [this](IceConnectionState state) {
        logLine(QStringLiteral("publisher ICE ") + iceConnectionStateName(state));
        if ((state == IceConnectionState::Disconnected || state == IceConnectionState::Failed) && connected_ &&
            !pending_)
            interrupted(QStringLiteral("ICE_DISCONNECTED"));
    });
    try {
        const QString kind = QStringLiteral("audio");
        const QString name = QStringLiteral("microphone");
        const QString source = QStringLiteral("MICROPHONE");
        // The zeros mean that no picture size is sent.
        const QString sid = co_await addTrack(generation, kind, name, source, 0, 0);
        microphoneSid_ = sid;
    } catch (const std::exception&) {
        // Refused: no publication, and a later enable starts afresh.
        if (self && self->generation_ == generation)
            self->dropMicrophone();
        throw;
    }
}

// The publishing steps shared by microphone and camera: make an offer, announce the track, wait
// for the SFU's consent, send the offer. Returns the id the SFU gave the track. It needs a
// publisher, and it throws when the session ends during a wait or the SFU refuses.
QCoro::Task<QString> SfuRoom::addTrack(quint64 generation, QString kind, QString name, QString source, int width,
                                       int height)
{
    QPointer<SfuRoom> self(this);
    WebRtcPeer* peer = publisher_.get();
    // The offer is made first (once the source runs) for the id it gives
    // the track; it goes out only after the SFU accepted the track.
    const SdpMap offer = co_await peer->createOffer();
    if (!self || self->generation_ != generation || self->publisher_.get() != peer)
        throw std::runtime_error("SfuRoom: disconnected");
    co_await peer->setLocalDescription(offer);
    if (!self || self->generation_ != generation || self->publisher_.get() != peer)
        throw std::runtime_error("SfuRoom: disconnected");
    QString firstTrackId;
    const QString sdp = withMsidLines(offer.value(QStringLiteral("sdp")).toString(), firstTrackId);
    // For a camera added beside the microphone the offer holds an audio and a video section; the
    // kind picks the track id of the right one.
    const QString cid = trackIdOfKind(sdp, kind);
    if (cid.isEmpty())
        throw std::runtime_error("SfuRoom: the publisher's offer names no track");
    // There is one slot for the SFU's answer, and the answer is not compared with the request, so
    // a second publication at the same time could receive the wrong one.
    if (trackPublished_)
        throw std::runtime_error("SfuRoom: another track is being published");

    trackPublished_ = std::make_unique<Completer<QJsonObject>>();
    // The copy shares its result with the one in the slot, which onResponse, disconnect or
    // dropSession takes away before this wait ends.
    const Completer<QJsonObject> published = *trackPublished_;
    QJsonObject request{
        {QStringLiteral("cid"), cid},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), kind == QLatin1String("video") ? QStringLiteral("VIDEO") : QStringLiteral("AUDIO")},
        {QStringLiteral("source"), source}};
    // The size is sent only when both numbers are above zero; a lone width is left out as well.
    if (width > 0 && height > 0) {
        request.insert(QStringLiteral("width"), width);
        request.insert(QStringLiteral("height"), height);
    }
    send(QJsonObject{{QStringLiteral("addTrack"), request}});
    const QJsonObject answer = co_await published.future();
    if (!self || self->generation_ != generation)
        throw std::runtime_error("SfuRoom: disconnected");
    // Sends the text with the added a=msid lines and not the offer as the peer made it, because
    // the SFU finds the announced cid through those lines.
    send(QJsonObject{{QStringLiteral("offer"),
                      QJsonObject{{QStringLiteral("type"), QStringLiteral("offer")}, {QStringLiteral("sdp"), sdp}}}});
    co_return answer.value(QLatin1String("track")).toObject().value(QLatin1String("sid")).toString();
}

// Works like the microphone's switch: the first enable publishes, later ones toggle the track and
// send a mute message. Width and height matter only for the publication and are ignored when
// toggling.
QCoro::Task<void> SfuRoom::setCameraEnabled(bool enabled, int width, int height)
{
    if (!connected_ || closed_)
        throw std::runtime_error("SfuRoom: not connected");
    if (cameraTrack_) {
        if (cameraMuted_ == !enabled)
            co_return;
        cameraMuted_ = !enabled;
        cameraTrack_->setEnabled(enabled);
        send(QJsonObject{{QStringLiteral("mute"),
                          QJsonObject{{QStringLiteral("sid"), cameraSid_}, {QStringLiteral("muted"), !enabled}}}});
        co_return;
    }
    if (!enabled)
        co_return;
    co_await publishCamera(generation_, width, height);
}

// Adds a video line to the peer that already sends the microphone and negotiates it through
// addTrack. Without that peer it throws, so the microphone has to be published first.
QCoro::Task<void> SfuRoom::publishCamera(quint64 generation, int width, int height)
{
    if (!publisher_)
        throw std::runtime_error("SfuRoom: the camera goes out beside the microphone, which is not published");
    QPointer<SfuRoom> self(this);
    MediaTrackPtr track = publisher_->addVideoSender();
    if (!track)
        throw std::runtime_error("SfuRoom: no camera");
    cameraTrack_ = track;
    cameraMuted_ = false;
    // Kept beyond the session: rejoin publishes the camera again with the same size.
    cameraWidth_ = width;
    cameraHeight_ = height;
    try {
        const QString kind = QStringLiteral("video");
        const QString name = QStringLiteral("camera");
        const QString source = QStringLiteral("CAMERA");
        const QString sid = co_await addTrack(generation, kind, name, source, width, height);
        // A session dropped meanwhile has cleared the camera's state, and an old id must not get
        // into the new one.
        if (self && self->generation_ == generation)
            cameraSid_ = sid;
    } catch (const std::exception&) {
        // The line stays in the pipeline without a publication: its frames
        // stop until a later enable publishes it again.
        if (self && self->generation_ == generation) {
            track->setEnabled(false);
            cameraTrack_.reset();
        }
        throw;
    }
}

// Needs a finished publication, hence the test for the id as well as the track. The switch happens
// within the track, so nothing is negotiated or sent to the SFU and the id stays the same.
QCoro::Task<void> SfuRoom::restartCamera()
{
    if (!cameraTrack_ || cameraSid_.isEmpty())
        throw std::runtime_error("SfuRoom: no camera publication");
    cameraTrack_->switchCamera();
    co_return;
}

void SfuRoom::checkLiveness()
{
    // Only a settled session is watched: a connect or a rejoin has its own
    // time-outs, and its new pipelines start with nothing heard.
    if (closed_ || !connected_ || pending_ || reconnecting_) {
        // Forgetting both watches makes the count start anew, so the quiet time of a rejoin is not
        // held against the next session.
        subscriberWatch_ = {};
        publisherWatch_ = {};
        return;
    }
    // The subscriber hears the SFU while it forwards a track, the publisher
    // while something is published (the SFU's reports come at least once a
    // second and a half).
    bool forwarded = false;
    for (const SfuParticipant& participant : remotes_) {
        for (const SfuPublication& publication : participant.publications)
            forwarded = forwarded || publication.subscribed;
    }
    const bool published = !microphoneSid_.isEmpty() || !cameraSid_.isEmpty();
    // Both watches are asked before the results are combined. With the calls inside the condition,
    // a silent subscriber would leave the publisher's watch without its update.
    const bool subscriberSilent = fellSilent(subscriberWatch_, subscriber_.get(), forwarded);
    const bool publisherSilent = fellSilent(publisherWatch_, publisher_.get(), published);
    if (subscriberSilent || publisherSilent) {
        logLine(QStringLiteral("no packets for 3 s on the ") +
                (subscriberSilent ? QStringLiteral("subscriber") : QStringLiteral("publisher")));
        interrupted(QStringLiteral("ICE_DISCONNECTED"));
    }
}

// True once the packet count has stood still for 3 s although packets are expected. A count of 120
// that is still 120 after 2.9 s gives false and after 3 s gives true; at 121 the time starts
// again. A count of 0 restarts it too, so a peer that has never received anything is not called
// silent.
bool SfuRoom::fellSilent(PacketWatch& watch, const WebRtcPeer* peer, bool expecting)
{
    const quint64 packets = peer ? peer->receivedPackets() : 0;
    if (!expecting || packets == 0 || packets != watch.packets || !watch.since.isValid()) {
        watch.packets = packets;
        watch.since.start();
        return false;
    }
    return watch.since.elapsed() >= kSilenceMs;
}

// Completes the attempt under way; the callers have checked that pending_ exists. In a rejoin
// connected_ becomes true here, while reconnecting_ stays set until the tracks are published
// again.
void SfuRoom::subscriberConnected()
{
    connected_ = true;
    if (!liveness_.isActive())
        liveness_.start();
    // The deadline goes away together with pending_, and the generation stays as it is, since the
    // session begins now.
    std::unique_ptr<Pending> pending = std::move(pending_);
    logLine(QStringLiteral("connected"));
    completeLater(pending->done);
}

void SfuRoom::setNetworkGate(bool open)
{
    // Remembered for peers created later: answerOffer and publishMicrophone close the gate of a
    // new peer when it is closed here.
    gateOpen_ = open;
    if (subscriber_)
        subscriber_->setNetworkGate(open);
    if (publisher_)
        publisher_->setNetworkGate(open);
}

// Ends the session but not the room: closed_ is untouched, and the address, the token and the gate
// stay for the next join. Used when a running session breaks and after each failed attempt of a
// rejoin.
void SfuRoom::dropSession()
{
    ++generation_;
    pingTimer_.reset();
    pongDeadline_.reset();
    if (socket_) {
        socket_->disconnect(this);
        socket_->abort();
        socket_->deleteLater();
        socket_ = nullptr;
    }
    releaseMedia();
    connected_ = false;
    // Candidates, flags and stream ids belong to the old peers. Left in place, they would be
    // applied to the new ones, whose lines can carry the same mids.
    subscriberCandidates_.clear();
    subscriberRemoteSet_ = false;
    streamOfMid_.clear();
    publisherCandidates_.clear();
    publisherRemoteSet_ = false;
    microphoneSid_.clear();
    // A publication that still waits for the SFU would otherwise never resume, as its answer can
    // no longer arrive.
    if (trackPublished_) {
        auto waiting = std::move(trackPublished_);
        completeLater(*waiting, std::make_exception_ptr(std::runtime_error("SfuRoom: the session was dropped")));
    }
}

// Turns a broken session into a series of rejoins. Socket, ping, ICE and the liveness watch may
// all report the same break; the first report sets reconnecting_ and the others return at once.
void SfuRoom::interrupted(const QString& reason)
{
    if (closed_ || reconnecting_)
        return;
    logLine(QStringLiteral("connection interrupted: ") + reason);
    // What the rejoin publishes again.
    rejoinMicrophone_ = microphoneStream_ != nullptr;
    // Read before dropSession, which releases the tracks that these values are taken from.
    rejoinMicrophoneMuted_ = microphoneMuted_;
    rejoinCamera_ = cameraTrack_ != nullptr;
    rejoinCameraMuted_ = cameraMuted_;
    // The old socket goes first: whatever the SFU still tells that session
    // (the leave of a duplicate identity among it) is never read.
    dropSession();
    reconnecting_ = true;
    attempts_ = 0;
    emitEvent(SfuRoomEventKind::Reconnecting);
    startDetached(rejoin(), QStringLiteral("SfuRoom"), QStringLiteral("rejoin"));
}

// One attempt of the series: joins, publishes again what was on air before the break, and reports
// Reconnected. If the join fails, it starts a timer for the next attempt or gives the room up.
QCoro::Task<void> SfuRoom::rejoin()
{
    // The spacing after each failed attempt; five attempts in all.
    static constexpr std::chrono::milliseconds kRetryDelays[] = {std::chrono::seconds(1), std::chrono::seconds(2),
                                                                 std::chrono::seconds(4), std::chrono::seconds(8)};
    QPointer<SfuRoom> self(this);
    ++attempts_;
    logLine(QStringLiteral("rejoin attempt %1").arg(attempts_));
    QString failure;
    try {
        co_await join();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    // The room can have been closed or destroyed during the wait, so this test follows each wait
    // before a member is used.
    if (!self || closed_ || !reconnecting_)
        co_return;
    if (failure.isEmpty()) {
        if (rejoinMicrophone_) {
            // Read after the join, which has raised the number; the one from before the break
            // would make the publication give up.
            const quint64 generation = generation_;
            try {
                co_await publishMicrophone(generation);
            } catch (const std::exception& error) {
                failure = QString::fromUtf8(error.what());
            }
            if (!self || closed_ || !reconnecting_)
                co_return;
            if (!failure.isEmpty()) {
                // A microphone that cannot be published does not undo the rejoin: the room goes on
                // without it, and a later enable can try again.
                logLine(QStringLiteral("the microphone was not published again: ") + failure);
            } else if (rejoinMicrophoneMuted_) {
                // Publishing starts unmuted, so the earlier mute is applied once more and sent to
                // the SFU under the new track id.
                co_await setMicrophoneEnabled(false);
                if (!self || closed_ || !reconnecting_)
                    co_return;
            }
        }
        // The camera goes out beside the microphone, so only after it.
        if (rejoinCamera_ && publisher_) {
            const quint64 generation = generation_;
            QString cameraFailure;
            try {
                co_await publishCamera(generation, cameraWidth_, cameraHeight_);
            } catch (const std::exception& error) {
                cameraFailure = QString::fromUtf8(error.what());
            }
            if (!self || closed_ || !reconnecting_)
                co_return;
            if (!cameraFailure.isEmpty()) {
                // As with the microphone, a camera that fails leaves the room rejoined, and only
                // the log tells of it.
                logLine(QStringLiteral("the camera was not published again: ") + cameraFailure);
            } else if (rejoinCameraMuted_) {
                co_await setCameraEnabled(false);
                if (!self || closed_ || !reconnecting_)
                    co_return;
            }
        }
        // Cleared before the event, so a listener already finds a settled room. From here
        // checkLiveness watches the links again.
        reconnecting_ = false;
        logLine(QStringLiteral("rejoined"));
        emitEvent(SfuRoomEventKind::Reconnected);
        co_return;
    }
    logLine(QStringLiteral("rejoin attempt %1 failed").arg(attempts_));
    // The fifth failure closes the room, with an empty reason in the Disconnected event.
    if (attempts_ >= 5) {
        lost(QString());
        co_return;
    }
    // Read after the failed join, because dropSession raised the number as the attempt ended.
    const quint64 generation = generation_;
    // After attempt 1 the pause is entry 0, 1 s; after attempt 4 it is entry 3, 8 s. Attempt 5 has
    // returned above, so the four entries suffice, and the pauses add up to 15 s at most. Raising
    // the number of attempts needs more entries.
    retryTimer_ = clock_->start(kRetryDelays[attempts_ - 1], [self, generation] {
        if (self && self->generation_ == generation && self->reconnecting_ && !self->closed_)
            startDetached(self->rejoin(), QStringLiteral("SfuRoom"), QStringLiteral("rejoin"));
    });
}

}  // namespace quillo
