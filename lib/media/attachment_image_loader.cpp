/*
 * Turns a set of inputs into what a view can draw: the cached file decoded, a URL, a loading state
 * or an error. restart() gives the inputs a new token, then load() takes the URL, a file the cache
 * already has, or a download through fetchFile(). A path goes into setLocalPath(), which pins the
 * id and starts decodeFile() on a worker thread. Tasks check their token after a wait before they
 * touch any state. onCacheChanged() feeds later cache changes into the same path, and a file that
 * does not decode is evicted once and loaded again.
 */
#include "lib/media/attachment_image_loader.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"

#include <QImageReader>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("AttachmentImageLoader");

QString trimmedOr(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

// The URL's last path segment, trimmed; none when there is none.
std::optional<QString> lastSegmentOf(const std::optional<QString>& url)
{
    const QUrl parsed(trimmedOr(url));
    if (!parsed.isValid())
        return std::nullopt;
    const QString segment = parsed.path().section(QLatin1Char('/'), -1).trimmed();
    if (segment.isEmpty())
        return std::nullopt;
    return segment;
}

QImage decodeImage(const QString& path, std::optional<int> width)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    if (width && *width > 0) {
        const QSize size = reader.size();
        // Scales down only, while reading. 4000 x 3000 at a width of 800 gives 3000 * 800 / 4000 =
        // 600 rows. The product is taken in 64 bits so that large sizes do not overflow, and qMax
        // keeps a very flat picture at one row, as 2 * 100 / 5000 is 0.
        if (size.isValid() && size.width() > *width)
            reader.setScaledSize(QSize(*width, qMax(1, int(qint64(size.height()) * *width / size.width()))));
    }
    return reader.read();
}

quint64 nextViewIdentity()
{
    // Makes tokens differ even when the same ids are loaded again, so a result of the earlier load
    // does not pass for the new one.
    static quint64 next = 0;
    return ++next;
}

}  // namespace

AttachmentImageLoader::AttachmentImageLoader(AttachmentImageInputs inputs, std::shared_ptr<AttachmentCache> cache,
                                             bool lookUp, QObject* parent)
    : QObject(parent), inputs_(std::move(inputs)), cache_(std::move(cache))
{
    if (!cache_ && lookUp && ServiceLocator::instance().isRegistered<AttachmentCache>())
        cache_ = ServiceLocator::instance().get<AttachmentCache>();
    if (cache_)
        connect(cache_.get(), &AttachmentCache::changed, this, &AttachmentImageLoader::onCacheChanged);
    // changed is emitted in here before a listener can be connected, so a view reads display()
    // once itself after construction.
    restart();
}

AttachmentImageLoader::~AttachmentImageLoader()
{
    detach();
}

void AttachmentImageLoader::detach()
{
    if (detached_)
        return;
    // Set before the pin goes: from here isCurrent() is false for every token, so pending fetches
    // and decodes end without effect.
    detached_ = true;
    if (cache_)
        disconnect(cache_.get(), nullptr, this, nullptr);
    releasePin();
}

void AttachmentImageLoader::setInputs(AttachmentImageInputs inputs)
{
    const auto messageId = [](const AttachmentImageInputs& in) {
        return in.message ? trimmedOr((*in.message)->attachmentId()) : QString();
    };
    const auto requestId = [](const AttachmentImageInputs& in) {
        return in.downloadRequest ? in.downloadRequest->attachmentId : QString();
    };
    // Compared before the move below. The URL is compared untrimmed; priority, decodeWidth and the
    // other request fields are left out, so a change in those alone is stored and takes effect
    // with the next fetch or decode.
    const bool same = trimmedOr(inputs.attachmentId) == trimmedOr(inputs_.attachmentId) &&
                      messageId(inputs) == messageId(inputs_) && requestId(inputs) == requestId(inputs_) &&
                      inputs.url == inputs_.url;
    inputs_ = std::move(inputs);
    if (same || detached_)
        return;
    restart();
}

