/*
 * Shows a person as a rounded tile with initials, or as a picture when a URL is set. setPerson
 * stores the data, fixes the widget's size and lets rebuild create or remove the picture
 * component. paintTile is the single drawing routine: the avatar uses it when there is no picture,
 * and TileView uses it for the picture's placeholder and error views, so these states look alike.
 */
#include "lib/app/widgets/components/tile_avatar.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillo {
namespace {

constexpr qreal kTileRadius = 8;

// Carries its own copy of the name and has a fixed size, so it can stand in for the picture
// without referring back to the avatar.
class TileView : public QWidget {
public:
    TileView(QString name, qreal size) : name_(std::move(name))
    {
        const int side = static_cast<int>(std::lround(size));
        setFixedSize(side, side);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        TileAvatar::paintTile(painter, QRectF(rect()), name_);
    }

private:
    QString name_;
};

}  // namespace

TileAvatar::TileAvatar(QString name, std::optional<QString> avatarUrl, qreal size, QWidget* parent) : QWidget(parent)
{
    setPerson(std::move(name), std::move(avatarUrl), size);
}

void TileAvatar::setPerson(QString name, std::optional<QString> avatarUrl, qreal size)
{
    name_ = std::move(name);
    avatarUrl_ = std::move(avatarUrl);
    size_ = size;
    const int side = static_cast<int>(std::lround(size_));
    setFixedSize(side, side);
    rebuild();
    update();
}

bool TileAvatar::showsPicture() const
{
    // Not trimmed: a URL of blanks still goes to the picture, which then
    // fails and shows the tile.
    return avatarUrl_ && !avatarUrl_->isEmpty();
}

QString TileAvatar::initials() const
{
    return tileAvatarInitials(name_);
}

int TileAvatar::colorIndex() const
{
    return tileAvatarColorIndex(name_);
}

void TileAvatar::paintTile(QPainter& painter, const QRectF& box, const QString& name)
{
    // The painter belongs to the caller, so its pen, font and hints are put back at the end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const ColorPair& colors = tileAvatarColors().at(static_cast<size_t>(tileAvatarColorIndex(name)));
    QPainterPath tile;
    tile.addRoundedRect(box, kTileRadius, kTileRadius);
    painter.fillPath(tile, colors.first);
    painter.setPen(colors.second);
    // A 40 px tile gives 15.2, rounded to 15. The minimum of 1 is there because a font's pixel
    // size must be above zero.
    painter.setFont(appFont(std::max(1, static_cast<int>(std::lround(box.width() * 0.38))), QFont::ExtraBold));
    painter.drawText(box, Qt::AlignCenter, tileAvatarInitials(name));
    painter.restore();
}

void TileAvatar::rebuild()
{
    if (!showsPicture()) {
        // Deleting the widget clears the QPointer, so image() returns null from here on. With no
        // picture the delete has no effect.
        delete image_.data();
        return;
    }
    AuthenticatedImageConfig config;
    config.url = *avatarUrl_;
    config.width = size_;
    config.height = size_;
    config.fit = ImageFit::Cover;
    config.borderRadius = kTileRadius;
    placeAvatarPicture(image_, this, config, QStringLiteral("tileAvatarImage"));
    // The views hold the name and size they were built with, so each rebuild makes new ones.
    // image_ must be set by now, as it is used without a check.
    image_->setPlaceholder(new TileView(name_, size_));
    image_->setErrorView(new TileView(name_, size_));
}

void TileAvatar::paintEvent(QPaintEvent*)
{
    // The picture component covers this state, including loading and failure through its two tile
    // views.
    if (showsPicture())
        return;
    QPainter painter(this);
    paintTile(painter, QRectF(0, 0, size_, size_), name_);
}

}  // namespace quillo
