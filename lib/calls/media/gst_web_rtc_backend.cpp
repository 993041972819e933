/*
 * Implements the WebRTC backend for calls on a GStreamer module that is loaded on demand.
 * getUserMedia loads and starts the module on a worker thread and returns a stream that owns the
 * capture; createPeer needs such a stream and builds a peer with its own pipeline on that capture.
 * The peer turns the pipeline's callback-style steps into awaitable tasks. Pipeline events arrive
 * on GStreamer threads and are queued to the UI thread, where they become signals, tracks and
 * frames. Closing a peer lowers a shared flag, which drops events still queued, and fails the
 * steps still waiting.
 */
#include "lib/calls/media/gst_web_rtc_backend.h"

#include "lib/base/completer.h"
#include "lib/base/lazy_library.h"
#include "lib/base/logger.h"
#include "lib/calls/media/webrtc_module.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <stdexcept>

namespace quillo {

QString WebRtcModuleLoader::defaultPath()
{
    return libraryBesideExecutable(QStringLiteral("libquillo_webrtc_module.so"));
}

WebRtcModuleLoader::WebRtcModuleLoader(QString path)
    : library_(std::make_unique<LazyLibrary>(QStringLiteral("WebRtcModule"), std::move(path),
                                             moduleEntryBinder(kWebRtcModuleEntry, module_)))
{
}

WebRtcModuleLoader::~WebRtcModuleLoader() = default;

WebRtcModule& WebRtcModuleLoader::module()
{
    // module_ is bound by the loading, so this has to come before the dereference.
    library_->load();
    return *module_;
}

bool WebRtcModuleLoader::isLoaded() const
{
    return library_->isLoaded();
}

const QString& WebRtcModuleLoader::fileName() const
{
    return library_->fileName();
}

WebRtcModuleLoader& webRtcModuleLoader()
{
    // Built on first use, with initialisation that C++ makes thread-safe, and shared by the
    // backends that are given no loader of their own.
    static WebRtcModuleLoader loader;
    return loader;
}

namespace {

// Runs f on the UI thread's event loop, after the current GStreamer callback
// has returned.
template <class F> void onUiThread(F f)
{
    // Queued even if the caller is already on the UI thread, so f never runs inside its caller. It
    // runs later, so f must own whatever it captures or be able to tell that it is gone.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f), Qt::QueuedConnection);
}

std::string utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QStringList urlsOf(const QVariant& value)
{
    // An ICE server may give its urls as one string or as a list; both come out as a list.
    if (value.typeId() == QMetaType::QString)
        return {value.toString()};
    return value.toStringList();
}

// The m-line whose a=mid is mid in the description, or -1.
int mlineOfMid(const QString& sdp, const QString& mid)
{
    // Counts m= lines from 0. With an audio section holding a=mid:0 followed by a video section
    // holding a=mid:1, mid "1" gives index 1. Lines before the first m= belong to the session and
    // are passed over. Splitting on an optional carriage return keeps it out of the line, which
    // the exact comparison needs.
    int index = -1;
    const QStringList lines = sdp.split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("m=")))
            ++index;
        else if (index >= 0 && line == QLatin1String("a=mid:") + mid)
            return index;
    }
    return -1;
}

// The object a local stream carries as its handle: getUserMedia stores it there and createPeer
// casts the handle back to this type.
struct LocalCapture {
    std::unique_ptr<WebRtcLocalMedia> media;
};

// Brings the worker's outcome back to the coroutine: a capture on success, otherwise a null
// capture and the reason in error.
struct OpenResult {
    std::shared_ptr<LocalCapture> capture;
    QString error;
};

// The camera's track of a capture; its frames feed the local preview.
MediaTrackPtr cameraTrackOf(WebRtcLocalMedia* media)
{
    MediaTrack::Hooks hooks;
    // The hooks hold a bare pointer to the media, so they rely on the capture that the stream
    // keeps as its handle.
    hooks.setEnabled = [media](bool on) { media->setVideoEnabled(on); };
    hooks.switchCamera = [media] { return media->switchCamera(); };
    // Stopping the track turns its video off; the capture itself, which audio shares, ends with
    // the stream's release function.
    hooks.stop = [media] { media->setVideoEnabled(false); };
    auto track = std::make_shared<MediaTrack>(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                              QStringLiteral("video"), std::move(hooks));
    // The sink is stored in the media, so a strong pointer there would keep the track alive for as
    // long as the capture.
    std::weak_ptr<MediaTrack> weak = track;
    media->setFrameSink([weak](int width, int height, int stride, const unsigned char* bits) {
        // A QImage built on foreign bits does not own them. The copy is made before the callback
        // returns, because the frame is used later on another thread.
        QImage frame = QImage(bits, width, height, stride, QImage::Format_RGBX8888).copy();
        onUiThread([weak, frame = std::move(frame)]() mutable {
            if (const MediaTrackPtr held = weak.lock())
                held->pushFrame(std::move(frame));
        });
    });
    return track;
}

