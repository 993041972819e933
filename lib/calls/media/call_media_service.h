#pragma once

#include "lib/calls/media/call_media_streams.h"
#include "lib/calls/media/peer_connection_controller.h"

#include <memory>

namespace quillo {

// The one media layer of one-to-one calls in the process: every call uses it
// in turn, and close returns it to its empty state.
class CallMediaService {
public:
    CallMediaService(std::shared_ptr<WebRtcBackend> backend, CallAudio& audio);
    // Keeps the audio route alive as long as the service.
    CallMediaService(std::shared_ptr<WebRtcBackend> backend, std::shared_ptr<CallAudio> audio);
    ~CallMediaService();

    QCoro::Task<MediaStreamPtr> ensureLocalStream(bool video);
    WebRtcPeer* createPeerConnection(const QList<QVariantMap>& iceServers, bool video);
    void adoptLocalStream(MediaStreamPtr stream);
    bool isReady() const;

    void bufferOffer(SdpMap offer);
    bool hasPendingOffer() const;
    // None when no offer was buffered.
    QCoro::Task<std::optional<SdpMap>> answerPendingOffer();

    QCoro::Task<SdpMap> createOffer();
    QCoro::Task<SdpMap> createAnswer(SdpMap offer);
    QCoro::Task<void> handleAnswer(SdpMap answer);
    void addIceCandidate(const QVariantMap& candidate);
    QCoro::Task<SdpMap> createIceRestartOffer(QList<QVariantMap> iceServers);

    const MediaStreamPtr& localStream() const { return streams_.localStream(); }
    const MediaStreamPtr& remoteStream() const { return streams_.remoteStream(); }
    RemoteStreamUpdates& remoteStreamUpdates() { return streams_.remoteStreamUpdates(); }
    IceConnectionState iceConnectionState() const { return controller_.iceConnectionState(); }

    void setMicrophoneEnabled(bool on) { streams_.setMicrophoneEnabled(on); }
    void setCameraEnabled(bool on) { streams_.setCameraEnabled(on); }
    void switchCamera() { streams_.switchCamera(); }
    QCoro::Task<void> setSpeakerphone(bool on);

    // For each remote audio track: enabled, volume 1.0.
    void enableRemoteAudio();
    // The streams first, then the peer connection. Both leave the fields
    // before the first wait, so a call set up meanwhile starts empty.
    QCoro::Task<void> close();

    CallMediaStreams& streams() { return streams_; }
    PeerConnectionController& controller() { return controller_; }

private:
    std::shared_ptr<CallAudio> audioHolder_;
    std::shared_ptr<WebRtcBackend> backend_;
    CallMediaStreams streams_;
    PeerConnectionController controller_;
};

}  // namespace quillo
