/*
 * Feeds a renderer from the media service in three ways: with the stream present at bind, with
 * later ones by signal, and by a look every 500 ms that ends once the renderer has a stream or is
 * gone.
 */
#include "lib/calls/media/remote_video_binder.h"

#include "lib/base/clock.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/media/video_renderer.h"

#include <chrono>

namespace quillo {

RemoteVideoBinder::RemoteVideoBinder(CallMediaService& media, Clock& clock) : media_(media), clock_(clock) {}

RemoteVideoBinder::~RemoteVideoBinder()
{
    // The subscription's context object is the renderer, so it would not end with the binder by
    // itself.
    stop();
}

void RemoteVideoBinder::bind(VideoRenderer* renderer)
{
    renderer_ = renderer;
    if (!renderer)
        return;
    if (const MediaStreamPtr remote = media_.remoteStream())
        renderer->setStream(remote);
    // Without this a second bind would leave the earlier renderer subscribed, or feed the same one
    // twice.
    QObject::disconnect(subscription_);
    subscription_ = QObject::connect(&media_.remoteStreamUpdates(), &RemoteStreamUpdates::stream, renderer,
                                     [renderer](const MediaStreamPtr& stream) { renderer->setStream(stream); });
    retry_.reset();
    scheduleRetry();
}

void RemoteVideoBinder::scheduleRetry()
{
    retry_ = clock_.start(std::chrono::milliseconds(500), [this] { retry(); });
}

void RemoteVideoBinder::retry()
{
    if (!renderer_) {
        retry_.reset();
        return;
    }
    if (!renderer_->stream()) {
        if (const MediaStreamPtr remote = media_.remoteStream())
            renderer_->setStream(remote);
    }
    if (renderer_->stream()) {
        retry_.reset();
        return;
    }
    scheduleRetry();
}

void RemoteVideoBinder::stop()
{
    QObject::disconnect(subscription_);
    retry_.reset();
}

}  // namespace quillo