// One peer connection over one pipeline. The WebRtcPeer side and the fields it works on belong to
// the UI thread; the listener callbacks come on GStreamer threads and hand their work to post,
// which runs it on the UI thread while the peer is open.
class GstWebRtcPeer final : public WebRtcPeer, public WebRtcPipelineListener {
public:
    using Start = std::function<void(WebRtcPipeline&, WebRtcDone)>;

    GstWebRtcPeer(WebRtcModule& module, LocalCapture& capture, const PeerConfig& config, MediaStreamPtr localStream)
        : localStream_(std::move(localStream)), capture_(&capture)
    {
        WebRtcPipelineSpec spec;
        spec.video = config.video;
        spec.audioLevelExtension = config.audioLevelExtension;
        spec.sendOnly = config.sendOnly;
        spec.localStreamId = utf8(localStream_->id());
        for (const QVariantMap& server : config.iceServers) {
            WebRtcIceServerSpec entry;
            for (const QString& url : urlsOf(server.value(QStringLiteral("urls"))))
                entry.urls.push_back(utf8(url));
            entry.username = utf8(server.value(QStringLiteral("username")).toString());
            entry.credential = utf8(server.value(QStringLiteral("credential")).toString());
            spec.iceServers.push_back(std::move(entry));
        }
        // post reads this flag as soon as a callback arrives, and the next line gives the pipeline
        // this object as its listener, so the flag has to exist first.
        state_ = std::make_shared<bool>(true);
        pipeline_ = module.createPipeline(*capture.media, spec, this);
    }

    ~GstWebRtcPeer() override { close(); }

    QCoro::Task<SdpMap> createOffer() override
    {
        // Produces the description without applying it. midOf knows its sections once the caller
        // has passed it to setLocalDescription.
        const Start start = [](WebRtcPipeline& pipeline, WebRtcDone done) { pipeline.createOffer(std::move(done)); };
        const QString sdp = co_await step(start);
        co_return SdpMap{{QStringLiteral("type"), QStringLiteral("offer")}, {QStringLiteral("sdp"), sdp}};
    }

    QCoro::Task<SdpMap> createAnswer() override
    {
        const Start start = [](WebRtcPipeline& pipeline, WebRtcDone done) { pipeline.createAnswer(std::move(done)); };
        const QString sdp = co_await step(start);
        co_return SdpMap{{QStringLiteral("type"), QStringLiteral("answer")}, {QStringLiteral("sdp"), sdp}};
    }

    QCoro::Task<void> setLocalDescription(SdpMap description) override
    {
        const std::string type = utf8(description.value(QStringLiteral("type")).toString());
        // Kept before the step starts, because candidates reported while it runs look up their mid
        // in this text.
        localDescription_ = description.value(QStringLiteral("sdp")).toString();
        const std::string sdp = utf8(localDescription_);
        const Start start = [type, sdp](WebRtcPipeline& pipeline, WebRtcDone done) {
            pipeline.setLocalDescription(type, sdp, std::move(done));
        };
        co_await step(start);
    }

    QCoro::Task<void> setRemoteDescription(SdpMap description) override
    {
        const std::string type = utf8(description.value(QStringLiteral("type")).toString());
        const std::string sdp = utf8(description.value(QStringLiteral("sdp")).toString());
        const Start start = [type, sdp](WebRtcPipeline& pipeline, WebRtcDone done) {
            pipeline.setRemoteDescription(type, sdp, std::move(done));
        };
        co_await step(start);
    }

