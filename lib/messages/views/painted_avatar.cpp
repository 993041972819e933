/*
 * Picks an avatar's look in two steps: the constructor creates a picture for an account that is
 * not deleted and has a non-blank URL, and paint() checks the deleted flag, then the picture's
 * state. A picture still loading or failed falls through to the initials, and its state changes
 * reach the owner through onChange.
 */
#include "lib/messages/views/painted_avatar.h"

#include "lib/app/widgets/components/avatar_palette.h"
#include "lib/messages/views/message_painting.h"

#include <QPainter>
#include <QPainterPath>

namespace quillo {

PaintedAvatar::PaintedAvatar(QString name, std::optional<QString> imageUrl, bool deleted,
                             std::function<void()> onChange)
    : name_(std::move(name)), deleted_(deleted)
{
    if (!deleted_ && imageUrl && !imageUrl->trimmed().isEmpty()) {
        AttachmentImageInputs inputs;
        inputs.url = imageUrl->trimmed();
        inputs.decodeWidth = 96;
        picture_ = std::make_unique<PaintedPicture>(inputs, true, std::move(onChange));
    }
}

PaintedAvatar::~PaintedAvatar() = default;

void PaintedAvatar::paint(QPainter& painter, const QRectF& box) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(box);
    painter.setClipPath(circle);
    if (deleted_) {
        painter.fillRect(box, QColor(0xC4, 0xC8, 0xCE));
        const qreal w = box.width();
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(box.center().x() - w * 0.14, box.top() + w * 0.22, w * 0.28, w * 0.28));
        // Angles count in sixteenths of a degree, so this is the upper half of the ellipse:
        // shoulders with their flat edge at 0.81 of the width.
        painter.drawChord(QRectF(box.center().x() - w * 0.28, box.top() + w * 0.56, w * 0.56, w * 0.5), 0, 180 * 16);
        // The stroke scales with the box but stays visible when small: 40 px gives 2.4, 20 px
        // would give 1.2 and gets 1.5.
        painter.setPen(QPen(Qt::white, std::max<qreal>(1.5, w * 0.06)));
        painter.drawLine(QPointF(box.left() + w * 0.22, box.top() + w * 0.22),
                         QPointF(box.right() - w * 0.22, box.bottom() - w * 0.22));
    } else if (picture_ && picture_->state() == PaintedPicture::State::Shown) {
        picture_->paint(painter, box, ImageFit::Cover);
    } else {
        painter.fillRect(box, avatarFromName(name_, box));
        painter.setPen(Qt::white);
        painter.setFont(messageFont(box.height() * 0.4, QFont::DemiBold));
        painter.drawText(box, Qt::AlignCenter, avatarInitials(name_));
    }
    painter.restore();
}

}  // namespace quillo
