/*
 * Picks one child part for a message's attachment and wraps it. The constructor makes the child
 * for the chosen kind, layout measures it and registers what can be tapped, and paintPart draws
 * it. Pictures take a path of their own, with a size worked out from the image's ratio, rounded
 * corners and a tap that opens the viewer; the other kinds hand measuring, hit areas and painting
 * on to the child. paintPart relies on the rectangle and width that layout left behind.
 */
#include "lib/messages/views/message_attachment_view.h"

#include "lib/media/views/image_viewers.h"
#include "lib/messages/views/file_bubbles.h"
#include "lib/messages/views/image_upload_overlay.h"
#include "lib/messages/views/sticker_gif_bubble.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillo {

MessageAttachmentView::MessageAttachmentView(PartContext context, ChatMessage message, bool own,
                                             std::shared_ptr<AttachmentUpload> uploads)
    : PaintedPart(std::move(context)), message_(std::move(message)),
      kind_(attachmentViewKindOf(message_, own, uploads != nullptr)), url_(messageMediaUrl(message_))
{
    const bool sending = message_->sendState == MessageSendState::Sending;
    switch (kind_) {
    case AttachmentViewKind::UploadOverlay:
        child_ = std::make_unique<ImageUploadOverlay>(this->context(), message_, uploads);
        break;
    case AttachmentViewKind::Picture:
        // A missing URL goes in as an empty string, while url_ itself stays empty and makes
        // openViewer return early.
        child_ = std::make_unique<StickerGifBubble>(this->context(), message_, url_.value_or(QString()),
                                                    message_->width(), message_->height(), sending,
                                                    message_->sendState == MessageSendState::Failed);
        break;
    case AttachmentViewKind::FileUpload:
        child_ = std::make_unique<FileUploadBubble>(message_, uploads, this->context());
        break;
    case AttachmentViewKind::FileDownload:
        child_ = std::make_unique<FileDownloadBubble>(message_, own, this->context());
        break;
    case AttachmentViewKind::Nothing: break;
    }
    // Nothing leaves child_ null, which layout and paintPart test before they use it.
    if (child_)
        adoptChild(*child_);
}

MessageAttachmentView::~MessageAttachmentView() = default;

std::optional<QString> MessageAttachmentView::heroTag() const
{
    if (message_->sendState == MessageSendState::Sending)
        return std::nullopt;
    return pictureHeroTag(message_);
}

void MessageAttachmentView::openViewer(const TapContext& tap) const
{
    if (!url_ || message_->sendState == MessageSendState::Sending)
        return;
    openImageViewer(tap.view.data(), *url_, heroTag(), std::nullopt, message_);
}

QSize MessageAttachmentView::layout(int width)
{
    if (!child_)
        return QSize(0, 0);
    if (kind_ != AttachmentViewKind::Picture) {
        const QSize size = child_->measure(width);
        addChildHitAreas(*child_, QPoint());
        return size;
    }
    const double ratio = static_cast<StickerGifBubble*>(child_.get())->ratio();
    // The widest size within all limits: a ratio of 0.5 gives 220 * 0.5 = 110, while 1.5 would
    // give 330 and is cut to 234, or to width if that is less.
    const double w = std::min({static_cast<double>(width), double(kMaxWidth), kMaxHeight * ratio});
    const QSize picture = child_->measure(static_cast<int>(std::lround(w)));
    pictureRect_ = QRect(QPoint(0, 0), picture);
    HitArea area;
    area.rect = pictureRect_;
    area.key = QStringLiteral("message-picture");
    area.accessibleName = context().pick("图片", "Image");
    area.role = QAccessible::Graphic;
    // While sending, the picture stays a plain graphic without a tap. openViewer tests the state
    // again when the tap comes.
    if (message_->sendState != MessageSendState::Sending) {
        area.onTap = [this](const TapContext& tap) { openViewer(tap); };
        area.cursor = Qt::PointingHandCursor;
        area.role = QAccessible::Button;
    }
    addHitArea(area);
    return QSize(picture.width(), picture.height() + 6);
}

void MessageAttachmentView::paintPart(QPainter& painter)
{
    if (!child_)
        return;
    if (kind_ != AttachmentViewKind::Picture) {
        child_->paint(painter, QPoint(), laidOutWidth());
        return;
    }
    // The save and restore pair keeps the rounded clip from reaching what is painted after this
    // part.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(pictureRect_), 10, 10);
    painter.setClipPath(clip);
    child_->paint(painter, QPoint(), pictureRect_.width());
    painter.restore();
}

}  // namespace quillo