    void addIceCandidate(const QVariantMap& candidate) override
    {
        if (!pipeline_)
            throw std::runtime_error("the pipeline is closed");
        const QString text = candidate.value(QStringLiteral("candidate")).toString();
        if (text.isEmpty())
            throw std::runtime_error("the candidate is empty");
        int mline = -1;
        const QVariant index = candidate.value(QStringLiteral("sdpMLineIndex"));
        if (index.isValid() && !index.isNull()) {
            bool ok = false;
            // An index that is not a number counts as missing, as does a negative one. A candidate
            // with index "x" and sdpMid "1" is then placed by searching the remote description for
            // a=mid:1; with no remote description yet, that search finds nothing and the call
            // throws.
            mline = index.toInt(&ok);
            if (!ok)
                mline = -1;
        }
        // webrtcbin takes the m-line's index only: a candidate that names
        // its section by mid alone finds it in the remote description.
        if (mline < 0) {
            const QString mid = candidate.value(QStringLiteral("sdpMid")).toString();
            if (!mid.isEmpty())
                mline = mlineOfMid(remoteDescription(), mid);
        }
        if (mline < 0)
            throw std::runtime_error("the candidate names no media section of the remote description");
        pipeline_->addIceCandidate(static_cast<unsigned>(mline), utf8(text));
    }

    QString remoteDescription() const override
    {
        return pipeline_ ? QString::fromStdString(pipeline_->remoteDescription()) : QString();
    }

    QList<TrackSummary> senders() const override
    {
        QList<TrackSummary> list;
        // Read from the local stream, so a camera track added later by addVideoSender is listed as
        // well.
        for (const auto* tracks : {&localStream_->audioTracks(), &localStream_->videoTracks()}) {
            for (const MediaTrackPtr& track : *tracks)
                list.append({track->id(), track->enabled()});
        }
        return list;
    }

    QList<TrackSummary> receivers() const override
    {
        QList<TrackSummary> list;
        for (const MediaTrackPtr& track : remoteTracks_)
            list.append({track->id(), track->enabled()});
        return list;
    }

    void setNetworkGate(bool open) override
    {
        if (pipeline_)
            pipeline_->setNetworkGate(open);
    }
    MediaTrackPtr addVideoSender() override
    {
        if (!pipeline_)
            return nullptr;
        WebRtcLocalMedia* media = capture_->media.get();
        // The camera is opened first, and the pipeline is left alone if that fails. Either failure
        // is reported as a null track.
        if (!media->addVideo() || !pipeline_->addVideoSender())
            return nullptr;
        // A stream that already has a camera track keeps it, so repeated calls return the same
        // track instead of adding another.
        if (!localStream_->videoTracks().empty())
            return localStream_->videoTracks().front();
        MediaTrackPtr track = cameraTrackOf(media);
        localStream_->addTrack(track);
        return track;
    }
    // Once the pipeline is closed, the counters read 0 and the level reads -200.0.
    quint64 receivedPackets() const override { return pipeline_ ? pipeline_->receivedPackets() : 0; }
    quint64 decodedFrames() const override { return pipeline_ ? pipeline_->decodedFrames() : 0; }
    quint64 audioBuffers() const override { return pipeline_ ? pipeline_->audioBuffers() : 0; }
    double audioLevelDb() const override { return pipeline_ ? pipeline_->audioLevelDb() : -200.0; }

    void close() override
    {
        // Makes a second close harmless; the destructor calls close as well, whether or not the
        // owner already did.
        if (!pipeline_)
            return;
        *state_ = false;
        // The flag is already down at this point, so events queued earlier, or posted while the
        // pipeline shuts down, are dropped when their turn comes.
        pipeline_->close();
        pipeline_.reset();
        // A step the pipeline never answers ends with the close, on a later
        // turn, so that no waiter runs inside it.
        std::vector<Completer<WebRtcResult>> pending = std::move(pending_);
        pending_.clear();
        for (Completer<WebRtcResult>& completer : pending) {
            // Goes through onUiThread and not post, which would drop it now that the flag is down.
            // It captures the completer alone, so it can run after the peer is destroyed.
            onUiThread([completer]() mutable { completer.complete(WebRtcResult{false, "the pipeline is closed"}); });
        }
    }

