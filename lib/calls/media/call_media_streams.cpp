/*
 * Holds the local and remote stream of a call and applies the microphone, camera and speaker
 * switches to them. A local stream is opened through the backend or set from outside; a remote one
 * is made audible, stored, and then announced to the callback and the signal. Opening and
 * disposing both wait part-way, and other calls can run during those waits. For that reason
 * dispose empties the fields before waiting, and a shared alive flag tells a resumed opening
 * whether this object still exists.
 */
#include "lib/calls/media/call_media_streams.h"

#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/calls/media/web_rtc_backend.h"
#include "lib/calls/native_call_bridges.h"

#include <stdexcept>

namespace quillo {
namespace {

QString flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

const char* const kNoVideoTrack = "Video track is not available";

}  // namespace

CallMediaStreams::CallMediaStreams(WebRtcBackend& backend, CallAudio& audio) : backend_(backend), audio_(audio) {}

CallMediaStreams::~CallMediaStreams()
{
    *alive_ = false;
}

QCoro::Task<MediaStreamPtr> CallMediaStreams::ensureLocalStream(bool video)
{
    // The held stream is returned as it is: video counts when a new one is opened, so asking for
    // video later adds no camera track here.
    if (localStream_) {
        debugLog(QStringLiteral("[WebRTC] Reusing existing local stream"));
        co_return localStream_;
    }
    debugLog(QStringLiteral("[WebRTC] Creating new local stream with audio=true, video=") + flag(video));
    // This copy lives in the coroutine, so the flag can still be read after the object is
    // destroyed.
    const std::shared_ptr<bool> alive = alive_;
    MediaStreamPtr stream;
    std::exception_ptr failure;
    try {
        stream = co_await backend_.getUserMedia(true, video);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        debugLog(QStringLiteral("[WebRTC] Error creating stream: ") + describeError(failure));
        std::rethrow_exception(failure);
    }
    // Until this check passes, no member may be touched. The new stream has no other holder yet,
    // so it is disposed here before the call fails.
    if (!*alive) {
        stream->dispose();
        throw std::runtime_error("the media layer is gone");
    }
    localStream_ = stream;
    debugLog(QStringLiteral("[WebRTC] Local stream created, audioTracks: ") +
             QString::number(stream->audioTracks().size()));
    // Applies the last speaker choice to the new stream's call. dispose leaves speakerOn_ as it
    // was, so the choice carries over from one call to the next.
    const bool speaker = speakerOn_;
    co_await setSpeakerphone(speaker);
    // Works on the coroutine's own pointer, since dispose may have emptied localStream_ during the
    // wait above.
    for (const MediaTrackPtr& track : stream->audioTracks()) {
        debugLog(QStringLiteral("[WebRTC] Audio track: id=") + track->id() + QStringLiteral(", enabled=") +
                 flag(track->enabled()) + QStringLiteral(", muted=") + flag(track->muted()));
        track->setEnabled(true);
    }
    co_return stream;
}

void CallMediaStreams::handleRemoteStream(const MediaStreamPtr& stream)
{
    if (!stream)
        return;
    debugLog(QStringLiteral("[WebRTC] handleRemoteStream: ") + stream->id() + QStringLiteral(", audioTracks=") +
             QString::number(stream->audioTracks().size()));
    for (const MediaTrackPtr& track : stream->audioTracks()) {
        try {
            track->setEnabled(true);
            track->setVolume(1.0);
        } catch (const std::exception&) {
            // One track that refuses leaves the others as they are.
        }
    }
    // Stored before anyone is told, so a listener that reads remoteStream() gets this stream.
    remoteStream_ = stream;
    if (onRemoteStream)
        onRemoteStream(stream);
    emit remoteStreamUpdates().stream(stream);
}

void CallMediaStreams::setMicrophoneEnabled(bool on)
{
    debugLog(QStringLiteral("[WebRTC] setMicrophoneEnabled: ") + flag(on));
    if (!localStream_)
        return;
    for (const MediaTrackPtr& track : localStream_->audioTracks()) {
        debugLog(QStringLiteral("[WebRTC] Setting track ") + track->id() + QStringLiteral(" enabled=") + flag(on));
        track->setEnabled(on);
    }
}

void CallMediaStreams::setCameraEnabled(bool on)
{
    // Without a camera track, switching on throws, while switching off returns quietly because
    // there is nothing to turn off.
    const bool hasVideo = localStream_ && !localStream_->videoTracks().empty();
    if (on && !hasVideo)
        throw std::runtime_error(kNoVideoTrack);
    if (!hasVideo)
        return;
    for (const MediaTrackPtr& track : localStream_->videoTracks())
        track->setEnabled(on);
}

void CallMediaStreams::switchCamera()
{
    if (!localStream_ || localStream_->videoTracks().empty())
        throw std::runtime_error(kNoVideoTrack);
    localStream_->videoTracks().front()->switchCamera();
}

QCoro::Task<void> CallMediaStreams::setSpeakerphone(bool on)
{
    debugLog(QStringLiteral("[WebRTC] setSpeakerphone(") + flag(on) + QStringLiteral(") START — platform=windows"));
    // Recorded before the wait, so speakerOn() reports the requested value while the route is
    // still changing.
    speakerOn_ = on;
    co_await audio_.setSpeakerphone(on);
}

QCoro::Task<void> CallMediaStreams::dispose()
{
    // Out of the fields first: the service is shared by every call, and one
    // that starts while this waits on the audio reset must get a stream of
    // its own, and this one's capture must not stay open behind it.
    const MediaStreamPtr local = std::move(localStream_);
    localStream_.reset();
    remoteStream_.reset();
    std::unique_ptr<RemoteStreamUpdates> updates = std::move(remoteStreamUpdates_);
    if (local) {
        for (const auto* tracks : {&local->audioTracks(), &local->videoTracks()}) {
            for (const MediaTrackPtr& track : *tracks) {
                try {
                    track->stop();
                } catch (const std::exception&) {
                    // The other tracks still stop.
                }
            }
        }
        try {
            local->dispose();
        } catch (const std::exception&) {
            // Nothing more can be done with it.
        }
    }
    // Destroyed before the wait, which cuts the old subscribers at once. A subscriber arriving
    // during the audio reset gets a new object from remoteStreamUpdates().
    updates.reset();
    co_await audio_.reset();
}

RemoteStreamUpdates& CallMediaStreams::remoteStreamUpdates()
{
    // The reference is good until dispose, so callers should ask again rather than keep it.
    if (!remoteStreamUpdates_)
        remoteStreamUpdates_ = std::make_unique<RemoteStreamUpdates>();
    return *remoteStreamUpdates_;
}

}  // namespace quillo
