#pragma once

#include "lib/base/completer.h"
#include "lib/calls/media/web_rtc_backend.h"

#include <QList>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quillo::testing {

// A WebRTC stack for the tests of the call session: descriptions and
// candidates are recorded, each description step completes at once, and the
// test raises the stack's events itself.
class ScriptedPeer : public WebRtcPeer {
    Q_OBJECT
public:
    ScriptedPeer(int index, PeerConfig config, MediaStreamPtr localStream);

    QCoro::Task<SdpMap> createOffer() override;
    QCoro::Task<SdpMap> createAnswer() override;
    QCoro::Task<void> setLocalDescription(SdpMap description) override;
    QCoro::Task<void> setRemoteDescription(SdpMap description) override;
    void addIceCandidate(const QVariantMap& candidate) override;
    QString remoteDescription() const override;
    QList<TrackSummary> senders() const override;
    QList<TrackSummary> receivers() const override { return {}; }
    void setNetworkGate(bool open) override { gateOpen = open; }
    quint64 receivedPackets() const override { return packets; }
    quint64 decodedFrames() const override { return frames; }
    quint64 audioBuffers() const override { return 0; }
    double audioLevelDb() const override { return -200.0; }
    void close() override { closed = true; }

    // The ice-ufrag of this pipeline's descriptions.
    QString ufrag() const;
    // A description of this pipeline: one audio section, and video for a
    // video call.
    SdpMap description(const QString& type) const;
    void raiseCandidate(const QString& text, int mline = 0);
    void raiseIceState(IceConnectionState state) { emit iceConnectionStateChanged(state); }
    void raiseConnectionState(PeerConnectionState state) { emit connectionStateChanged(state); }
    void raiseTrack(const TrackEvent& event) { emit track(event); }

    int index;
    PeerConfig config;
    MediaStreamPtr localStream;
    QList<SdpMap> localDescriptions;
    QList<SdpMap> remoteDescriptions;
    QList<QVariantMap> candidates;
    // Candidates whose text is listed here fail.
    QStringList failing;
    bool gateOpen = true;
    bool closed = false;
    quint64 packets = 0;
    quint64 frames = 0;
    // When set, offers wait for it.
    std::shared_ptr<Completer<void>> offerGate;
    // When set, offers fail with it.
    std::optional<std::string> offerError;
};

class ScriptedWebRtcBackend : public WebRtcBackend {
public:
    QCoro::Task<MediaStreamPtr> getUserMedia(bool audio, bool video) override;
    std::unique_ptr<WebRtcPeer> createPeer(const PeerConfig& config, const MediaStreamPtr& localStream) override;

    // What user media gives: no microphone, no camera, or a failure.
    bool microphone = true;
    bool camera = true;
    std::optional<std::string> userMediaError;
    // When set, user media waits for it.
    std::shared_ptr<Completer<void>> userMediaGate;
    int userMediaCalls = 0;
    // While set, the microphone refuses to turn on.
    std::shared_ptr<bool> refuseUnmute = std::make_shared<bool>(false);
    // While set, the microphone refuses to turn off.
    std::shared_ptr<bool> refuseMute = std::make_shared<bool>(false);
    // Every stream user media gave, in order.
    std::vector<MediaStreamPtr> streams;
    // The offers of pipelines made from now on wait for it.
    std::shared_ptr<Completer<void>> offerGate;

    // Every pipeline made, in order; null once it was destroyed.
    std::vector<QPointer<ScriptedPeer>> peers;
    ScriptedPeer* peer(std::size_t index) const { return index < peers.size() ? peers[index].data() : nullptr; }
};

}  // namespace quillo::testing
