/*
 * Stands in for a real media stack: the backend hands out local streams and peers, and the peers
 * answer with made-up session descriptions and record what they are given. Gates hold a coroutine
 * until the test completes them, and stored error texts make a step throw. The backend's caller
 * owns each peer, while the backend keeps a weak pointer through which the test can reach it.
 */
#include "tests/calls/support/scripted_web_rtc_backend.h"

namespace quillo::testing {

ScriptedPeer::ScriptedPeer(int index, PeerConfig config, MediaStreamPtr localStream)
    : index(index), config(std::move(config)), localStream(std::move(localStream))
{
}

QString ScriptedPeer::ufrag() const
{
    return QStringLiteral("ufrag%1").arg(index);
}

// Both sections repeat the same transport lines, built from the index: peer 2 gives "ufrag2" and
// the fingerprint "sha-256 2", so descriptions of different peers can be told apart. The mids are
// the ones raiseCandidate() uses.
SdpMap ScriptedPeer::description(const QString& type) const
{
    QString sdp = QStringLiteral("v=0\r\no=- %1 0 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n").arg(index);
    const QString transport = QStringLiteral("a=ice-ufrag:%1\r\na=fingerprint:sha-256 %2\r\n").arg(ufrag()).arg(index);
    sdp += QStringLiteral("m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:audio0\r\n") + transport;
    if (config.video)
        sdp += QStringLiteral("m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=mid:video1\r\n") + transport;
    return SdpMap{{QStringLiteral("type"), type}, {QStringLiteral("sdp"), sdp}};
}

QCoro::Task<SdpMap> ScriptedPeer::createOffer()
{
    if (offerGate) {
        // The local copy keeps the completer alive during the wait, even if the test resets or
        // replaces the member meanwhile.
        const std::shared_ptr<Completer<void>> gate = offerGate;
        co_await gate->future();
    }
    // Read after the gate, so a test can let an offer start, set the error and then release it.
    // The peer must therefore still exist when the gate completes.
    if (offerError)
        throw std::runtime_error(*offerError);
    co_return description(QStringLiteral("offer"));
}

QCoro::Task<SdpMap> ScriptedPeer::createAnswer()
{
    if (remoteDescriptions.isEmpty())
        throw std::runtime_error("no remote offer");
    co_return description(QStringLiteral("answer"));
}

QCoro::Task<void> ScriptedPeer::setLocalDescription(SdpMap description)
{
    localDescriptions.append(std::move(description));
    co_return;
}

QCoro::Task<void> ScriptedPeer::setRemoteDescription(SdpMap description)
{
    // An empty description is refused before it is recorded, so it never becomes the one
    // remoteDescription() reports.
    if (description.value(QStringLiteral("sdp")).toString().isEmpty())
        throw std::runtime_error("the description is empty");
    remoteDescriptions.append(std::move(description));
    co_return;
}

void ScriptedPeer::addIceCandidate(const QVariantMap& candidate)
{
    // This is no coroutine, so both errors reach the caller directly, and a refused candidate is
    // not recorded.
    if (closed)
        throw std::runtime_error("the pipeline is closed");
    if (failing.contains(candidate.value(QStringLiteral("candidate")).toString()))
        throw std::runtime_error("the candidate fails");
    candidates.append(candidate);
}

QString ScriptedPeer::remoteDescription() const
{
    return remoteDescriptions.isEmpty() ? QString() : remoteDescriptions.back().value(QStringLiteral("sdp")).toString();
}

QList<TrackSummary> ScriptedPeer::senders() const
{
    QList<TrackSummary> list;
    if (!localStream)
        return list;
    // Audio tracks come before video tracks, with the enabled state each has at the time of the
    // call.
    for (const auto* tracks : {&localStream->audioTracks(), &localStream->videoTracks()}) {
        for (const MediaTrackPtr& track : *tracks)
            list.append({track->id(), track->enabled()});
    }
    return list;
}

void ScriptedPeer::raiseCandidate(const QString& text, int mline)
{
    emit iceCandidate(
        QVariantMap{{QStringLiteral("candidate"), text},
                    {QStringLiteral("sdpMid"), mline == 0 ? QStringLiteral("audio0") : QStringLiteral("video1")},
                    {QStringLiteral("sdpMLineIndex"), mline}});
}

QCoro::Task<MediaStreamPtr> ScriptedWebRtcBackend::getUserMedia(bool audio, bool video)
{
    // Counted before the gate and the error, so waiting and failed calls count too. If the first
    // call fails and the second succeeds, the only entry in streams is named "local_stream2".
    ++userMediaCalls;
    if (userMediaGate) {
        const std::shared_ptr<Completer<void>> gate = userMediaGate;
        co_await gate->future();
    }
    if (userMediaError)
        throw std::runtime_error(*userMediaError);
    auto stream = std::make_shared<MediaStream>(QStringLiteral("local_stream%1").arg(userMediaCalls));
    if (audio && microphone) {
        MediaTrack::Hooks hooks;
        // The hook shares the flags rather than pointing at the backend, so flipping one later
        // affects tracks already given out, and a track may outlive the backend.
        const std::shared_ptr<bool> refuseOn = refuseUnmute;
        const std::shared_ptr<bool> refuseOff = refuseMute;
        hooks.setEnabled = [refuseOn, refuseOff](bool on) {
            if (on ? *refuseOn : *refuseOff)
                throw std::runtime_error("the microphone refuses");
        };
        stream->addTrack(std::make_shared<MediaTrack>(QStringLiteral("local_audio"), QStringLiteral("audio"), hooks));
    }
    // A missing device raises no error; the stream just comes without that track.
    if (video && camera)
        stream->addTrack(std::make_shared<MediaTrack>(QStringLiteral("local_video"), QStringLiteral("video")));
    streams.push_back(stream);
    co_return stream;
}

std::unique_ptr<WebRtcPeer> ScriptedWebRtcBackend::createPeer(const PeerConfig& config,
                                                              const MediaStreamPtr& localStream)
{
    // The index is the size of the list before the peer is added, so it equals the peer's position
    // there. Slots of destroyed peers stay, and no index is used twice.
    auto peer = std::make_unique<ScriptedPeer>(static_cast<int>(peers.size()), config, localStream);
    // Copied once, so changing the backend's gate later leaves this peer's as it is.
    peer->offerGate = offerGate;
    peers.emplace_back(peer.get());
    return peer;
}

}  // namespace quillo::testing
