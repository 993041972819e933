/*
 * Paints a base colour and stacks two children over it, the wallpaper view at the bottom and the
 * content on top. A change of source or cache goes through syncImage, which creates, redirects or
 * deletes the wallpaper view; a change of colour only repaints. Both children follow the layer's
 * full rectangle on each resize.
 */
#include "lib/settings/wallpapers/views/chat_wallpaper_layer.h"

#include "lib/settings/wallpapers/chat_wallpaper_cache.h"
#include "lib/settings/wallpapers/views/chat_wallpaper_image.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

namespace quillo {

ChatWallpaperLayer::ChatWallpaperLayer(std::optional<QString> imageSource, std::shared_ptr<ChatWallpaperCache> cache,
                                       QColor baseColor, QWidget* content, QWidget* parent)
    : QWidget(parent), source_(std::move(imageSource)), cache_(std::move(cache)), base_(baseColor)
{
    setObjectName(QStringLiteral("chatWallpaperLayer"));
    // Qt does not clear the background before paintEvent, which therefore has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    syncImage();
    setContent(content);
}

ChatWallpaperLayer::~ChatWallpaperLayer() = default;

void ChatWallpaperLayer::setImageSource(std::optional<QString> imageSource)
{
    source_ = std::move(imageSource);
    syncImage();
}

void ChatWallpaperLayer::setCache(std::shared_ptr<ChatWallpaperCache> cache)
{
    if (cache == cache_)
        return;
    cache_ = std::move(cache);
    syncImage();
}

void ChatWallpaperLayer::setBaseColor(QColor color)
{
    if (color == base_)
        return;
    base_ = color;
    update();
}

void ChatWallpaperLayer::setContent(QWidget* content)
{
    // Without this return, setting the current content again would delete the very widget about to
    // be shown.
    if (content_ == content)
        return;
    delete content_.data();
    content_ = content;
    if (content_) {
        content_->setParent(this);
        content_->setGeometry(rect());
        content_->show();
        content_->raise();
    }
}

bool ChatWallpaperLayer::hasImage() const
{
    return image_ && image_->hasPicture();
}

void ChatWallpaperLayer::syncImage()
{
    QString url;
    if (source_)
        url = source_->trimmed();
    if (url.isEmpty() || !cache_) {
        delete image_;
        image_ = nullptr;
        update();
        return;
    }
    if (!image_) {
        // An empty box as placeholder and fallback: the colour shows through.
        image_ = new ChatWallpaperImage(cache_, url, QColor(), QColor(), this);
        image_->setGeometry(rect());
        image_->show();
        // A new child starts on top of its siblings, so it is lowered beneath content that was set
        // earlier.
        image_->lower();
    } else {
        image_->setSource(cache_, url);
    }
}

void ChatWallpaperLayer::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), base_);
}

void ChatWallpaperLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (image_)
        image_->setGeometry(rect());
    if (content_)
        content_->setGeometry(rect());
}

}  // namespace quillo
