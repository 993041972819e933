#pragma once

#include "lib/calls/media/media_stream.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <qcorotask.h>

#include <memory>

namespace quillo {

enum class IceConnectionState { New, Checking, Connected, Completed, Failed, Disconnected, Closed };
enum class PeerConnectionState { New, Connecting, Connected, Disconnected, Failed, Closed };

QString iceConnectionStateName(IceConnectionState state);
QString peerConnectionStateName(PeerConnectionState state);

// A description as the signalling carries it: {"type", "sdp"}.
using SdpMap = QVariantMap;

// A remote track as a peer pipeline reports it, with the stream the
// description put it in (none when it gave none).
struct TrackEvent {
    MediaTrackPtr track;
    QList<MediaStreamPtr> streams;
};

// What a sender or receiver of a connected pipeline shows.
struct TrackSummary {
    QString id;
    bool enabled = true;
};

// The decoded remote audio of one line of a pipeline.
struct RemoteAudioTrackStats {
    QString mid;
    quint64 buffers = 0;
    // The RMS level of the last 100 ms, in dB (-200 before any).
    double levelDb = -200.0;
    int sampleRate = 0;
    // From the first buffer that is not silent, on the first channel.
    quint64 audibleSamples = 0;
    quint64 zeroCrossings = 0;
};

// One peer pipeline of a call. Lives on the UI thread; its signals come there.
class WebRtcPeer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The pipeline's own description steps (webrtcbin's promises); each fails
    // with std::runtime_error.
    virtual QCoro::Task<SdpMap> createOffer() = 0;
    virtual QCoro::Task<SdpMap> createAnswer() = 0;
    virtual QCoro::Task<void> setLocalDescription(SdpMap description) = 0;
    virtual QCoro::Task<void> setRemoteDescription(SdpMap description) = 0;
    // {"candidate", "sdpMid", "sdpMLineIndex"}; throws std::runtime_error for
    // a candidate that cannot be added.
    virtual void addIceCandidate(const QVariantMap& candidate) = 0;
    // The remote description's text, empty before one is set.
    virtual QString remoteDescription() const = 0;
    virtual QList<TrackSummary> senders() const = 0;
    virtual QList<TrackSummary> receivers() const = 0;

    // While closed every packet of the pipeline's transports is dropped.
    virtual void setNetworkGate(bool open) = 0;
    // Opens the camera in the local stream's capture (once) and sends it on a
    // new line of this pipeline, which the next offer carries; gives the
    // camera's track, added to the local stream, or none without a camera.
    virtual MediaTrackPtr addVideoSender() { return nullptr; }
    // Packets received on the pipeline's transports so far.
    virtual quint64 receivedPackets() const = 0;
    virtual quint64 decodedFrames() const = 0;
    virtual quint64 audioBuffers() const = 0;
    virtual double audioLevelDb() const = 0;
    // The decoded remote audio line by line.
    virtual QList<RemoteAudioTrackStats> remoteAudioTracks() const { return {}; }
    // The decoded remote video of the line mid (a track of its own, whose
    // frames come on it); none before its first frame.
    virtual MediaTrackPtr remoteLineVideo(const QString& mid) const
    {
        Q_UNUSED(mid);
        return nullptr;
    }

    // Ends the pipeline; no signal comes after it.
    virtual void close() = 0;

signals:
    // A local candidate; the empty one of the end of gathering included.
    void iceCandidate(const QVariantMap& candidate);
    void iceConnectionStateChanged(IceConnectionState state);
    void connectionStateChanged(PeerConnectionState state);
    void track(const TrackEvent& event);
    // The first decoded buffer of the remote audio of the line mid.
    void firstAudioBuffer(const QString& mid);
    // The first decoded frame of the remote video of the line mid.
    void firstVideoFrame(const QString& mid);
};

struct PeerConfig {
    QList<QVariantMap> iceServers;
    bool video = false;
    // The sent audio carries its level in each packet (for an SFU).
    bool audioLevelExtension = false;
    // The local tracks are only sent (an SFU's publisher).
    bool sendOnly = false;
};

// The WebRTC stack of one-to-one calls: user media and peer pipelines.
class WebRtcBackend {
public:
    virtual ~WebRtcBackend() = default;

    // The capture stream: audio (when a microphone exists) and, when asked,
    // video (when a camera exists). Fails with std::runtime_error when the
    // stack cannot capture at all.
    virtual QCoro::Task<MediaStreamPtr> getUserMedia(bool audio, bool video) = 0;
    // A new pipeline fed by the local stream's capture (none: receive only).
    virtual std::unique_ptr<WebRtcPeer> createPeer(const PeerConfig& config, const MediaStreamPtr& localStream) = 0;
};

}  // namespace quillo
