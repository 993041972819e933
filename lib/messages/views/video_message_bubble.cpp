/*
 * Turns one VideoBubbleInputs value into a fixed-size video card. The constructor and setInputs()
 * store the inputs and decode the thumbnail once, so that painting works from a ready QImage. The
 * pill text, centre mark, tap action and accessible role are worked out from the inputs when asked
 * for, which keeps layout() and paintPart() in step. Icons come from SVG assets, with a drawn
 * shape for when an asset can't be painted.
 */
#include "lib/messages/views/video_message_bubble.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_painting.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quillo {

VideoMessageBubble::VideoMessageBubble(PartContext context, VideoBubbleInputs inputs)
    : PaintedPart(std::move(context)), inputs_(std::move(inputs))
{
    decodeThumbnail();
}

void VideoMessageBubble::setInputs(VideoBubbleInputs inputs)
{
    inputs_ = std::move(inputs);
    // This must follow the assignment, since it reads the thumbnail from inputs_.
    decodeThumbnail();
    invalidate();
}

void VideoMessageBubble::decodeThumbnail()
{
    const QByteArray bytes = inputs_.thumbnail.value_or(QByteArray());
    // Compares the buffer's address and size, not its content, so progress updates that pass the
    // same shared array cost no decoding. Equal bytes in another buffer are decoded again.
    // decodedFrom_ keeps a reference to the array, which stops its address from being reused for
    // different data while it is compared against.
    if (bytes.constData() == decodedFrom_.constData() && bytes.size() == decodedFrom_.size())
        return;
    decodedFrom_ = bytes;
    // Bytes that can't be decoded also give a null image, and the card then shows its plain grey
    // fill.
    thumbnail_ = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
}

QString VideoMessageBubble::pillText() const
{
    // Rounds to the nearest percent: 0.346 gives 34.6 and so "35%", and 1.2 is clamped to "100%".
    // From 0.995 on it reads "100%" although the state is still Sending.
    if (inputs_.state == ChatVideoMessageState::Sending)
        return QString::number(std::lround(std::clamp(inputs_.progress, 0.0, 1.0) * 100)) + QLatin1Char('%');
    return inputs_.durationLabel;
}

bool VideoMessageBubble::isTappable() const
{
    // The same condition picks the cross in mark(), so the cross appears exactly when a tap
    // cancels. Change both together.
    if (inputs_.state == ChatVideoMessageState::Sending)
        return inputs_.canCancel && inputs_.onCancel;
    return static_cast<bool>(inputs_.onTap);
}

VideoMessageBubble::Mark VideoMessageBubble::mark() const
{
    switch (inputs_.state) {
    case ChatVideoMessageState::Sending:
        return inputs_.canCancel && inputs_.onCancel ? Mark::ProgressWithCancel : Mark::ProgressWithCloud;
    case ChatVideoMessageState::Failed: return Mark::Failed;
    case ChatVideoMessageState::Ready: break;
    }
    return Mark::Play;
}

QString VideoMessageBubble::accessibleName() const
{
    return context().pick("视频", "Video") + QStringLiteral(" · ") + pillText();
}

QAccessible::Role VideoMessageBubble::accessibleRole() const
{
    return isTappable() ? QAccessible::Button : QAccessible::Graphic;
}

QSize VideoMessageBubble::layout(int)
{
    HitArea card;
    card.rect = QRect(0, 0, kWidth, kHeight);
    card.key = QStringLiteral("video-message-card");
    card.accessibleName = accessibleName();
    card.role = accessibleRole();
    if (isTappable()) {
        // The chosen action is copied into the handler, which therefore doesn't depend on inputs_
        // later on. isTappable() has already made sure that it isn't empty.
        const auto action = inputs_.state == ChatVideoMessageState::Sending ? inputs_.onCancel : inputs_.onTap;
        card.onTap = [action](const TapContext&) { action(); };
        card.cursor = Qt::PointingHandCursor;
    }
    addHitArea(card);
    return QSize(kWidth, kHeight);
}

void VideoMessageBubble::paintPart(QPainter& painter)
{
    const QRectF card(0, 0, kWidth, kHeight);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip holds until the final restore(), so the picture, the dark layer and the pill all
    // stay inside the rounded bubble shape.
    painter.setClipPath(bubbleShape(card, 16, 4, inputs_.own));
    painter.fillRect(card, QColor(0x3C, 0x3F, 0x44));
    if (!thumbnail_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fittedImageRect(QSizeF(thumbnail_.size()), card, ImageFit::ScaleDown), thumbnail_);
    }
    // The layer goes over the thumbnail but under the mark and the pill, which keep their full
    // brightness. Alpha 102 of 255 is 40 %, 31 is about 12 %.
    painter.fillRect(card, QColor(0, 0, 0, inputs_.state == ChatVideoMessageState::Sending ? 102 : 31));
    const QRectF markBox(card.center() - QPointF(22, 22), QSizeF(44, 44));
    if (!drawSvgAsset(painter, markBox, QStringLiteral(":/assets/icons/bug092_video_play_bg.svg"))) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 115));
        painter.drawEllipse(markBox);
    }
    switch (mark()) {
    case Mark::ProgressWithCancel:
    case Mark::ProgressWithCloud: {
        drawProgressRing(painter, markBox.adjusted(3, 3, -3, -3), 2.5, std::clamp(inputs_.progress, 0.0, 1.0),
                         Qt::white, QColor(255, 255, 255, 61));
        if (mark() == Mark::ProgressWithCancel) {
            const QRectF cross(card.center() - QPointF(8, 8), QSizeF(16, 16));
            if (!drawSvgAsset(painter, cross, QStringLiteral(":/assets/icons/bug092_video_cancel.svg")))
                drawBubbleSymbol(painter, cross, BubbleSymbol::Close, Qt::white);
        } else {
            drawBubbleSymbol(painter, QRectF(card.center() - QPointF(8.5, 8.5), QSizeF(17, 17)),
                             BubbleSymbol::CloudUpload, Qt::white);
        }
        break;
    }
    case Mark::Failed:
        drawBubbleSymbol(painter, QRectF(card.center() - QPointF(10, 10), QSizeF(20, 20)), BubbleSymbol::Exclamation,
                         QColor(0xFA, 0x51, 0x51));
        break;
    case Mark::Play: {
        const QRectF play(card.center() - QPointF(10, 10), QSizeF(20, 20));
        if (!drawSvgAsset(painter, play, QStringLiteral(":/assets/icons/bug092_video_play.svg")))
            drawBubbleSymbol(painter, play, BubbleSymbol::Play, Qt::white);
        break;
    }
    }
    const QString pill = pillText();
    if (!pill.isEmpty()) {
        const QFont font = messageFont(11, QFont::Medium);
        QRectF box = pillRect(pill, font, QPointF(), 7, 2);
        // The pill is measured at the origin and then placed by its bottom left corner, at (8,
        // 115), so a taller font makes it grow upwards.
        box.moveBottomLeft(QPointF(8, kHeight - 9));
        drawPill(painter, box, pill, font, 9, 0.5);
    }
    painter.restore();
}

}  // namespace quillo
