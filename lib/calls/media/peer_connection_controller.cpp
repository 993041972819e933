/*
 * Runs the media connection of one call as a list of pipelines, newest last; offers, answers and
 * remote candidates go to the newest. Peer signals enter through the handlers wired in
 * addPipeline, are filtered by pipeline where states and candidates are concerned, and leave
 * through the callbacks. An ICE restart appends a pipeline, and once that connects handleIceState
 * ends those before it. A timer compares packet counts and reports silence as a disconnect of its
 * own. The description methods are coroutines: the list can change at each co_await, so they look
 * their pipeline up again by id before going on.
 */
#include "lib/calls/media/peer_connection_controller.h"

#include "lib/base/logger.h"

#include <QRegularExpression>

#include <stdexcept>

namespace quillo {
namespace {

constexpr int kLivenessTickMs = 250;
// checkLiveness notices silence on a tick, so with 250 ms ticks the report comes about 3000 to
// 3250 ms after the last noticed packet.
constexpr qint64 kSilenceMs = 3000;

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

bool isUp(IceConnectionState state)
{
    return state == IceConnectionState::Connected || state == IceConnectionState::Completed;
}

// The first value of an attribute ("a=ice-ufrag:", "a=fingerprint:") in a
// description; session level and media level alike.
QString attributeOf(const QString& sdp, const QString& prefix)
{
    const QStringList lines = sdp.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    // An absent attribute gives a null string, so two descriptions that both lack it compare as
    // equal in credentialsDiffer.
    return {};
}

}  // namespace

PeerConnectionController::PeerConnectionController(WebRtcBackend& backend, RemoteStreamHandler onRemoteStream,
                                                   ConnectedHandler onConnected)
    : backend_(backend), onRemoteStream_(std::move(onRemoteStream)), onConnected_(std::move(onConnected))
{
    // The timer is only set up here; addPipeline starts it and take stops it.
    liveness_.setInterval(kLivenessTickMs);
    connect(&liveness_, &QTimer::timeout, this, &PeerConnectionController::checkLiveness);
}

// The flag falls before close, and waiting coroutines hold their own share of it, so one that
// resumes later reads false and throws without touching the members.
PeerConnectionController::~PeerConnectionController()
{
    *alive_ = false;
    close();
}

// Builds a pipeline from video_ and localStream_, which must be set before, and makes it the
// newest at once, so older ones lose their say in the state and candidate callbacks before it has
// connected. With releaseCandidates false its local candidates are held until its local
// description is set.
PeerConnectionController::Pipeline& PeerConnectionController::addPipeline(const QList<QVariantMap>& iceServers,
                                                                          bool releaseCandidates)
{
    PeerConfig config;
    config.iceServers = iceServers;
    config.video = video_;
    auto pipeline = std::make_unique<Pipeline>();
    pipeline->id = nextId_++;
    pipeline->iceServers = iceServers;
    pipeline->releaseCandidates = releaseCandidates;
    pipeline->peer = backend_.createPeer(config, localStream_);
    // setNetworkGate reaches only the pipelines that exist when it is called, so a new one takes
    // over the stored gate here.
    pipeline->peer->setNetworkGate(gateOpen_);
    // The handlers keep this raw pointer. It stays good when the vector grows, since the Pipeline
    // lives on the heap and only its unique_ptr moves.
    Pipeline* raw = pipeline.get();
    WebRtcPeer* peer = raw->peer.get();
    connect(peer, &WebRtcPeer::iceCandidate, this,
            [this, raw](const QVariantMap& candidate) { handleLocalCandidate(raw, candidate); });
    connect(peer, &WebRtcPeer::iceConnectionStateChanged, this,
            [this, raw](IceConnectionState state) { handleIceState(raw, state); });
    connect(peer, &WebRtcPeer::connectionStateChanged, this,
            [this, raw](PeerConnectionState state) { handleConnectionState(raw, state); });
    // Tracks are not filtered by pipeline: those of a restart's pipeline reach the remote stream
    // handler even before it connects.
    connect(peer, &WebRtcPeer::track, this, &PeerConnectionController::handleTrack);
    pipelines_.push_back(std::move(pipeline));
    // Until the new pipeline reports, the watch has nothing to watch.
    silent_ = false;
    sinceLastPacket_.start();
    lastPackets_ = 0;
    if (!liveness_.isActive())
        liveness_.start();
    return *raw;
}

WebRtcPeer* PeerConnectionController::create(const QList<QVariantMap>& iceServers, const MediaStreamPtr& localStream,
                                             bool video)
{
    // Stored even when a pipeline exists already: servers and stream are then ignored, but the
    // flag counts for pipelines made later.
    video_ = video;
    if (!pipelines_.empty())
        return pipelines_.back()->peer.get();
    localStream_ = localStream;
    if (localStream)
        addStreamTracks(localStream);
    return addPipeline(iceServers, true).peer.get();
}

void PeerConnectionController::addStreamTracks(const MediaStreamPtr& stream)
{
    // Each pipeline is fed by the capture of the stream it was made with,
    // tracks in the stream's order (audio, then video); a later stream
    // serves the pipelines made after it.
    localStream_ = stream;
}

bool PeerConnectionController::isNewest(const Pipeline* pipeline) const
{
    return !pipelines_.empty() && pipelines_.back().get() == pipeline;
}

// Ids are not reused, even after take, so a coroutine that waited across a close cannot mistake a
// later pipeline for its own, which comparing addresses could allow.
PeerConnectionController::Pipeline* PeerConnectionController::find(quint64 id) const
{
    for (const auto& pipeline : pipelines_) {
        if (pipeline->id == id)
            return pipeline.get();
    }
    return nullptr;
}

WebRtcPeer* PeerConnectionController::peerConnection() const
{
    return pipelines_.empty() ? nullptr : pipelines_.back()->peer.get();
}

int PeerConnectionController::newestQueueSize() const
{
    return pipelines_.empty() ? 0 : static_cast<int>(pipelines_.back()->queue.size());
}

QCoro::Task<SdpMap> PeerConnectionController::createOffer()
{
    if (pipelines_.empty())
        throw std::runtime_error("no peer connection");
    // A pipeline offers the media it was made for: audio always, video for a
    // video call.
    WebRtcPeer* peer = pipelines_.back()->peer.get();
    // Taken before the wait, as a restart may make another pipeline the newest meanwhile.
    const quint64 id = pipelines_.back()->id;
    const std::shared_ptr<bool> alive = alive_;
    const SdpMap offer = co_await peer->createOffer();
    // The flag is tested first, because find reads members that are gone once the controller is. A
    // found id also proves that peer still points to a live object, since the pipeline owns it.
    if (!*alive || !find(id))
        throw std::runtime_error("the peer connection was closed");
    co_await peer->setLocalDescription(offer);
    if (!*alive || !find(id))
        throw std::runtime_error("the peer connection was closed");
    co_return offer;
}

QCoro::Task<SdpMap> PeerConnectionController::createAnswer(SdpMap offer)
{
    debugLog(QStringLiteral("[WebRTC] createAnswer called"));
    if (pipelines_.empty())
        throw std::runtime_error("no peer connection");
    const std::shared_ptr<bool> alive = alive_;
    Pipeline* target = pipelines_.back().get();
    // The stack has no ICE restart in place: an offer with new credentials
    // gets a new pipeline over the same capture, answered from there.
    if (target->remoteSet &&
        credentialsDiffer(offer.value(QStringLiteral("sdp")).toString(), target->peer->remoteDescription())) {
        debugLog(QStringLiteral("[WebRTC] createAnswer: new ICE credentials, new pipeline"));
        // Copied first, because dropPendingRestart may destroy the pipeline that target points to.
        const QList<QVariantMap> servers = target->iceServers;
        dropPendingRestart();
        target = &addPipeline(servers, false);
    }
    const quint64 id = target->id;
    WebRtcPeer* peer = target->peer.get();
    co_await peer->setRemoteDescription(offer);
    // After a wait only the id can be relied on; target may point to a pipeline that a restart or
    // a close has ended.
    target = *alive ? find(id) : nullptr;
    if (!target)
        throw std::runtime_error("the peer connection was closed");
    debugLog(QStringLiteral("[WebRTC] Remote description set"));
    remoteDescriptionSet_ = true;
    // From here on addIceCandidate passes candidates straight to this peer; flush hands over those
    // that came earlier.
    target->remoteSet = true;
    flush(*target);
    const SdpMap answer = co_await peer->createAnswer();
    if (!*alive || !find(id))
        throw std::runtime_error("the peer connection was closed");
    debugLog(QStringLiteral("[WebRTC] Answer created: ") + answer.value(QStringLiteral("type")).toString());
    co_await peer->setLocalDescription(answer);
    target = *alive ? find(id) : nullptr;
    if (!target)
        throw std::runtime_error("the peer connection was closed");
    debugLog(QStringLiteral("[WebRTC] Local description set"));
    releaseCandidates(*target);
    co_return answer;
}

// The answer goes to the pipeline that is newest when the call starts, be it the first or a
// restart's. If that one is dropped during the wait, the method throws and leaves
// remoteDescriptionSet_ untouched.
QCoro::Task<void> PeerConnectionController::handleAnswer(SdpMap answer)
{
    debugLog(QStringLiteral("[WebRTC] handleAnswer called"));
    if (pipelines_.empty())
        throw std::runtime_error("no peer connection");
    const std::shared_ptr<bool> alive = alive_;
    const quint64 id = pipelines_.back()->id;
    WebRtcPeer* peer = pipelines_.back()->peer.get();
    co_await peer->setRemoteDescription(answer);
    Pipeline* target = *alive ? find(id) : nullptr;
    if (!target)
        throw std::runtime_error("the peer connection was closed");
    remoteDescriptionSet_ = true;
    target->remoteSet = true;
    debugLog(QStringLiteral("[WebRTC] Remote description set from answer"));
    flush(*target);
    debugLog(QStringLiteral("[WebRTC] handleAnswer DONE"));
}

// A remote candidate waits in pendingCandidates_ until the call has its first remote description,
// then in the newest pipeline's queue until that one has its own, and otherwise goes straight to
// the peer. A candidate the peer refuses is logged, and the caller can go on with the next.
void PeerConnectionController::addIceCandidate(const QVariantMap& candidate)
{
    debugLog(QStringLiteral("[WebRTC] addIceCandidate: sdpMid=") +
             candidate.value(QStringLiteral("sdpMid")).toString());
    QVariantMap built;
    // Only these three keys are taken over, and a null value counts as absent.
    for (const char* key : {"candidate", "sdpMid", "sdpMLineIndex"}) {
        const QString name = QString::fromLatin1(key);
        if (candidate.contains(name) && !candidate.value(name).isNull())
            built.insert(name, candidate.value(name));
    }
    if (!remoteDescriptionSet_) {
        pendingCandidates_.append(built);
        debugLog(QStringLiteral("[WebRTC] addIceCandidate: queued (no remote desc)"));
        return;
    }
    if (pipelines_.empty()) {
        debugLog(QStringLiteral("[WebRTC] addIceCandidate: added"));
        return;
    }
    Pipeline& newest = *pipelines_.back();
    // A restart's pipeline waits for its own remote description.
    if (!newest.remoteSet) {
        newest.queue.append(built);
        debugLog(QStringLiteral("[WebRTC] addIceCandidate: queued (no remote desc)"));
        return;
    }
    try {
        newest.peer->addIceCandidate(built);
        debugLog(QStringLiteral("[WebRTC] addIceCandidate: added"));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[WebRTC] addIceCandidate failed: ") + QString::fromUtf8(error.what()));
    }
}

// Call this only after the remote description is set. The shared candidates go first because they
// are older: a pipeline's own queue fills only once remoteDescriptionSet_ is true. With c1 and c2
// pending and c3 in the queue, the peer gets c1, c2, c3.
void PeerConnectionController::flush(Pipeline& pipeline)
{
    QList<QVariantMap> queued = pendingCandidates_;
    pendingCandidates_.clear();
    queued.append(pipeline.queue);
    pipeline.queue.clear();
    for (const QVariantMap& candidate : queued) {
        try {
            pipeline.peer->addIceCandidate(candidate);
        } catch (const std::exception&) {
            // A candidate that fails is skipped; the others still go.
        }
    }
}

// Offers from a fresh pipeline while the previous one goes on. A second call drops a restart that
// has not connected, so the first call, if still waiting, no longer finds its id and throws. The
// reply belongs in handleAnswer, which addresses the newest pipeline.
QCoro::Task<SdpMap> PeerConnectionController::createIceRestartOffer(QList<QVariantMap> iceServers)
{
    if (pipelines_.empty())
        throw std::runtime_error("no peer connection");
    const std::shared_ptr<bool> alive = alive_;
    dropPendingRestart();
    Pipeline& made = addPipeline(iceServers, false);
    const quint64 id = made.id;
    WebRtcPeer* peer = made.peer.get();
    const SdpMap offer = co_await peer->createOffer();
    if (!*alive || !find(id))
        throw std::runtime_error("the restart was superseded");
    co_await peer->setLocalDescription(offer);
    Pipeline* target = *alive ? find(id) : nullptr;
    if (!target)
        throw std::runtime_error("the restart was superseded");
    releaseCandidates(*target);
    co_return offer;
}

void PeerConnectionController::dropPendingRestart()
{
    // A restart's pipeline that has not connected yet gives way to the next;
    // the oldest, which still carries the call, stays.
    while (pipelines_.size() > 1 && !pipelines_.back()->connected) {
        retire(*pipelines_.back());
        // Taken out of the list before close, so whatever close sets off no longer finds it as the
        // newest.
        std::unique_ptr<Pipeline> dropped = std::move(pipelines_.back());
        pipelines_.pop_back();
        dropped->peer->close();
    }
}

// Must run while the peer still exists, as the counts are read from it. With 1200 frames on the
// old pipeline and 30 on the new, decodedFrames gives 1230 before and after the old one ends.
void PeerConnectionController::retire(Pipeline& pipeline)
{
    retiredFrames_ += pipeline.peer->decodedFrames();
    retiredAudioBuffers_ += pipeline.peer->audioBuffers();
}

void PeerConnectionController::releaseCandidates(Pipeline& pipeline)
{
    // The flag is set first and the held list moved aside, so a candidate that arrives while a
    // callback runs goes straight out and does not change the list being walked.
    pipeline.releaseCandidates = true;
    const QList<QVariantMap> held = std::move(pipeline.heldCandidates);
    pipeline.heldCandidates.clear();
    for (const QVariantMap& candidate : held) {
        if (onIceCandidate)
            onIceCandidate(candidate);
    }
}

void PeerConnectionController::handleLocalCandidate(Pipeline* pipeline, const QVariantMap& candidate)
{
    if (candidate.value(QStringLiteral("candidate")).toString().isEmpty())
        return;
    // An older pipeline's candidates would reach the peer's new one.
    if (!isNewest(pipeline))
        return;
    if (!pipeline->releaseCandidates) {
        pipeline->heldCandidates.append(candidate);
        return;
    }
    if (onIceCandidate)
        onIceCandidate(candidate);
}

void PeerConnectionController::handleIceState(Pipeline* pipeline, IceConnectionState state)
{
    // Noted before the newest check, so an older pipeline that comes up late still counts as
    // connected in dropPendingRestart.
    if (isUp(state))
        pipeline->connected = true;
    if (!isNewest(pipeline))
        return;
    if (isUp(state) && pipelines_.size() > 1) {
        // The new path carries the call: the old pipelines end.
        while (pipelines_.size() > 1) {
            // Pipelines leave from the front, so the given one, which is the last, stays valid for
            // the lines below.
            retire(*pipelines_.front());
            std::unique_ptr<Pipeline> old = std::move(pipelines_.front());
            pipelines_.erase(pipelines_.begin());
            old->peer->close();
        }
    }
    // A state change of the newest pipeline gives the silence watch a fresh 3 seconds, counted
    // from the packets received so far, and replaces a disconnect the watch had reported.
    sinceLastPacket_.restart();
    lastPackets_ = pipeline->peer->receivedPackets();
    silent_ = false;
    reportIce(state);
}

// The stack's states and those of the silence watch both pass here, so iceConnectionState_ holds
// whichever came last. It is stored before the callback, which can thus read the new value.
void PeerConnectionController::reportIce(IceConnectionState state)
{
    debugLog(QStringLiteral("[WebRTC] onIceConnectionState: ") + iceConnectionStateName(state));
    iceConnectionState_ = state;
    if (onIceConnectionState)
        onIceConnectionState(state);
}

// A moving count ends a silence with Connected, even if the state before was Completed; a count
// that stands still gives one Disconnected, since silent_ blocks repeats. With the last packet
// noticed at 1000 ms, a tick at 3750 stays quiet and one at 4000 reports.
void PeerConnectionController::checkLiveness()
{
    // Only a pipeline that has connected can fall silent: a restart's new
    // one, or a call still ringing, has had nothing to hear yet.
    if (pipelines_.empty() || !pipelines_.back()->connected)
        return;
    WebRtcPeer* peer = pipelines_.back()->peer.get();
    const quint64 packets = peer->receivedPackets();
    if (packets != lastPackets_) {
        lastPackets_ = packets;
        sinceLastPacket_.restart();
        if (silent_) {
            silent_ = false;
            reportIce(IceConnectionState::Connected);
        }
        return;
    }
    // A state that is already down is left alone; without isUp the watch would put Disconnected
    // over a Failed from the stack.
    if (!silent_ && isUp(iceConnectionState_) && sinceLastPacket_.elapsed() >= kSilenceMs) {
        silent_ = true;
        debugLog(QStringLiteral("[WebRTC] No packets for 3s"));
        reportIce(IceConnectionState::Disconnected);
    }
}

void PeerConnectionController::handleConnectionState(Pipeline* pipeline, PeerConnectionState state)
{
    if (!isNewest(pipeline))
        return;
    debugLog(QStringLiteral("[WebRTC] onConnectionState: ") + peerConnectionStateName(state));
    // onConnected_ runs before onConnectionState, and again when a restart's pipeline connects.
    if (state == PeerConnectionState::Connected) {
        if (onConnected_)
            onConnected_();
        logTracks();
    }
    if (onConnectionState)
        onConnectionState(state);
}

void PeerConnectionController::logTracks()
{
    WebRtcPeer* peer = peerConnection();
    if (!peer)
        return;
    const QList<TrackSummary> receivers = peer->receivers();
    debugLog(QStringLiteral("[WebRTC] Connected - RTCRtpReceivers count: ") + QString::number(receivers.size()));
    for (const TrackSummary& track : receivers)
        debugLog(QStringLiteral("[WebRTC] Receiver track: id=") + track.id + QStringLiteral(", enabled=") +
                 flag(track.enabled));
    const QList<TrackSummary> senders = peer->senders();
    debugLog(QStringLiteral("[WebRTC] Connected - RTCRtpSenders count: ") + QString::number(senders.size()));
    for (const TrackSummary& track : senders)
        debugLog(QStringLiteral("[WebRTC] Sender track: id=") + track.id + QStringLiteral(", enabled=") +
                 flag(track.enabled));
}

void PeerConnectionController::handleTrack(const TrackEvent& event)
{
    if (!event.track)
        return;
    debugLog(QStringLiteral("[WebRTC] onTrack: streamCount=") + QString::number(event.streams.size()) +
             QStringLiteral(", trackKind=") + event.track->kind());
    try {
        event.track->setEnabled(true);
    } catch (const std::exception&) {
        // The stream is handed on all the same.
    }
    MediaStreamPtr stream;
    if (!event.streams.isEmpty()) {
        // Only the first of the track's streams is used.
        stream = event.streams.front();
    } else {
        // A track without a stream gets one of its own, so the handler has a stream in either
        // case: track "v1" comes in "remote_stream_v1".
        stream = std::make_shared<MediaStream>(QStringLiteral("remote_stream_") + event.track->id());
        stream->addTrack(event.track);
    }
    if (onRemoteStream_)
        onRemoteStream_(stream);
}

// Without a current description there is nothing to compare, so the result is false. Otherwise a
// change in either value is enough.
bool PeerConnectionController::credentialsDiffer(const QString& offer, const QString& current)
{
    if (current.isEmpty())
        return false;
    const QString ufrag = QStringLiteral("a=ice-ufrag:");
    const QString fingerprint = QStringLiteral("a=fingerprint:");
    return attributeOf(offer, ufrag) != attributeOf(current, ufrag) ||
           attributeOf(offer, fingerprint) != attributeOf(current, fingerprint);
}

void PeerConnectionController::setNetworkGate(bool open)
{
    gateOpen_ = open;
    for (const auto& pipeline : pipelines_)
        pipeline->peer->setNetworkGate(open);
}

// Adds the live pipelines to what retire saved, so the total does not fall when a restart ends a
// pipeline; take sets the saved part back to zero.
quint64 PeerConnectionController::decodedFrames() const
{
    quint64 total = retiredFrames_;
    for (const auto& pipeline : pipelines_)
        total += pipeline->peer->decodedFrames();
    return total;
}

quint64 PeerConnectionController::audioBuffers() const
{
    quint64 total = retiredAudioBuffers_;
    for (const auto& pipeline : pipelines_)
        total += pipeline->peer->audioBuffers();
    return total;
}

// Walks from the newest back, so during a restart the old pipeline gives the level until the new
// one has decoded audio.
double PeerConnectionController::audioLevelDb() const
{
    for (auto it = pipelines_.rbegin(); it != pipelines_.rend(); ++it) {
        if ((*it)->peer->audioBuffers() > 0)
            return (*it)->peer->audioLevelDb();
    }
    return -200.0;
}

// Empties the controller so that create builds a first pipeline again. The gate, the video flag,
// the last ICE state and the id counter are kept. Coroutines still waiting find their id gone and
// throw.
PeerConnectionController::Taken PeerConnectionController::take()
{
    pendingCandidates_.clear();
    pendingOffer_.reset();
    remoteDescriptionSet_ = false;
    liveness_.stop();
    silent_ = false;
    retiredFrames_ = 0;
    retiredAudioBuffers_ = 0;
    localStream_.reset();
    Taken taken;
    std::vector<std::unique_ptr<Pipeline>> pipelines = std::move(pipelines_);
    pipelines_.clear();
    for (auto& pipeline : pipelines) {
        // The handlers hold raw pointers to the Pipeline objects, which end with this method while
        // the peers live on in the result; a later signal would reach freed memory.
        disconnect(pipeline->peer.get(), nullptr, this, nullptr);
        taken.peers.push_back(std::move(pipeline->peer));
    }
    return taken;
}

// Uses no controller state: the peers belong to the argument, are closed in the order they were
// made and are destroyed with it.
void PeerConnectionController::releaseTaken(Taken taken)
{
    for (auto& peer : taken.peers) {
        try {
            peer->close();
        } catch (const std::exception&) {
            // The others still close.
        }
    }
}

}  // namespace quillo