    // WebRtcPipelineListener, on GStreamer threads.
    void onLocalCandidate(unsigned mline, const std::string& candidate) override
    {
        // The text is converted here because the reference need not outlast the callback, while
        // midOf runs in the posted part because it reads a field of the UI thread.
        post([mline, text = QString::fromStdString(candidate)](GstWebRtcPeer& peer) {
            emit peer.iceCandidate(QVariantMap{{QStringLiteral("candidate"), text},
                                               {QStringLiteral("sdpMid"), peer.midOf(static_cast<int>(mline))},
                                               {QStringLiteral("sdpMLineIndex"), static_cast<int>(mline)}});
        });
    }
    void onIceState(WebRtcIceState state) override
    {
        // The cast, like the one for the peer state below, depends on the module's enumeration and
        // the application's giving the same state the same number.
        post([state](GstWebRtcPeer& peer) {
            emit peer.iceConnectionStateChanged(static_cast<IceConnectionState>(state));
        });
    }
    void onPeerState(WebRtcPeerState state) override
    {
        post([state](GstWebRtcPeer& peer) {
            emit peer.connectionStateChanged(static_cast<PeerConnectionState>(state));
        });
    }
    void onRemotePad(const WebRtcRemotePad& pad) override
    {
        post([pad](GstWebRtcPeer& peer) { peer.remotePad(pad); });
    }
    void onFirstAudioBuffer(const std::string& mid) override
    {
        const QString line = QString::fromStdString(mid);
        post([line](GstWebRtcPeer& peer) { emit peer.firstAudioBuffer(line); });
    }
    QList<RemoteAudioTrackStats> remoteAudioTracks() const override
    {
        QList<RemoteAudioTrackStats> tracks;
        if (!pipeline_)
            return tracks;
        for (const WebRtcTrackAudio& audio : pipeline_->remoteAudioTracks()) {
            RemoteAudioTrackStats stats;
            stats.mid = QString::fromStdString(audio.mid);
            stats.buffers = audio.buffers;
            stats.levelDb = audio.levelDb;
            stats.sampleRate = audio.sampleRate;
            stats.audibleSamples = audio.audibleSamples;
            stats.zeroCrossings = audio.zeroCrossings;
            tracks.append(stats);
        }
        return tracks;
    }
    void onRemoteLineFrame(const std::string& mid, int width, int height, int stride,
                           const unsigned char* bits) override
    {
        // Line videos are filed by mid, so a frame without one has no place to go.
        if (mid.empty())
            return;
        QImage frame = QImage(bits, width, height, stride, QImage::Format_RGBX8888).copy();
        post([line = QString::fromStdString(mid), frame = std::move(frame)](GstWebRtcPeer& peer) mutable {
            // Looking up a new mid inserts a null pointer, which marks the line's first frame.
            // Working through the reference puts the new track straight into the map.
            MediaTrackPtr& track = peer.lineVideo_[line];
            const bool first = !track;
            if (first)
                track = std::make_shared<MediaTrack>(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                     QStringLiteral("video"), MediaTrack::Hooks{});
            track->pushFrame(std::move(frame));
            // Emitted after the track is stored and has its frame, so a listener that calls
            // remoteLineVideo finds both.
            if (first)
                emit peer.firstVideoFrame(line);
        });
    }
    MediaTrackPtr remoteLineVideo(const QString& mid) const override
    {
        const auto found = lineVideo_.find(mid);
        // Uses find, because a lookup must not add an entry; an unknown mid gives null.
        return found == lineVideo_.end() ? nullptr : found->second;
    }
    void onRemoteFrame(int width, int height, int stride, const unsigned char* bits) override
    {
        QImage frame = QImage(bits, width, height, stride, QImage::Format_RGBX8888).copy();
        post([frame = std::move(frame)](GstWebRtcPeer& peer) mutable {
            // remoteVideo_ is set when a video pad's event is handled; a frame handled before that
            // is dropped.
            if (peer.remoteVideo_)
                peer.remoteVideo_->pushFrame(std::move(frame));
        });
    }

private:
    // Checks twice on the UI thread before running f: the QPointer turns null when the peer is
    // destroyed, and the flag is false when it is closed but still exists. The flag is held
    // weakly, so queued work does not extend its life.
    template <class F> void post(F f)
    {
        QPointer<GstWebRtcPeer> self(this);
        std::weak_ptr<bool> open = state_;
        onUiThread([self, open, f = std::move(f)]() mutable {
            const auto live = open.lock();
            if (self && live && *live)
                f(*self);
        });
    }