void AttachmentImageLoader::restart()
{
    id_ = trimmedOr(inputs_.attachmentId);
    const QString messageId = inputs_.message ? (*inputs_.message)->id : QString();
    // Set before setLocalPath() and load(), as the tasks they start carry it. Id "a1", message
    // "m7" and the third restart in the process give "a1:m7:3".
    token_ = id_ + QLatin1Char(':') + messageId + QLatin1Char(':') + QString::number(nextViewIdentity());
    evictScheduled_ = false;
    error_.reset();
    setLocalPath(std::nullopt);
    urlOverride_.reset();
    load();
}

AttachmentImageLoader::Display AttachmentImageLoader::display() const
{
    // The order decides: a file wins over a running download, and that over an error; with none of
    // these the URL is shown. Display::image may come back before the first decode is done, with
    // image() still null.
    if (usesCache() && localPath_) {
        // The previous picture stays while a new file decodes.
        if (decodeFailed_)
            return Display::error;
        return Display::image;
    }
    if (usesCache()) {
        if (loading_ || cache_->transferStateOf(id_).status == AttachmentCacheTransferStatus::downloading)
            return Display::loading;
        if (error_)
            return Display::error;
    }
    if (urlToShow().isEmpty())
        return Display::empty;
    return Display::url;
}

QString AttachmentImageLoader::urlToShow() const
{
    if (urlOverride_)
        return *urlOverride_;
    return trimmedOr(inputs_.url);
}

std::optional<QString> AttachmentImageLoader::urlCacheKey() const
{
    if (id_.isEmpty())
        return std::nullopt;
    return QStringLiteral("attachment:") + id_;
}

AttachmentDownloadRequest AttachmentImageLoader::downloadRequest() const
{
    if (inputs_.downloadRequest && !inputs_.downloadRequest->attachmentId.isEmpty())
        return *inputs_.downloadRequest;
    AttachmentDownloadRequest request;
    request.attachmentId = id_;
    if (!inputs_.message) {
        request.originalName = lastSegmentOf(inputs_.url);
        return request;
    }
    const ChatMessage& message = *inputs_.message;
    if (!trimmedOr(message->attachmentId()).isEmpty())
        return attachmentDownloadRequestOf(message);
    request.originalName = message->fileName() ? message->fileName() : lastSegmentOf(inputs_.url);
    request.mimeType = message->mimeType();
    request.sizeBytes = message->fileSize();
    request.width = message->width();
    request.height = message->height();
    request.durationMs = message->durationMs();
    return request;
}

void AttachmentImageLoader::load()
{
    if (detached_)
        return;
    if (!usesCache()) {
        setLocalPath(std::nullopt);
        const QString url = trimmedOr(inputs_.url);
        urlOverride_ = url.isEmpty() ? std::nullopt : std::optional<QString>(url);
        loading_ = false;
        error_.reset();
        emit changed();
        return;
    }
    if (const std::optional<CachedAttachment> entry = cache_->cachedEntry(id_)) {
        setLocalPath(entry->path);
        urlOverride_.reset();
        loading_ = false;
        error_.reset();
        emit changed();
        return;
    }
    loading_ = true;
    error_.reset();
    emit changed();
    startDetached(fetchFile(QPointer<AttachmentImageLoader>(this), token_, downloadRequest()), kTag,
                  QStringLiteral("fetch"));
}

QCoro::Task<void> AttachmentImageLoader::fetchFile(QPointer<AttachmentImageLoader> self, QString token,
                                                   AttachmentDownloadRequest request)
{
    // The task runs at once up to its first co_await, so self needs no check yet. The local
    // shared_ptr keeps the cache alive should the loader go during the download.
    const std::shared_ptr<AttachmentCache> cache = self->cache_;
    const AttachmentCachePriority priority = self->inputs_.priority;
    try {
        auto fetching = cache->fetch(request, priority);
        const std::optional<CachedAttachment> entry = co_await std::move(fetching);
        if (!self || !self->isCurrent(token))
            co_return;
        self->setLocalPath(entry ? std::optional<QString>(entry->path) : std::nullopt);
        self->urlOverride_.reset();
        self->loading_ = false;
        if (entry)
            self->error_.reset();
        else
            self->error_ = QStringLiteral("Attachment unavailable");
        emit self->changed();
    } catch (...) {
        if (!self || !self->isCurrent(token))
            co_return;
        self->loading_ = false;
        self->error_ = describeError(std::current_exception());
        emit self->changed();
    }
}

