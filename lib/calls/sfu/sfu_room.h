#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/calls/media/gst_web_rtc_backend.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <qcorotask.h>

#include <map>
#include <memory>
#include <optional>

class QWebSocket;

namespace quillo {

class Clock;
class LazyLibrary;
class SfuSignalCodec;
class VideoRenderer;

// One track a participant publishes, as the SFU lists it.
struct SfuPublication {
    QString sid;
    // "audio" or "video".
    QString kind;
    // The SFU's source name: "MICROPHONE", "CAMERA", ...
    QString source;
    bool muted = false;
    // Decoded media of it has arrived.
    bool subscribed = false;
};

struct SfuParticipant {
    QString sid;
    QString identity;
    QString name;
    QMap<QString, QString> attributes;
    bool canPublish = false;
    QList<SfuPublication> publications;
    bool speaking = false;
    // The SFU's quality name ("EXCELLENT", "GOOD", "POOR", "LOST"); empty
    // before a report.
    QString quality;
};

enum class SfuRoomEventKind {
    ParticipantConnected,
    ParticipantDisconnected,
    ParticipantPermissionChanged,
    TrackPublished,
    TrackUnpublished,
    TrackSubscribed,
    TrackUnsubscribed,
    TrackMuted,
    TrackUnmuted,
    LocalPermissionsChanged,
    Disconnected,
    ActiveSpeakersChanged,
    ConnectionQualityChanged,
    ParticipantAttributesChanged,
    Reconnecting,
    Reconnected,
};

QString sfuRoomEventKindName(SfuRoomEventKind kind);

struct SfuRoomEvent {
    SfuRoomEventKind kind = SfuRoomEventKind::Disconnected;
    // The remote participant concerned; empty for the local one.
    QString identity;
    QString trackSid;
    // Disconnected: the SFU's reason ("PARTICIPANT_REMOVED", ...), or what
    // ended the connection on this side ("CLIENT_INITIATED", "SIGNAL_CLOSE",
    // "PING_TIMEOUT").
    QString reason;
    // ActiveSpeakersChanged: the speaking identities in the SFU's order.
    QStringList speakers;
    // ConnectionQualityChanged: the SFU's quality name ("EXCELLENT", ...).
    QString quality;
};

struct SfuRoomOptions {
    // Where the published microphone comes from (the tests' test sources).
    MediaSources sources;
    // The time-outs and the ping run on it; the app's clock when none.
    std::shared_ptr<Clock> clock;
    // The API base the token came from: a plain ws:// SFU on another host
    // than this one is refused while it is https://.
    QString apiBase;
    // The module file holding the signalling codec; the webrtcbin module's
    // by default.
    QString modulePath;
};

// A room of the SFU: the signalling WebSocket, the subscriber pipeline (it
// receives every remote participant's media) and the publisher pipeline (the
// microphone). One per connect, owned by its caller, on the UI thread; its
// event signal comes there too.
class SfuRoom : public QObject {
    Q_OBJECT
public:
    explicit SfuRoom(SfuRoomOptions options = {}, QObject* parent = nullptr);
    ~SfuRoom() override;

    // Completes when the subscriber's ICE is connected; fails with
    // std::runtime_error (a refused upgrade names its status; no join in
    // 10 s, no connected subscriber in 15 s).
    QCoro::Task<void> connect(QString url, QString token);
    // Leaves and releases everything; safe twice and before a connect. No
    // event comes after it.
    void disconnect();

    bool isConnected() const { return connected_; }
    // The token of the connect, or the newest one the SFU handed out since.
    const QString& token() const { return token_; }
    const SfuParticipant& localParticipant() const { return local_; }
    QList<SfuParticipant> remoteParticipants() const;
    // The first enable publishes the microphone; later calls mute and
    // unmute it. Fails without the right to publish.
    QCoro::Task<void> setMicrophoneEnabled(bool enabled);
    // The first enable publishes the camera (VP8 at this size) beside the
    // microphone, which must be published first; later calls mute and
    // unmute it.
    QCoro::Task<void> setCameraEnabled(bool enabled, int width = 1280, int height = 720);
    // The next camera device (with one device nothing changes); fails
    // without a published camera.
    QCoro::Task<void> restartCamera();
    // The published camera's track (its frames are the local preview); none
    // before the first enable.
    MediaTrackPtr localCameraTrack() const { return cameraTrack_; }
    bool isCameraMuted() const { return cameraMuted_; }

    // While closed every media packet of both pipelines is dropped, also of
    // the pipelines of a rejoin (the tests' dropped network).
    void setNetworkGate(bool open);
    bool isReconnecting() const { return reconnecting_; }

