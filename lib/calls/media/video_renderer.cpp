#include "lib/calls/media/video_renderer.h"

namespace quillo {

VideoRenderer::~VideoRenderer()
{
    dispose();
}

QCoro::Task<void> VideoRenderer::initialize()
{
    initialized_ = true;
    co_return;
}

void VideoRenderer::setStream(MediaStreamPtr stream)
{
    if (disposed_)
        return;
    // The same stream again may carry a video track it had not before (a
    // remote stream's tracks arrive one by one).
    MediaTrackPtr track = stream && !stream->videoTracks().empty() ? stream->videoTracks().front() : nullptr;
    if (stream == stream_ && track == track_)
        return;
    QObject::disconnect(frames_);
    stream_ = std::move(stream);
    track_ = std::move(track);
    frame_ = track_ ? track_->frame() : QImage();
    framesShown_ = 0;
    if (track_)
        frames_ = connect(track_.get(), &MediaTrack::frameArrived, this, &VideoRenderer::showFrame);
    emit frameChanged();
}

void VideoRenderer::showFrame()
{
    if (!track_)
        return;
    frame_ = track_->frame();
    ++framesShown_;
    emit frameChanged();
}

void VideoRenderer::dispose()
{
    if (disposed_)
        return;
    disposed_ = true;
    QObject::disconnect(frames_);
    track_.reset();
    stream_.reset();
    frame_ = QImage();
}

}  // namespace quillo
