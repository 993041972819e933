#include "lib/messages/views/sticker_gif_bubble.h"

#include "lib/messages/message_media_rules.h"
#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_painting.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillo {

namespace {

const QColor kPlaceholderGrey(0xEE, 0xEE, 0xEE);
const QColor kPlaceholderInk(0x9E, 0x9E, 0x9E);

}  // namespace

StickerGifBubble::StickerGifBubble(PartContext context, ChatMessage message, QString url, std::optional<qint64> width,
                                   std::optional<qint64> height, bool sending, bool failed)
    : PaintedPart(std::move(context)), message_(std::move(message)), ratio_(mediaAspectRatio(width, height)),
      sending_(sending), failed_(failed), spin_(*this, 1000)
{
    const bool stickerType = message_->type == QLatin1String("STICKER") || message_->type == QLatin1String("GIF");
    // Left empty for stickers and GIFs, so their picture has only the URL to load from.
    if (!stickerType)
        attachmentId_ = message_->attachmentId();
    AttachmentImageInputs inputs;
    inputs.attachmentId = attachmentId_;
    inputs.message = message_;
    inputs.url = url;
    inputs.priority = AttachmentCachePriority::prefetch;
    inputs.decodeWidth = 2 * 234;
    picture_ = std::make_unique<PaintedPicture>(inputs, true, [this] {
        // The callback could run while PaintedPicture is still being constructed, when picture_ is
        // null, hence the check.
        if (picture_ && picture_->state() == PaintedPicture::State::Loading)
            spin_.start(PartAnimation::Mode::Repeat);
        else
            spin_.reset();
        requestRepaint();
    });
    // Looks at the state once picture_ is set, since a callback that ran before then could not
    // have started the ring.
    if (picture_->state() == PaintedPicture::State::Loading || sending_)
        spin_.start(PartAnimation::Mode::Repeat);
}

StickerGifBubble::~StickerGifBubble() = default;

QSize StickerGifBubble::layout(int width)
{
    const int w = std::max(1, width);
    // A width of 200 at a ratio of 1.5 gives 133.3, rounded to 133. The ratio must be above zero.
    return QSize(w, static_cast<int>(std::lround(w / ratio_)));
}

void StickerGifBubble::paintPart(QPainter& painter)
{
    const QRectF box(QPointF(0, 0), QSizeF(size()));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Dims only what is drawn up to the restore below; the pill comes after it and keeps its full
    // strength.
    if (sending_)
        painter.setOpacity(0.55);
    switch (picture_->state()) {
    case PaintedPicture::State::Shown: picture_->paint(painter, box, ImageFit::Cover); break;
    case PaintedPicture::State::Loading:
    case PaintedPicture::State::Empty: {
        painter.fillRect(box, kPlaceholderGrey);
        const QRectF ring(box.center().x() - 11, box.center().y() - 11, 22, 22);
        drawProgressRing(painter, ring, 2.2, std::nullopt, kPlaceholderInk, Qt::transparent, spin_.value());
        break;
    }
    case PaintedPicture::State::Failed: {
        painter.fillRect(box, kPlaceholderGrey);
        const QFont font = messageFont(12);
        const QString word = QStringLiteral("Image");  // the same in both languages
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(word);
        // Symbol, gap and word are centred as one row. With a word 34 wide the row is 60, so
        // around a centre of 100 the symbol starts at 70 and the word at 96.
        const qreal rowWidth = 20 + 6 + textWidth;
        const qreal x = box.center().x() - rowWidth / 2;
        drawBubbleSymbol(painter, QRectF(x, box.center().y() - 10, 20, 20), BubbleSymbol::BrokenImage, kPlaceholderInk);
        painter.setPen(kPlaceholderInk);
        painter.setFont(font);
        painter.drawText(QRectF(x + 26, box.top(), textWidth + 1, box.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         word);
        break;
    }
    }
    painter.restore();
    if (sending_) {
        const QFont font = messageFont(12);
        const QString text = QStringLiteral("Sending…");  // the same in both languages
        const qreal textWidth = QFontMetricsF(font).horizontalAdvance(text);
        // Padding, ring, gap, text and padding. The text therefore starts at 10 + 14 + 8 = 32 from
        // the left edge, the offset used below.
        const QSizeF pill(10 + 14 + 8 + textWidth + 12, 28);
        const QRectF pillBox(box.center() - QPointF(pill.width() / 2, pill.height() / 2), pill);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(pillBox, 20, 20);
        drawProgressRing(painter, QRectF(pillBox.left() + 10, pillBox.center().y() - 7, 14, 14), 2, std::nullopt,
                         Qt::white, Qt::transparent, spin_.value());
        painter.setPen(Qt::white);
        painter.setFont(font);
        painter.drawText(QRectF(pillBox.left() + 32, pillBox.top(), textWidth + 2, pillBox.height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text);
        painter.restore();
    } else if (failed_) {
        // Sending is tested first, so a message marked both sending and failed shows only the
        // pill. The symbol's inset of 9 leaves 22 of the badge's 40.
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        const QRectF badge(box.center() - QPointF(20, 20), QSizeF(40, 40));
        painter.drawEllipse(badge);
        drawBubbleSymbol(painter, badge.adjusted(9, 9, -9, -9), BubbleSymbol::ErrorBadge, Qt::white);
        painter.restore();
    }
}

}  // namespace quillo