    // For tests: the decoded remote audio of the subscriber.
    quint64 remoteAudioBuffers() const;
    // The decoded audio of one remote track; none before its line decodes.
    std::optional<RemoteAudioTrackStats> remoteAudio(const QString& trackSid) const;
    double remoteAudioLevelDb() const;
    // The decoded frames of one subscribed remote video track; none before
    // its first frame and after it is unsubscribed.
    VideoRenderer* remoteVideo(const QString& trackSid) const;

signals:
    void event(const SfuRoomEvent& event);

private:
    struct Pending;

    void onBinary(const QByteArray& frame);
    void onResponse(const QJsonObject& response);
    void onJoin(const QJsonObject& join);
    void onParticipantUpdate(const QJsonArray& participants);
    void onSubscriberOffer(QJsonObject offer);
    void onPublisherAnswer(QJsonObject answer);
    void rememberStreams(const QString& sdp);
    void lineDecoding(const QString& mid);
    void onTrickle(const QJsonObject& trickle);
    void onLeave(const QJsonObject& leave);
    void send(const QJsonObject& request);
    void fail(const QString& reason);
    // Final: the room is over.
    void lost(const QString& reason);
    // The link went: rejoin in full, up to five attempts.
    void interrupted(const QString& reason);
    void dropSession();
    void subscriberConnected();
    QCoro::Task<void> join();
    QCoro::Task<void> rejoin();
    void emitEvent(SfuRoomEventKind kind, const QString& identity = {}, const QString& trackSid = {},
                   const QString& reason = {});
    void startPing();
    // The packets a pipeline has heard and since when that count stands.
    struct PacketWatch {
        quint64 packets = 0;
        QElapsedTimer since;
    };
    void checkLiveness();
    // Whether the pipeline, expected to hear something and having heard
    // something, has heard nothing for 3 s.
    static bool fellSilent(PacketWatch& watch, const WebRtcPeer* peer, bool expecting);
    void releaseMedia();
    void dropRemoteVideo(const QString& trackSid);
    void dropMicrophone();
    QCoro::Task<void> answerOffer(QJsonObject offer, quint64 generation);
    QCoro::Task<void> publishMicrophone(quint64 generation);
    QCoro::Task<void> publishCamera(quint64 generation, int width, int height);
    // Asks the SFU to accept the track of the offer's line of this kind,
    // then sends the offer; gives the track's sid.
    QCoro::Task<QString> addTrack(quint64 generation, QString kind, QString name, QString source, int width,
                                  int height);
    // Opens the module of the codec (once, on a worker) and sets codec_.
    QCoro::Task<void> loadCodec();

    SfuRoomOptions options_;
    std::shared_ptr<Clock> clock_;
    // A module of the options' own; the process's one otherwise.
    std::unique_ptr<LazyLibrary> ownCodecLibrary_;
    SfuSignalCodec* ownCodec_ = nullptr;
    SfuSignalCodec* codec_ = nullptr;
    QWebSocket* socket_ = nullptr;
    std::unique_ptr<Pending> pending_;
    quint64 generation_ = 0;
    bool connected_ = false;
    bool closed_ = false;
    QString url_;
    QString token_;
    bool reconnecting_ = false;
    int attempts_ = 0;
    bool rejoinMicrophone_ = false;
    bool rejoinMicrophoneMuted_ = false;
    bool rejoinCamera_ = false;
    bool rejoinCameraMuted_ = false;
    bool gateOpen_ = true;
    std::unique_ptr<ClockTimer> retryTimer_;
    SfuParticipant local_;
    QList<SfuParticipant> remotes_;
    QList<QVariantMap> iceServers_;
    int pingInterval_ = 0;
    int pingTimeout_ = 0;
    std::unique_ptr<ClockTimer> pingTimer_;
    std::unique_ptr<ClockTimer> pongDeadline_;
    // Stands in for consent freshness, which the stack does not check: real
    // time, not the clock of the options, since it watches real packets.
    QTimer liveness_;
    PacketWatch subscriberWatch_;
    PacketWatch publisherWatch_;

    GstWebRtcBackend backend_;
    MediaStreamPtr subscriberStream_;
    std::unique_ptr<WebRtcPeer> subscriber_;
    QList<QVariantMap> subscriberCandidates_;
    bool subscriberRemoteSet_ = false;
    // The stream id of each subscriber line, by its mid.
    QMap<QString, QString> streamOfMid_;

    MediaStreamPtr microphoneStream_;
    std::unique_ptr<WebRtcPeer> publisher_;
    QList<QVariantMap> publisherCandidates_;
    bool publisherRemoteSet_ = false;
    QString microphoneSid_;
    bool microphoneMuted_ = false;
    std::unique_ptr<Completer<QJsonObject>> trackPublished_;
    MediaTrackPtr cameraTrack_;
    // One renderer per subscribed remote video track, by its sid.
    std::map<QString, std::unique_ptr<VideoRenderer>> remoteRenderers_;
    QString cameraSid_;
    bool cameraMuted_ = false;
    int cameraWidth_ = 0;
    int cameraHeight_ = 0;
};

}  // namespace quillo
