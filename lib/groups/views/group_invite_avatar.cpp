/*
 * Draws a group's square avatar, either its picture or the first letter of its name on a gradient
 * tile. One paint function serves both widgets here as well as painters without a widget, so the
 * tile looks the same in each place. The avatar widget keeps the picture as a child and paints the
 * tile itself only while there is no such child.
 */
#include "lib/groups/views/group_invite_avatar.h"

#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>
#include <QPainterPath>

namespace quillo {

QString groupInitialOf(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // One user-perceived start: keep a surrogate pair whole.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    // "Book" gives "B"; a name that starts with an emoji such as U+1F600 gives both of its UTF-16
    // units, since half a pair can't be drawn.
    return trimmed.left(length);
}

qreal groupInitialScale(qreal size)
{
    // The limit itself belongs to the small sizes: 64 gives 64 * 0.37, rounded to 24, while 44
    // gives 44 * 0.39, rounded to 17.
    return size > 50 ? 0.37 : 0.39;
}

void paintGroupInitialsTile(QPainter& painter, const QRectF& box, const QString& name)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const qreal radius = box.width() * 0.27;
    path.addRoundedRect(box, radius, radius);
    painter.fillPath(path, avatarFromName(name, box));
    painter.setPen(Qt::white);
    // The floor of 1 keeps the font size above zero: a box 1 wide would round 0.39 down to 0.
    painter.setFont(appFont(std::max(1, qRound(box.width() * groupInitialScale(box.width()))), QFont::Bold));
    painter.drawText(box, Qt::AlignCenter, groupInitialOf(name));
    painter.restore();
}

GroupInitialsTile::GroupInitialsTile(QString name, qreal size, QWidget* parent)
    : QWidget(parent), name_(std::move(name))
{
    setFixedSize(qRound(size), qRound(size));
    setAttribute(Qt::WA_TranslucentBackground);
}

void GroupInitialsTile::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    paintGroupInitialsTile(painter, QRectF(rect()), name_);
}

GroupInviteAvatar::GroupInviteAvatar(QString name, std::optional<QString> imageUrl, qreal size, QWidget* parent)
    : QWidget(parent), size_(size)
{
    setObjectName(QStringLiteral("groupInviteAvatar"));
    setFixedSize(qRound(size), qRound(size));
    setGroup(std::move(name), std::move(imageUrl));
}

void GroupInviteAvatar::setGroup(QString name, std::optional<QString> imageUrl)
{
    name_ = std::move(name);
    const bool hasImage = imageUrl && !imageUrl->trimmed().isEmpty();
    if (!hasImage) {
        // image_ is a QPointer, so the delete also clears it; paintEvent then draws the tile
        // again.
        delete image_;
        imageUrl_.reset();
        update();
        return;
    }
    // The same address keeps the picture child, so a repeated call starts no second load.
    if (image_ && imageUrl_ == imageUrl) {
        update();
        return;
    }
    imageUrl_ = std::move(imageUrl);
    AuthenticatedImageConfig config;
    config.url = *imageUrl_;
    config.width = size_;
    config.height = size_;
    config.fit = ImageFit::Cover;
    config.borderRadius = size_ * 0.27;
    placeAvatarPicture(image_, this, config, QStringLiteral("groupInviteAvatarImage"));
    // Two separate tiles, because a widget can have only one parent.
    image_->setErrorView(new GroupInitialsTile(name_, size_));
    image_->setPlaceholder(new GroupInitialsTile(name_, size_));
    update();
}

void GroupInviteAvatar::paintEvent(QPaintEvent*)
{
    if (image_)
        return;
    QPainter painter(this);
    paintGroupInitialsTile(painter, QRectF(rect()), name_);
}

}  // namespace quillo
