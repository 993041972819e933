#pragma once

#include "lib/calls/media/call_media_streams.h"
#include "lib/calls/media/peer_connection_controller.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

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

    // Each call set-up takes a token, and the stream and the peer connection
    // it gets carry it (a reused one takes the newer token). A set-up whose
    // session went away meanwhile releases only what still carries its
    // token: the service does not tell calls apart, and the next call may
    // already be setting up in it.
    std::uint64_t takeOwnerToken() { return ++lastOwnerToken_; }
    // The token of the newest set-up.
    std::uint64_t currentOwnerToken() const { return lastOwnerToken_; }
    QCoro::Task<MediaStreamPtr> ensureLocalStream(bool video, std::uint64_t owner);
    WebRtcPeer* createPeerConnection(const QList<QVariantMap>& iceServers, bool video, std::uint64_t owner);
    void adoptLocalStream(MediaStreamPtr stream, std::uint64_t owner);
    void releaseOwned(std::uint64_t owner, const MediaStreamPtr& stream);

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
    void tagStream(const MediaStreamPtr& stream, std::uint64_t owner);
    std::uint64_t streamOwner(const MediaStreamPtr& stream) const;

    std::uint64_t lastOwnerToken_ = 0;
    std::vector<std::pair<std::weak_ptr<MediaStream>, std::uint64_t>> streamOwners_;
    const WebRtcPeer* ownedPeer_ = nullptr;
    std::uint64_t peerOwner_ = 0;
    std::shared_ptr<CallAudio> audioHolder_;
    std::shared_ptr<WebRtcBackend> backend_;
    CallMediaStreams streams_;
    PeerConnectionController controller_;
};

}  // namespace quillo
