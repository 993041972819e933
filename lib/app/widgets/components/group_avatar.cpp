/*
 * Draws a group's avatar as a picture or, without one, as a gradient tile with the group symbol.
 * setGroup stores the values, fixes the widget's size and calls rebuild, which creates or removes
 * the picture child. paintEvent draws the tile itself when there is no picture to show, and the
 * picture's error view goes through the same paintTile.
 */
#include "lib/app/widgets/components/group_avatar.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/app/widgets/components/component_symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillo {

GroupAvatarTile::GroupAvatarTile(QString name, qreal size, QWidget* parent) : QWidget(parent), name_(std::move(name))
{
    const int side = static_cast<int>(std::lround(size));
    setFixedSize(side, side);
    // Mouse events pass through the tile to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void GroupAvatarTile::paintTile(QPainter& painter, const QRectF& box, const QString& name)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The same ratio as GroupAvatar::cornerRadius, so tile and picture have matching corners.
    const qreal radius = box.width() * 0.32;
    QPainterPath tile;
    tile.addRoundedRect(box, radius, radius);
    painter.fillPath(tile, avatarFromName(name, box));
    // In a 40 px box the symbol is 20 px wide and starts 10 px in from each side.
    const qreal symbol = box.width() * 0.5;
    drawGroupSymbol(painter, QRectF(box.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)), Qt::white);
    painter.restore();
}

void GroupAvatarTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintTile(painter, QRectF(rect()), name_);
}

GroupAvatar::GroupAvatar(QString name, std::optional<QString> avatarUrl, qreal size, QWidget* parent) : QWidget(parent)
{
    setGroup(std::move(name), std::move(avatarUrl), size);
}

void GroupAvatar::setGroup(QString name, std::optional<QString> avatarUrl, qreal size)
{
    // The fields must be set before rebuild, which reads all three.
    name_ = std::move(name);
    avatarUrl_ = std::move(avatarUrl);
    size_ = size;
    const int side = static_cast<int>(std::lround(size_));
    setFixedSize(side, side);
    rebuild();
    update();
}

bool GroupAvatar::showsPicture() const
{
    // A URL of only whitespace counts as no picture.
    return avatarUrl_ && !avatarUrl_->trimmed().isEmpty();
}

int GroupAvatar::gradientIndex() const
{
    return senderColorIndex(name_);
}

void GroupAvatar::rebuild()
{
    if (!showsPicture()) {
        // The QPointer is null when there is no picture, which delete accepts, and it clears
        // itself once the picture is gone.
        delete image_.data();
        return;
    }
    AuthenticatedImageConfig config;
    config.url = *avatarUrl_;
    config.width = size_;
    config.height = size_;
    config.fit = ImageFit::Cover;
    config.borderRadius = cornerRadius();
    placeAvatarPicture(image_, this, config, QStringLiteral("groupAvatarImage"));
    // A failed picture shows the group's own tile, never a broken-picture box.
    image_->setErrorView(new GroupAvatarTile(name_, size_));
}

void GroupAvatar::paintEvent(QPaintEvent*)
{
    if (showsPicture())
        return;  // the picture component paints
    QPainter painter(this);
    GroupAvatarTile::paintTile(painter, QRectF(0, 0, size_, size_), name_);
}

}  // namespace quillo
