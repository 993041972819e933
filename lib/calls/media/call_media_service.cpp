/*
 * Fronts the two halves of a call's media: streams_ holds the local and remote streams,
 * controller_ holds the peer connection, and most methods forward to one of them. The controller's
 * callbacks lead back here, handing remote streams to streams_ and switching remote audio on.
 * Set-ups that pass an owner token leave a record of the stream and peer they got, and
 * releaseOwned uses it to undo one set-up without disturbing a newer one. createPeerConnection
 * passes on the local stream held at that moment, so a stream has to be ensured or adopted before
 * it.
 */
#include "lib/calls/media/call_media_service.h"

#include "lib/base/logger.h"

#include <stdexcept>

namespace quillo {

CallMediaService::CallMediaService(std::shared_ptr<WebRtcBackend> backend, CallAudio& audio)
    : backend_(std::move(backend)), streams_(*backend_, audio),
      controller_(
          *backend_, [this](const MediaStreamPtr& stream) { streams_.handleRemoteStream(stream); },
          [this] { enableRemoteAudio(); })
{
}

CallMediaService::CallMediaService(std::shared_ptr<WebRtcBackend> backend, std::shared_ptr<CallAudio> audio)
    : CallMediaService(std::move(backend), *audio)
{
    // The delegated constructor has already bound a reference to the same object, which moving the
    // pointer does not relocate. audioHolder_ is declared before streams_, so it is destroyed
    // after it.
    audioHolder_ = std::move(audio);
}

CallMediaService::~CallMediaService() = default;

QCoro::Task<MediaStreamPtr> CallMediaService::ensureLocalStream(bool video)
{
    return streams_.ensureLocalStream(video);
}

WebRtcPeer* CallMediaService::createPeerConnection(const QList<QVariantMap>& iceServers, bool video)
{
    return controller_.create(iceServers, streams_.localStream(), video);
}

QCoro::Task<MediaStreamPtr> CallMediaService::ensureLocalStream(bool video, std::uint64_t owner)
{
    MediaStreamPtr stream = co_await streams_.ensureLocalStream(video);
    tagStream(stream, owner);
    co_return stream;
}

WebRtcPeer* CallMediaService::createPeerConnection(const QList<QVariantMap>& iceServers, bool video,
                                                   std::uint64_t owner)
{
    WebRtcPeer* peer = createPeerConnection(iceServers, video);
    // Kept for comparison and never dereferenced; releaseOwned matches it against the controller's
    // current peer.
    ownedPeer_ = peer;
    peerOwner_ = owner;
    return peer;
}

void CallMediaService::adoptLocalStream(MediaStreamPtr stream, std::uint64_t owner)
{
    // Tagged before the move, which leaves the parameter empty.
    tagStream(stream, owner);
    adoptLocalStream(std::move(stream));
}

void CallMediaService::tagStream(const MediaStreamPtr& stream, std::uint64_t owner)
{
    if (!stream)
        return;
    // Drops entries whose stream is gone along with the stream's former entry, so a stream has one
    // owner at most. With A owned by 3 and B by 4, tagging A with 5 leaves B:4 and A:5.
    std::erase_if(streamOwners_, [&](const auto& entry) {
        const MediaStreamPtr held = entry.first.lock();
        return !held || held == stream;
    });
    streamOwners_.emplace_back(stream, owner);
}

std::uint64_t CallMediaService::streamOwner(const MediaStreamPtr& stream) const
{
    for (const auto& [held, owner] : streamOwners_) {
        if (held.lock() == stream)
            return owner;
    }
    // 0 stands for no owner: takeOwnerToken increments before it returns, so the first token is 1.
    return 0;
}

// The peer and the stream are judged separately. If set-up 1 got stream S and set-up 2 then reused
// it, S carries 2, and releaseOwned(1, S) leaves S running while still closing a peer recorded
// under 1.
void CallMediaService::releaseOwned(std::uint64_t owner, const MediaStreamPtr& stream)
{
    if (owner == 0)
        return;
    WebRtcPeer* peer = controller_.peerConnection();
    if (peer && peer == ownedPeer_ && peerOwner_ == owner) {
        ownedPeer_ = nullptr;
        controller_.close();
    }
    if (!stream || streamOwner(stream) != owner)
        return;
    if (streams_.localStream() == stream)
        streams_.setLocalStream(nullptr);
    for (const auto* tracks : {&stream->audioTracks(), &stream->videoTracks()}) {
        for (const MediaTrackPtr& track : *tracks) {
            try {
                track->stop();
            } catch (const std::exception&) {
                // The other tracks still stop.
            }
        }
    }
    stream->dispose();
}

void CallMediaService::adoptLocalStream(MediaStreamPtr stream)
{
    streams_.setLocalStream(stream);
    controller_.addStreamTracks(stream);
}

bool CallMediaService::isReady() const
{
    return controller_.peerConnection() != nullptr && streams_.localStream() != nullptr;
}

void CallMediaService::bufferOffer(SdpMap offer)
{
    controller_.setPendingOffer(std::move(offer));
}

bool CallMediaService::hasPendingOffer() const
{
    return controller_.pendingOffer().has_value();
}

QCoro::Task<std::optional<SdpMap>> CallMediaService::answerPendingOffer()
{
    // The offer leaves the controller before the wait. A second call made meanwhile finds none and
    // returns nothing, and an offer buffered during the wait is not wiped afterwards.
    std::optional<SdpMap> offer = controller_.pendingOffer();
    controller_.setPendingOffer(std::nullopt);
    if (!offer)
        co_return std::nullopt;
    SdpMap taken = std::move(*offer);
    SdpMap answer = co_await controller_.createAnswer(std::move(taken));
    co_return answer;
}

QCoro::Task<SdpMap> CallMediaService::createOffer()
{
    return controller_.createOffer();
}

QCoro::Task<SdpMap> CallMediaService::createAnswer(SdpMap offer)
{
    return controller_.createAnswer(std::move(offer));
}

QCoro::Task<void> CallMediaService::handleAnswer(SdpMap answer)
{
    return controller_.handleAnswer(std::move(answer));
}

void CallMediaService::addIceCandidate(const QVariantMap& candidate)
{
    controller_.addIceCandidate(candidate);
}

QCoro::Task<SdpMap> CallMediaService::createIceRestartOffer(QList<QVariantMap> iceServers)
{
    return controller_.createIceRestartOffer(std::move(iceServers));
}

QCoro::Task<void> CallMediaService::setSpeakerphone(bool on)
{
    return streams_.setSpeakerphone(on);
}

void CallMediaService::enableRemoteAudio()
{
    const MediaStreamPtr remote = streams_.remoteStream();
    if (!remote)
        return;
    for (const MediaTrackPtr& track : remote->audioTracks()) {
        try {
            track->setEnabled(true);
            track->setVolume(1.0);
        } catch (const std::exception&) {
            // One track that refuses leaves the others as they are.
        }
    }
}

QCoro::Task<void> CallMediaService::close()
{
    // The pipelines leave the fields now; the streams' dispose takes its own
    // out before it waits for the audio reset. What was taken is released in
    // the order of the close: the streams, then the pipelines.
    PeerConnectionController::Taken taken = controller_.take();
    // The ownership records go before the first wait too; cleared after it, they would take the
    // tags of a set-up that began in between.
    ownedPeer_ = nullptr;
    streamOwners_.clear();
    co_await streams_.dispose();
    PeerConnectionController::releaseTaken(std::move(taken));
}

}  // namespace quillo
