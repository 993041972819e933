#pragma once

#include "lib/calls/media/web_rtc_backend.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <QVariantMap>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillo {

// The peer connection of the running one-to-one call: its pipelines, the
// remote candidates that arrive before a remote description, a buffered
// offer, and the callbacks the call session sets.
//
// An ICE restart builds a new pipeline over the same capture (the stack has
// no restart in place): the old one plays on until the new one connects.
// From its creation on only the newest pipeline's states reach the
// callbacks, the peer's answer and candidates go to it, and its own
// candidates are handed on only once its offer or answer was returned.
class PeerConnectionController : public QObject {
    Q_OBJECT
public:
    using RemoteStreamHandler = std::function<void(const MediaStreamPtr&)>;
    using ConnectedHandler = std::function<void()>;

    PeerConnectionController(WebRtcBackend& backend, RemoteStreamHandler onRemoteStream, ConnectedHandler onConnected);
    ~PeerConnectionController() override;

    // The newest pipeline; made when there is none.
    WebRtcPeer* create(const QList<QVariantMap>& iceServers, const MediaStreamPtr& localStream, bool video);
    void addStreamTracks(const MediaStreamPtr& stream);
    QCoro::Task<SdpMap> createOffer();
    QCoro::Task<SdpMap> createAnswer(SdpMap offer);
    QCoro::Task<void> handleAnswer(SdpMap answer);
    void addIceCandidate(const QVariantMap& candidate);
    QCoro::Task<SdpMap> createIceRestartOffer(QList<QVariantMap> iceServers);

    // The pipelines a close takes away, released by releaseTaken.
    struct Taken {
        std::vector<std::unique_ptr<WebRtcPeer>> peers;
    };
    // Empties the queue, the buffered offer and the flag and takes the
    // pipelines out of the fields.
    Taken take();
    static void releaseTaken(Taken taken);
    void close() { releaseTaken(take()); }

    // Drops every packet of every pipeline's transports while closed, those
    // made later included.
    void setNetworkGate(bool open);

    WebRtcPeer* peerConnection() const;
    int pipelineCount() const { return static_cast<int>(pipelines_.size()); }
    const QList<QVariantMap>& pendingCandidates() const { return pendingCandidates_; }
    // The newest pipeline's queue.
    int newestQueueSize() const;
    const std::optional<SdpMap>& pendingOffer() const { return pendingOffer_; }
    void setPendingOffer(std::optional<SdpMap> offer) { pendingOffer_ = std::move(offer); }
    bool remoteDescriptionSet() const { return remoteDescriptionSet_; }
    IceConnectionState iceConnectionState() const { return iceConnectionState_; }
    bool video() const { return video_; }

    // Over every pipeline of the call, ended ones included.
    quint64 decodedFrames() const;
    quint64 audioBuffers() const;
    // The newest pipeline that decoded audio.
    double audioLevelDb() const;

    std::function<void(const QVariantMap&)> onIceCandidate;
    std::function<void(PeerConnectionState)> onConnectionState;
    std::function<void(IceConnectionState)> onIceConnectionState;

private:
    struct Pipeline {
        quint64 id = 0;
        std::unique_ptr<WebRtcPeer> peer;
        QList<QVariantMap> iceServers;
        QList<QVariantMap> queue;
        QList<QVariantMap> heldCandidates;
        bool remoteSet = false;
        bool releaseCandidates = true;
        bool connected = false;
    };

    Pipeline& addPipeline(const QList<QVariantMap>& iceServers, bool releaseCandidates);
    bool isNewest(const Pipeline* pipeline) const;
    // The pipeline of that id when it is still held (a wait may have ended it).
    Pipeline* find(quint64 id) const;
    void dropPendingRestart();
    void retire(Pipeline& pipeline);
    void flush(Pipeline& pipeline);
    void releaseCandidates(Pipeline& pipeline);
    void handleLocalCandidate(Pipeline* pipeline, const QVariantMap& candidate);
    void handleIceState(Pipeline* pipeline, IceConnectionState state);
    void handleConnectionState(Pipeline* pipeline, PeerConnectionState state);
    void handleTrack(const TrackEvent& event);
    void reportIce(IceConnectionState state);
    void checkLiveness();
    void logTracks();
    static bool credentialsDiffer(const QString& offer, const QString& current);

    WebRtcBackend& backend_;
    RemoteStreamHandler onRemoteStream_;
    ConnectedHandler onConnected_;
    MediaStreamPtr localStream_;
    std::vector<std::unique_ptr<Pipeline>> pipelines_;
    QList<QVariantMap> pendingCandidates_;
    std::optional<SdpMap> pendingOffer_;
    bool remoteDescriptionSet_ = false;
    IceConnectionState iceConnectionState_ = IceConnectionState::New;
    bool video_ = false;
    bool gateOpen_ = true;
    quint64 nextId_ = 1;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    quint64 retiredFrames_ = 0;
    quint64 retiredAudioBuffers_ = 0;

    // Stands in for consent freshness, which the stack does not check: real
    // time, not the session's clock, since it watches real packets.
    QTimer liveness_;
    QElapsedTimer sinceLastPacket_;
    quint64 lastPackets_ = 0;
    bool silent_ = false;
};

}  // namespace quillo