    // One webrtcbin promise step: started here, completed on the UI thread.
    QCoro::Task<QString> step(Start start)
    {
        if (!pipeline_)
            throw std::runtime_error("the pipeline is closed");
        // A copy shares the result: the pipeline's callback completes it, or
        // the close does when the pipeline will not.
        Completer<WebRtcResult> completer;
        // Finished steps are cleared out here, so the list does not grow over a long call.
        std::erase_if(pending_, [](const Completer<WebRtcResult>& held) { return held.isCompleted(); });
        // Listed before the step starts, so a close at any later moment finds it and can end the
        // wait.
        pending_.push_back(completer);
        // The callback captures the completer and not the peer, so a late answer never reaches
        // into a destroyed object.
        start(*pipeline_, [completer](WebRtcResult result) {
            onUiThread([completer, result = std::move(result)]() mutable { completer.complete(result); });
        });
        // Nothing after this wait touches the peer, which may have been closed or destroyed by
        // then.
        const WebRtcResult result = co_await completer.future();
        // The text has two roles: the step's result when ok is true, otherwise the error message.
        // A step ended by close throws "the pipeline is closed" here.
        if (!result.ok)
            throw std::runtime_error(result.text);
        co_return QString::fromStdString(result.text);
    }

    // The a=mid of the m-line in the local description.
    QString midOf(int mline) const
    {
        // Counts sections from 0 as mlineOfMid does, but goes from index to mid. For mline 1 it
        // passes the first section and takes the a=mid: line of the second; mid(6) cuts off that
        // six-character prefix.
        int index = -1;
        const QStringList lines = localDescription_.split(QRegularExpression(QStringLiteral("\r?\n")));
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("m=")))
                ++index;
            else if (index == mline && line.startsWith(QLatin1String("a=mid:")))
                return line.mid(6).trimmed();
        }
        // With no local description, or a section without a mid, the index itself serves as the
        // mid: 1 becomes "1".
        return QString::number(mline);
    }

    void remotePad(const WebRtcRemotePad& pad)
    {
        const QString kind = QString::fromStdString(pad.kind);
        const QString mid = QString::fromStdString(pad.mid);
        MediaTrack::Hooks hooks;
        if (kind == QLatin1String("audio")) {
            // The track may be kept by others after the peer is gone, so its hooks check the peer
            // and the pipeline on each call and otherwise do nothing.
            QPointer<GstWebRtcPeer> self(this);
            hooks.setEnabled = [self](bool on) {
                if (self && self->pipeline_) {
                    // The pipeline takes the switch and the volume together, so both are
                    // remembered and the unchanged one is sent again. After setEnabled(false),
                    // setVolume(0.5) sends (false, 0.5) and the sound stays off. The pair belongs
                    // to the peer, so its remote audio tracks share it.
                    self->remoteAudioOn_ = on;
                    self->pipeline_->setRemoteAudio(on, self->remoteVolume_);
                }
            };
            hooks.setVolume = [self](double volume) {
                if (self && self->pipeline_) {
                    self->remoteVolume_ = volume;
                    self->pipeline_->setRemoteAudio(self->remoteAudioOn_, volume);
                }
            };
        }
        // The mid is the track's id when there is one; otherwise kind and m-line form it, as in
        // "audio_0".
        const QString trackId = mid.isEmpty() ? kind + QLatin1Char('_') + QString::number(pad.mline) : mid;
        auto track = std::make_shared<MediaTrack>(trackId, kind, std::move(hooks));
        if (kind == QLatin1String("video"))
            remoteVideo_ = track;
        // Recorded before the signal at the end, so receivers() already lists the track when
        // listeners run.
        remoteTracks_.push_back(track);
        TrackEvent event;
        event.track = track;
        const QString streamId = QString::fromStdString(pad.streamId);
        if (!streamId.isEmpty()) {
            // Pads with the same stream id are gathered in one MediaStream: if audio and then
            // video arrive under one id, the second event carries the same stream, now with both
            // tracks. A pad without an id is announced with an empty stream list.
            MediaStreamPtr& stream = remoteStreams_[streamId];
            if (!stream)
                stream = std::make_shared<MediaStream>(streamId);
            stream->addTrack(track);
            event.streams.append(stream);
        }
        emit this->track(event);
    }

    MediaStreamPtr localStream_;
    // Held by the local stream's handle, which localStream_ keeps.
    LocalCapture* capture_;
    std::unique_ptr<WebRtcPipeline> pipeline_;
    // True while the peer is open. Functions queued by post watch it through a weak pointer.
    std::shared_ptr<bool> state_;
    QString localDescription_;
    std::vector<Completer<WebRtcResult>> pending_;
    std::map<QString, MediaStreamPtr> remoteStreams_;
    // The decoded video of each remote line, by its mid.
    std::map<QString, MediaTrackPtr> lineVideo_;
    std::vector<MediaTrackPtr> remoteTracks_;
    MediaTrackPtr remoteVideo_;
    bool remoteAudioOn_ = true;
    double remoteVolume_ = 1.0;
};

}  // namespace

