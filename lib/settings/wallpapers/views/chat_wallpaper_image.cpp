/*
 * Shows one cached wallpaper file, scaled to cover the view and decoded away from the UI thread. A
 * new source, a cache notification or a resize can lead to startDecode, which hands decodeCovering
 * to a worker; onDecoded turns the result into the pixmap that paintEvent draws. key_ names the
 * picture wanted and decodedKey_ the one held, and comparing them decides whether to decode and
 * whether a result still counts. An undecodable file goes from onDecodeFailed through recover and
 * the cache's discard to afterDiscard, which requests it again.
 */
#include "lib/settings/wallpapers/views/chat_wallpaper_image.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>

#include <exception>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ChatWallpaperImage");

// Decodes at the smallest size that still covers the target, so a large file
// never lands whole in memory for a small view (JPEG scales while decoding).
ChatWallpaperDecode decodeCovering(const QString& path, const QString& key, QSize target)
{
    ChatWallpaperDecode result;
    result.key = key;
    result.target = target;
    result.offUiThread = QThread::currentThread() != QCoreApplication::instance()->thread();
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scaling only ever shrinks. A 4000x3000 file for a 200x300 target gets a covering size of
    // 400x300; a 180x200 file would need 270x300 and is read as it is. When the reader cannot tell
    // the size beforehand, the file is read in full.
    if (full.isValid() && target.isValid() && !target.isEmpty()) {
        const QSize covering = full.scaled(target, Qt::KeepAspectRatioByExpanding);
        if (covering.width() < full.width() && covering.height() < full.height())
            reader.setScaledSize(covering);
    }
    // A failed read gives a null image, which is how onDecoded recognises an undecodable file.
    result.image = reader.read();
    return result;
}

}  // namespace

// The repair of one undecodable file: the discard runs, then the view (if
// it still shows the same cache and URL) asks for the file again.
struct ChatWallpaperImageRecovery {
    static QCoro::Task<void> run(QPointer<ChatWallpaperImage> view, std::shared_ptr<ChatWallpaperCache> cache,
                                 QString url)
    {
        bool ok = true;
        try {
            auto discarding = cache->discardFile(url);
            co_await std::move(discarding);
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[%1] discard failed: %2").arg(kTag, describeError(error)));
            ok = false;
        }
        // The view may have been deleted while the discard was pending. A failed discard is
        // reported as well, or recovering_ would stay set.
        if (view)
            view->afterDiscard(cache, url, ok);
    }
};

