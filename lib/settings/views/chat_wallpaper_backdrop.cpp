/*
 * Paints a base colour and, over it, a wallpaper image read from the cache's file, with one
 * content widget stretched on top. refreshImage() is the centre: setting a source and the cache's
 * change signal both run it, and it loads, keeps or drops the decoded image. A source with no
 * image is passed to the cache, whose later signal brings control back to refreshImage().
 */
#include "lib/settings/views/chat_wallpaper_backdrop.h"

#include "lib/settings/wallpapers/chat_wallpaper_cache.h"

#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace quillo {
namespace {

// Absent, empty and blank sources all come out as none; " a.png " comes out as "a.png".
std::optional<QString> trimmedSource(const std::optional<QString>& source)
{
    if (!source || source->trimmed().isEmpty())
        return std::nullopt;
    return source->trimmed();
}

}  // namespace

ChatWallpaperBackdrop::ChatWallpaperBackdrop(std::optional<QString> imageSource,
                                             std::shared_ptr<ChatWallpaperCache> cache, QColor baseColor,
                                             QWidget* content, QWidget* parent)
    : QWidget(parent), cache_(std::move(cache)), base_(baseColor)
{
    setObjectName(QStringLiteral("chatWallpaperBackdrop"));
    // Qt no longer clears the area before painting, so paintEvent() must fill the whole exposed
    // rectangle itself, as it does first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (cache_)
        connect(cache_.get(), &ChatWallpaperCache::changed, this, &ChatWallpaperBackdrop::refreshImage);
    setContent(content);
    setImageSource(std::move(imageSource));
}

ChatWallpaperBackdrop::~ChatWallpaperBackdrop() = default;

void ChatWallpaperBackdrop::setImageSource(std::optional<QString> imageSource)
{
    // Kept as given and trimmed at each use, so imageSource() returns exactly what was set.
    source_ = std::move(imageSource);
    refreshImage();
    // Not cached yet: the cache fetches it and says `changed` once it is there.
    if (cache_ && image_.isNull())
        if (const std::optional<QString> source = trimmedSource(source_))
            cache_->ensureCached(*source);
}

void ChatWallpaperBackdrop::setBaseColor(QColor color)
{
    if (color == base_)
        return;
    base_ = color;
    update();
}

void ChatWallpaperBackdrop::setContent(QWidget* content)
{
    // Without this return, setting the same widget again would delete it and then use it.
    if (content_ == content)
        return;
    delete content_.data();
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        // A widget given to a parent that is already visible stays hidden until it is shown
        // explicitly.
        content_->show();
    }
}

void ChatWallpaperBackdrop::refreshImage()
{
    const std::optional<QString> source = trimmedSource(source_);
    std::optional<QString> path;
    if (source && cache_)
        path = cache_->cachedFileFor(*source);
    // With no source, no cache or no cached file, the old image is dropped, and a repaint is asked
    // for only if there was something to drop.
    if (!path) {
        if (!image_.isNull() || !imagePath_.isEmpty()) {
            image_ = QImage();
            imagePath_.clear();
            update();
        }
        return;
    }
    // The cache's signal can come for other files; the same path with a good image is not decoded
    // again.
    if (*path == imagePath_ && !image_.isNull())
        return;
    QImageReader reader(*path);
    // Turns the image as its orientation metadata says, as with photos taken upright.
    reader.setAutoTransform(true);
    image_ = reader.read();
    // A failed read leaves both fields empty, so the next refresh tries the file again.
    imagePath_ = image_.isNull() ? QString() : *path;
    update();
}

void ChatWallpaperBackdrop::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), base_);
    if (image_.isNull() || width() <= 0 || height() <= 0)
        return;
    // Cover: the smallest scale that fills both sides, centred, the rest cut.
    const QSizeF target = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
    // The offsets are zero or negative. A 1000 x 1000 image in a 400 x 800 area scales to 800 x
    // 800 and starts at x = -200, so 200 pixels are cut on the left and on the right.
    const QRectF drawn((width() - target.width()) / 2.0, (height() - target.height()) / 2.0, target.width(),
                       target.height());
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(rect());
    painter.drawImage(drawn, image_);
}

void ChatWallpaperBackdrop::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (content_)
        content_->setGeometry(rect());
}

}  // namespace quillo
