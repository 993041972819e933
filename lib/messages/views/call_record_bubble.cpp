/*
 * Shows a finished call record as an icon, a line of text and a time inside a small bubble. The
 * constructor derives the texts and flags once from the message, layout() turns them into
 * rectangles for the row's width, and paintPart() draws into these. The theme is read only while
 * painting, so colours are not part of the stored state.
 */
#include "lib/messages/views/call_record_bubble.h"

#include "lib/media/views/media_symbols.h"
#include "lib/messages/bubble_footer_rules.h"
#include "lib/messages/call_record_text.h"
#include "lib/messages/views/event_symbols.h"
#include "lib/messages/views/message_painting.h"

#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>

namespace quillo {

namespace {

constexpr int kMaxWidth = 262;
constexpr int kSidePadding = 14;
constexpr int kVerticalPadding = 10;
constexpr int kOuterMargin = 4;
constexpr int kIcon = 18;
constexpr int kGap = 8;
const QColor kNegativeRed(0xE5, 0x48, 0x4D);
const QColor kNavy(0x0F, 0x1E, 0x3D);
const QColor kSlate(0x1E, 0x29, 0x3B);
const QColor kNearWhite(0xF1, 0xF5, 0xF9);

// Traces the outline clockwise from the top left. Each corner is a curve pulled towards the
// rectangle's corner, 16 px in size, except the bottom one on the sender's side, which is 6 px:
// right for an own bubble, left for the other side's.
QPainterPath bubblePath(const QRectF& rect, bool mine)
{
    const qreal r = 16;
    const qreal tail = 6;
    const qreal bottomLeft = mine ? r : tail;
    const qreal bottomRight = mine ? tail : r;
    QPainterPath path;
    path.moveTo(rect.left() + r, rect.top());
    path.lineTo(rect.right() - r, rect.top());
    path.quadTo(rect.topRight(), QPointF(rect.right(), rect.top() + r));
    path.lineTo(rect.right(), rect.bottom() - bottomRight);
    path.quadTo(rect.bottomRight(), QPointF(rect.right() - bottomRight, rect.bottom()));
    path.lineTo(rect.left() + bottomLeft, rect.bottom());
    path.quadTo(rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - bottomLeft));
    path.lineTo(rect.left(), rect.top() + r);
    path.quadTo(rect.topLeft(), QPointF(rect.left() + r, rect.top()));
    path.closeSubpath();
    return path;
}

}  // namespace

// The base gets a copy of the context because the body still reads its texts. The message has been
// moved by then, so the body must use message_, not the parameter.
CallRecordBubble::CallRecordBubble(ChatMessage message, bool isMine, PartContext context)
    : PaintedPart(context), message_(std::move(message)), isMine_(isMine)
{
    text_ = callRecordText(message_, context.texts);
    time_ = footerTimeText(message_->createdAt, context.texts);
    negative_ = isNegativeCallOutcome(message_);
    video_ = isVideoCallRecord(message_);
}

QSize CallRecordBubble::layout(int width)
{
    const QFontMetrics textMetrics(messageFont(14, QFont::Medium));
    const QFontMetrics timeMetrics(messageFont(10.5));
    const int maxWidth = std::min(kMaxWidth, width);
    // All but the text: 28 + 18 + 16 = 62 px plus the time. With a time of 30 px that is 92, which
    // leaves the text at most 170 of the 262 px.
    const int fixed = 2 * kSidePadding + kIcon + kGap + kGap + timeMetrics.horizontalAdvance(time_);
    // Two pixels of slack: the eliding measures with subpixel advances.
    const int textWidth = std::max(0, std::min(textMetrics.horizontalAdvance(text_) + 2, maxWidth - fixed));
    // Short texts shrink the bubble. When the fixed parts alone fill the row, the text width is 0
    // and the bubble keeps the fixed width.
    const int bubbleWidth = fixed + textWidth;
    const int contentHeight = std::max({kIcon, textMetrics.height(), timeMetrics.height()});
    const int bubbleHeight = contentHeight + 2 * kVerticalPadding;
    const int left = isMine_ ? width - bubbleWidth : 0;
    bubble_ = QRect(left, kOuterMargin, bubbleWidth, bubbleHeight);
    const int centerY = bubble_.center().y();
    icon_ = QRect(left + kSidePadding, centerY - kIcon / 2, kIcon, kIcon);
    textRect_ = QRect(icon_.right() + 1 + kGap, bubble_.top() + kVerticalPadding, textWidth, contentHeight);
    // The 2 px of slack reach into the right padding, as the fixed width counts the time without
    // them.
    timeRect_ =
        QRect(textRect_.right() + 1 + kGap, textRect_.top(), timeMetrics.horizontalAdvance(time_) + 2, contentHeight);
    // The part takes the whole row width, since the bubble's side is already settled by its left
    // edge.
    return {width, bubbleHeight + 2 * kOuterMargin};
}

void CallRecordBubble::paintPart(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = context().isDark();
    QColor fill = kMessageAccent;
    QColor text = Qt::white;
    QColor icon = Qt::white;
    // Red marks a negative outcome only on the other side's bubble; in an own one everything is
    // white on the accent colour and the symbol alone tells it.
    if (!isMine_) {
        fill = dark ? kSlate : QColor(Qt::white);
        text = dark ? kNearWhite : kNavy;
        icon = negative_ ? kNegativeRed : kMessageAccent;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(bubblePath(bubble_, isMine_));

    if (video_)
        drawMediaSymbol(painter, icon_, negative_ ? MediaSymbol::VideoCameraOff : MediaSymbol::Camera, icon);
    else
        drawEventSymbol(painter, icon_, negative_ ? EventSymbol::HangUp : EventSymbol::Handset, icon);

    painter.setPen(text);
    painter.setFont(messageFont(14, QFont::Medium));
    // The text is elided with the font just set on the painter, so that font must be set first.
    painter.drawText(textRect_, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(text_, Qt::ElideRight, textRect_.width()));
    QColor timeColor = text;
    timeColor.setAlphaF(0.7);
    painter.setPen(timeColor);
    painter.setFont(messageFont(10.5));
    painter.drawText(timeRect_, Qt::AlignLeft | Qt::AlignVCenter, time_);
    painter.restore();
}

}  // namespace quillo