void AttachmentImageLoader::setLocalPath(const std::optional<QString>& path)
{
    if (!path || path->isEmpty()) {
        localPath_.reset();
        releasePin();
        return;
    }
    // One acquire per id however often a path is set, matched by one release through pinnedId_.
    // The pin is taken before the decode reads the file.
    if (usesCache() && pinnedId_ != id_) {
        releasePin();
        cache_->acquire(id_);
        pinnedId_ = id_;
    }
    const bool changedPath = localPath_ != path;
    localPath_ = path;
    if (changedPath || imagePath_ != *path) {
        decodeFailed_ = false;
        startDetached(decodeFile(QPointer<AttachmentImageLoader>(this), token_, *path), kTag, QStringLiteral("decode"));
    }
}

QCoro::Task<void> AttachmentImageLoader::decodeFile(QPointer<AttachmentImageLoader> self, QString token, QString path)
{
    const std::optional<int> width = self->inputs_.decodeWidth;
    QImage image = co_await QtConcurrent::run(&decodeImage, path, width);
    // The token stays the same when the cache reports a new path for the same id, so the path is
    // compared as well.
    if (!self || !self->isCurrent(token) || self->localPath_ != path)
        co_return;
    if (image.isNull()) {
        self->onDecodeFailed();
        co_return;
    }
    self->image_ = std::move(image);
    self->imagePath_ = path;
    self->decodeFailed_ = false;
    emit self->changed();
}

void AttachmentImageLoader::onDecodeFailed()
{
    decodeFailed_ = true;
    emit changed();
    // evictScheduled_ is cleared only by restart(), so a second bad file for the same inputs stays
    // an error instead of starting an endless round of downloads.
    if (evictScheduled_ || !usesCache()) {
        debugLog(QStringLiteral("[AttachmentImageLoader] %1 does not decode").arg(id_));
        return;
    }
    evictScheduled_ = true;
    // After the current frame: the error box is drawn first.
    QPointer<AttachmentImageLoader> self(this);
    const QString token = token_;
    QMetaObject::invokeMethod(
        this,
        [self, token] {
            if (self && self->isCurrent(token))
                startDetached(evictAndReload(self, token), kTag, QStringLiteral("evict"));
        },
        Qt::QueuedConnection);
}

QCoro::Task<void> AttachmentImageLoader::evictAndReload(QPointer<AttachmentImageLoader> self, QString token)
{
    // The pin goes first, so the loader holds no claim on the file it asks the cache to drop;
    // setLocalPath() pins again when the new one arrives.
    self->releasePin();
    const std::shared_ptr<AttachmentCache> cache = self->cache_;
    const QString id = self->id_;
    auto evicting = cache->evict(id);
    co_await std::move(evicting);
    if (!self || !self->isCurrent(token))
        co_return;
    // With the path gone display() can leave the error for loading, and the new file decodes even
    // when its path is the same.
    self->localPath_.reset();
    self->load();
}

void AttachmentImageLoader::releasePin()
{
    if (!pinnedId_)
        return;
    if (cache_)
        cache_->release(*pinnedId_);
    pinnedId_.reset();
}

void AttachmentImageLoader::onCacheChanged()
{
    if (detached_ || id_.isEmpty())
        return;
    if (!localPath_ && cache_->transferStateOf(id_).status != AttachmentCacheTransferStatus::ready) {
        // The loading box follows the cache's transfer.
        emit changed();
        return;
    }
    const std::optional<CachedAttachment> entry = cache_->cachedEntry(id_);
    // Also reached while fetchFile() still waits: the file is taken as soon as the cache has it,
    // and a path equal to the current one is ignored.
    if (entry && entry->path != localPath_) {
        setLocalPath(entry->path);
        error_.reset();
        loading_ = false;
        emit changed();
    } else if (!entry && localPath_) {
        setLocalPath(std::nullopt);
        emit changed();
    }
}

}  // namespace quillo
