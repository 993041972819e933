#include "lib/calls/media/media_stream.h"

#include <algorithm>
#include <stdexcept>

namespace quillo {

MediaTrack::MediaTrack(QString id, QString kind, Hooks hooks)
    : id_(std::move(id)), kind_(std::move(kind)), hooks_(std::move(hooks))
{
}

void MediaTrack::setEnabled(bool on)
{
    if (stopped_)
        throw std::runtime_error("the track has ended");
    if (hooks_.setEnabled)
        hooks_.setEnabled(on);
    enabled_ = on;
}

void MediaTrack::setVolume(double volume)
{
    if (stopped_)
        throw std::runtime_error("the track has ended");
    if (hooks_.setVolume)
        hooks_.setVolume(volume);
    volume_ = volume;
}

void MediaTrack::stop()
{
    if (stopped_)
        return;
    stopped_ = true;
    if (hooks_.stop)
        hooks_.stop();
}

void MediaTrack::switchCamera()
{
    if (kind_ != QLatin1String("video"))
        throw std::runtime_error("not a video track");
    // Another device is taken as facing the other way; with one camera only
    // the side flips, which mirrors the preview.
    if (hooks_.switchCamera)
        hooks_.switchCamera();
    frontFacing_ = !frontFacing_;
}

void MediaTrack::pushFrame(QImage frame)
{
    frame_ = std::move(frame);
    emit frameArrived();
}

void MediaStream::addTrack(const MediaTrackPtr& track)
{
    if (!track || hasTrack(track.get()))
        return;
    (track->kind() == QLatin1String("video") ? videoTracks_ : audioTracks_).push_back(track);
}

bool MediaStream::hasTrack(const MediaTrack* track) const
{
    const auto same = [track](const MediaTrackPtr& held) { return held.get() == track; };
    return std::any_of(audioTracks_.begin(), audioTracks_.end(), same) ||
           std::any_of(videoTracks_.begin(), videoTracks_.end(), same);
}

void MediaStream::setHandle(std::shared_ptr<void> handle, std::function<void()> dispose)
{
    handle_ = std::move(handle);
    dispose_ = std::move(dispose);
}

void MediaStream::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    if (dispose_)
        dispose_();
    dispose_ = nullptr;
    handle_.reset();
}

}  // namespace quillo