ChatWallpaperImage::ChatWallpaperImage(std::shared_ptr<ChatWallpaperCache> cache, QString url, QColor placeholder,
                                       QColor fallback, QWidget* parent)
    : QWidget(parent), placeholder_(placeholder), fallback_(fallback)
{
    setObjectName(QStringLiteral("chatWallpaperImage"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Connected before setSource, which may already start a decode.
    connect(&watcher_, &QFutureWatcher<ChatWallpaperDecode>::finished, this, &ChatWallpaperImage::onDecoded);
    setSource(std::move(cache), std::move(url));
}

ChatWallpaperImage::~ChatWallpaperImage()
{
    // A running decode is not stopped here; it works on its own copies, and its signal must not
    // reach a half-destroyed view.
    watcher_.disconnect(this);
}

void ChatWallpaperImage::setSource(std::shared_ptr<ChatWallpaperCache> cache, QString url)
{
    url = url.trimmed();
    // An unchanged source must leave the retry count and the failed mark alone. Otherwise an owner
    // that repeats its source on each notification would start the repair of a bad file over and
    // over.
    if (cache == cache_ && url == url_ && cacheConnection_)
        return;
    if (cache != cache_) {
        disconnect(cacheConnection_);
        cache_ = std::move(cache);
        if (cache_)
            cacheConnection_ = connect(cache_.get(), &ChatWallpaperCache::changed, this, &ChatWallpaperImage::rebuild);
    }
    url_ = url;
    recovering_ = false;
    retries_ = 0;
    failed_ = false;
    rebuild();
    requestFile();
}

void ChatWallpaperImage::setPlaceholder(QColor placeholder, QColor fallback)
{
    placeholder_ = placeholder;
    fallback_ = fallback;
    update();
}

void ChatWallpaperImage::requestFile()
{
    if (!cache_ || url_.isEmpty() || cache_->cachedFileFor(url_))
        return;
    // Not waited for: the cache's notification after the download rebuilds.
    auto fetching = [](std::shared_ptr<ChatWallpaperCache> cache, QString url) -> QCoro::Task<void> {
        auto request = cache->requestForeground(url);
        co_await std::move(request);
    };
    // The cache and URL are copied into the coroutine's parameters, so the request does not depend
    // on this view staying alive.
    startDetached(fetching(cache_, url_), kTag, QStringLiteral("requestForeground"));
}

QSize ChatWallpaperImage::targetSize() const
{
    const qreal ratio = devicePixelRatioF();
    // Rounded up to whole device pixels: 101 wide at ratio 1.25 is 126.25, so 127. The minimum of
    // 1 keeps the target non-empty for a view without size.
    return QSize(qMax(1, qCeil(width() * ratio)), qMax(1, qCeil(height() * ratio)));
}

void ChatWallpaperImage::rebuild()
{
    std::optional<QString> path;
    if (cache_ && !url_.isEmpty())
        path = cache_->cachedFileFor(url_);
    QDateTime modified;
    if (path)
        modified = QFileInfo(*path).lastModified();
    // An invalid time means the file vanished after the cache named it, which counts as having no
    // file.
    if (!path || !modified.isValid()) {
        // No file (yet): the placeholder, and nothing of an older file.
        key_.clear();
        path_.clear();
        pixmap_ = QPixmap();
        decodedKey_.clear();
        failed_ = false;
        update();
        return;
    }
    // The time has millisecond precision, so its last three digits are zeros: 1700000000123 ms
    // becomes 1700000000123000.
    const QString key = QStringLiteral("%1|%2|%3").arg(url_).arg(modified.toMSecsSinceEpoch() * 1000).arg(generation_);
    // An unchanged key keeps failed_, so unrelated cache notifications do not decode a known bad
    // file again.
    if (key != key_) {
        key_ = key;
        path_ = *path;
        failed_ = false;
    }
    startDecode();
    update();
}

void ChatWallpaperImage::startDecode()
{
    if (key_.isEmpty() || failed_)
        return;
    const QSize target = targetSize();
    if (decodedKey_ == key_ && decodedTarget_ == target)
        return;
    if (decoding_) {
        // One decode at a time; the finished one starts the next if still needed.
        return;
    }
    decoding_ = true;
    decodingKey_ = key_;
    decodingTarget_ = target;
    watcher_.setFuture(QtConcurrent::run(&decodeCovering, path_, key_, target));
}

void ChatWallpaperImage::onDecoded()
{
    decoding_ = false;
    const ChatWallpaperDecode result = watcher_.result();
    if (result.key != key_) {
        // Asked for an older file or generation: dropped.
        startDecode();
        return;
    }
    if (result.image.isNull()) {
        onDecodeFailed();
        return;
    }
    pixmap_ = QPixmap::fromImage(result.image);
    pixmap_.setDevicePixelRatio(devicePixelRatioF());
    decodedKey_ = result.key;
    decodedTarget_ = result.target;
    offUiThread_ = result.offUiThread;
    update();
    // The view may have been resized during the decode; this starts another one if the target size
    // no longer matches.
    startDecode();
}

void ChatWallpaperImage::onDecodeFailed()
{
    debugLog(QStringLiteral("[%1] cannot decode the wallpaper file").arg(kTag));
    failed_ = true;
    pixmap_ = QPixmap();
    decodedKey_.clear();
    update();
    // retries_ returns to 0 only in setSource, so a second undecodable file for the same source
    // leaves the fallback showing.
    if (recovering_ || retries_ >= 1 || !cache_)
        return;
    recovering_ = true;
    ++retries_;
    const QPointer<ChatWallpaperImage> self(this);
    const std::shared_ptr<ChatWallpaperCache> cache = cache_;
    const QString url = url_;
    // After the current frame, so the fallback shows first.
    QTimer::singleShot(0, this, [self, cache, url] {
        if (self)
            self->recover(cache, url);
    });
}

void ChatWallpaperImage::recover(std::shared_ptr<ChatWallpaperCache> cache, QString url)
{
    // The source may have changed since the timer was set; the old file is then left in its cache.
    if (cache != cache_ || url != url_) {
        recovering_ = false;
        return;
    }
    startDetached(ChatWallpaperImageRecovery::run(QPointer<ChatWallpaperImage>(this), std::move(cache), std::move(url)),
                  kTag, QStringLiteral("recover"));
}

void ChatWallpaperImage::afterDiscard(const std::shared_ptr<ChatWallpaperCache>& cache, const QString& url, bool ok)
{
    if (!ok || cache != cache_ || url != url_) {
        recovering_ = false;
        return;
    }
    // The decoded picture of the bad file is gone with it.
    pixmap_ = QPixmap();
    decodedKey_.clear();
    // Raised before the request, so the new file gets a different key even with the same URL and
    // modification time.
    ++generation_;
    recovering_ = false;
    requestFile();
}

void ChatWallpaperImage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    if (pixmap_.isNull()) {
        const QColor fill = failed_ ? fallback_ : placeholder_;
        if (fill.isValid())
            painter.fillRect(rect(), fill);
        return;
    }
    // Cover: the smallest scale that fills both sides, centred, the rest cut.
    const QSizeF source = QSizeF(pixmap_.size()) / pixmap_.devicePixelRatio();
    // A 400x300 pixmap at ratio 2 measures 200x150 here. In a 100x150 view it is drawn at that
    // size from x = -50, losing 50 on each side.
    const QSizeF drawn = source.scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    const QRectF target((width() - drawn.width()) / 2.0, (height() - drawn.height()) / 2.0, drawn.width(),
                        drawn.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, pixmap_, QRectF(pixmap_.rect()));
}

void ChatWallpaperImage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    startDecode();
}

}  // namespace quillo
