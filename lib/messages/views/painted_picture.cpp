/*
 * Loads one image and paints it into a box, telling its owner through onChange when state or
 * pixmap changes. An input with an attachment id goes through a loader whose changed signal calls
 * refresh(); otherwise a plain URL is used. refresh() turns either source into a state or hands a
 * URL to loadUrl(), which takes a cached pixmap at once or starts the runLoad() coroutine. An
 * eviction of the current key leads back to refresh().
 */
#include "lib/messages/views/painted_picture.h"

#include "lib/app/image_cache/network_image_cache.h"
#include "lib/base/detached_task.h"
#include "lib/transport/api/media_urls.h"

#include <QPainter>

namespace quillo {

PaintedPicture::PaintedPicture(AttachmentImageInputs inputs, bool withHeaders, std::function<void()> onChange)
    : withHeaders_(withHeaders), onChange_(std::move(onChange)), decodeWidth_(inputs.decodeWidth)
{
    const bool hasId = inputs.attachmentId && !inputs.attachmentId->trimmed().isEmpty();
    if (hasId) {
        loader_ = std::make_unique<AttachmentImageLoader>(std::move(inputs));
        connect(loader_.get(), &AttachmentImageLoader::changed, this, &PaintedPicture::refresh);
    } else {
        plainUrl_ = inputs.url;
    }
    // With a cached image this reaches Shown inside the constructor, so onChange may run before
    // the owner has stored its pointer to this object.
    refresh();
}

PaintedPicture::~PaintedPicture()
{
    if (loader_)
        loader_->detach();
}

void PaintedPicture::refresh()
{
    if (!loader_) {
        if (!plainUrl_ || plainUrl_->isEmpty()) {
            setState(State::Empty);
            return;
        }
        loadUrl(*plainUrl_, QString(), withHeaders_);
        return;
    }
    switch (loader_->display()) {
    case AttachmentImageLoader::Display::image: setState(State::Shown, QPixmap::fromImage(loader_->image())); return;
    case AttachmentImageLoader::Display::loading: setState(State::Loading); return;
    case AttachmentImageLoader::Display::error: setState(State::Failed); return;
    case AttachmentImageLoader::Display::empty: setState(State::Empty); return;
    case AttachmentImageLoader::Display::url:
        loadUrl(loader_->urlToShow(), loader_->urlCacheKey().value_or(QString()), loader_->urlWithHeaders());
        return;
    }
}

void PaintedPicture::loadUrl(const QString& url, const QString& cacheKey, bool headers)
{
    const QString resolved = resolveMediaUrl(url);
    const QString key = cacheKey.isEmpty() ? resolved : cacheKey;
    const QString identity = AuthenticatedImage::identityOf(resolved, key, headers);
    // Repeated refreshes for the same source stop here instead of starting the load again.
    if (identity == loadingIdentity_)
        return;
    loadingIdentity_ = identity;
    cacheKey_ = key;
    NetworkImageCache& cache = NetworkImageCache::instance();
    // The eviction signal is tied to one cache object, so the connection moves when instance()
    // answers a different one.
    if (watchedCache_ != &cache) {
        disconnect(evictions_);
        watchedCache_ = &cache;
        evictions_ = connect(&cache, &NetworkImageCache::evicted, this,
                             [this](const QString& evictedKey) { onEvicted(evictedKey); });
    }
    if (auto cached = cache.cachedPixmap(key, decodeWidth_)) {
        setState(State::Shown, *cached);
        return;
    }
    setState(State::Loading);
    startDetached(runLoad(QPointer<PaintedPicture>(this), ++generation_, resolved, key, headers, decodeWidth_),
                  QStringLiteral("PaintedPicture"), QStringLiteral("load"));
}

QCoro::Task<void> PaintedPicture::runLoad(QPointer<PaintedPicture> self, int generation, QString url, QString cacheKey,
                                          bool headers, std::optional<int> decodeWidth)
{
    // The coroutine can outlive the picture, so it takes its arguments by value and reaches the
    // object through self. Left empty, sent means a request without credentials.
    std::optional<HeaderMap> sent;
    const std::shared_ptr<MediaImageAuth> auth = mediaImageAuth();
    try {
        if (headers && auth && auth->isTrustedApiUrl(url)) {
            auto asking = auth->mediaAuthHeaders();
            sent = co_await std::move(asking);
        }
    } catch (...) {
        sent.reset();  // asked without credentials; a server that needs them fails the load
    }
    // During a wait the picture may have been destroyed, or a later load may have raised the
    // generation: a load started as 3 stops here once the count is 4. The same check is needed
    // after the second wait.
    if (!self || generation != self->generation_)
        co_return;
    bool failed = false;
    QPixmap pixmap;
    try {
        NetworkImageRequest request{url, cacheKey, sent, decodeWidth};
        auto loading = NetworkImageCache::instance().load(std::move(request));
        pixmap = co_await std::move(loading);
    } catch (...) {
        failed = true;  // the part shows its error box; nothing is reported
    }
    if (!self || generation != self->generation_)
        co_return;
    if (failed)
        self->setState(State::Failed);
    else
        self->setState(State::Shown, pixmap);
}

void PaintedPicture::onEvicted(const QString& cacheKey)
{
    if (cacheKey != cacheKey_ || loadingIdentity_.isEmpty())
        return;
    // Must be cleared before refresh(), or loadUrl() would see an unchanged identity and return
    // without loading.
    loadingIdentity_.clear();
    refresh();
}

void PaintedPicture::setState(State state, QPixmap pixmap)
{
    // Null pixmaps share the cache key 0, so going from Loading to Loading counts as no change and
    // onChange stays quiet.
    const bool same = state == state_ && pixmap.cacheKey() == pixmap_.cacheKey();
    state_ = state;
    pixmap_ = std::move(pixmap);
    if (!same && onChange_)
        onChange_();
}

void PaintedPicture::paint(QPainter& painter, const QRectF& box, ImageFit fit) const
{
    if (state_ != State::Shown || pixmap_.isNull())
        return;
    // Size in logical pixels: 96 device pixels at a ratio of 2 make 48. The source rectangle below
    // stays in device pixels.
    const QSizeF natural = QSizeF(pixmap_.size()) / pixmap_.devicePixelRatio();
    painter.save();
    // Cover can reach beyond the box, so the drawing is cut to it. Intersecting keeps a clip the
    // caller has set, such as the avatar's circle.
    painter.setClipRect(box, Qt::IntersectClip);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(fittedImageRect(natural, box, fit), pixmap_, QRectF(pixmap_.rect()));
    painter.restore();
}

}  // namespace quillo