GstWebRtcBackend::GstWebRtcBackend(MediaSources sources, WebRtcModuleLoader* loader)
    : sources_(std::move(sources)), loader_(loader ? loader : &webRtcModuleLoader())
{
}

QCoro::Task<MediaStreamPtr> GstWebRtcBackend::getUserMedia(bool audio, bool video)
{
    WebRtcSourceSpec spec;
    spec.useDevices = sources_.useDevices;
    spec.audioLaunch = audio ? utf8(sources_.audioLaunch) : std::string();
    spec.videoLaunch = utf8(sources_.videoLaunch);
    spec.audioSinkLaunch = utf8(sources_.audioSinkLaunch);
    // Copied out so that the worker does not capture this, since the backend could be destroyed
    // while the opening runs.
    WebRtcModuleLoader* loader = loader_;
    // GStreamer's start reads its plugin registry and the device monitor
    // probes the devices: both off the UI thread.
    QFuture<OpenResult> opening = QtConcurrent::run([loader, spec, audio, video]() {
        OpenResult result;
        try {
            WebRtcModule& module = loader->module();
            module.start();
            // Checked before the capture is opened, so the error can name the elements that are
            // missing.
            const std::vector<std::string> missing = module.missingElements(video);
            if (!missing.empty()) {
                QStringList names;
                for (const std::string& name : missing)
                    names.append(QString::fromStdString(name));
                result.error = QStringLiteral("missing GStreamer elements: ") + names.join(QStringLiteral(", "));
                return result;
            }
            WebRtcSourceSpec sources = spec;
            if (!audio && !sources.useDevices)
                sources.audioLaunch.clear();
            auto capture = std::make_shared<LocalCapture>();
            capture->media = module.openLocalMedia(sources, video);
            result.capture = std::move(capture);
        } catch (const std::exception& error) {
            // Failures cross the thread as text; the coroutine throws them again as
            // std::runtime_error once it sees that there is no capture.
            result.error = QString::fromUtf8(error.what());
        }
        return result;
    });
    const OpenResult opened = co_await opening;
    if (!opened.capture)
        throw std::runtime_error(opened.error.toStdString());

    const std::shared_ptr<LocalCapture> capture = opened.capture;
    auto stream = std::make_shared<MediaStream>(QUuid::createUuid().toString(QUuid::WithoutBraces));
    WebRtcLocalMedia* media = capture->media.get();
    if (media->hasAudio()) {
        MediaTrack::Hooks hooks;
        hooks.setEnabled = [media](bool on) { media->setAudioEnabled(on); };
        // Stopping the microphone track turns its audio off and leaves the capture open, as with
        // the camera track.
        hooks.stop = [media] { media->setAudioEnabled(false); };
        stream->addTrack(std::make_shared<MediaTrack>(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                      QStringLiteral("audio"), std::move(hooks)));
    }
    // If video was asked for but the capture opened without a camera, the stream comes back
    // without a video track instead of failing.
    if (video && media->hasVideo())
        stream->addTrack(cameraTrackOf(media));
    // The handle makes the stream an owner of the capture. Its release function detaches the frame
    // sink before stopping, so the stopping media has no sink left to deliver frames to.
    stream->setHandle(capture, [capture] {
        capture->media->setFrameSink({});
        capture->media->stop();
    });
    co_return stream;
}

std::unique_ptr<WebRtcPeer> GstWebRtcBackend::createPeer(const PeerConfig& config, const MediaStreamPtr& localStream)
{
    // Rejects a stream that carries no capture, such as one built without a handle.
    if (!localStream || !localStream->handle())
        throw std::runtime_error("a pipeline needs the local stream's capture");
    // The cast is not checked at run time, so the handle must be one that getUserMedia set. The
    // peer stores a plain pointer to the capture and keeps the stream, whose handle holds it.
    auto capture = std::static_pointer_cast<LocalCapture>(localStream->handle());
    return std::make_unique<GstWebRtcPeer>(loader_->module(), *capture, config, localStream);
}

}  // namespace quillo
