/*
 * Lays out and paints two cards, one for a red packet and one for a points transfer, each an
 * emblem beside a text column with a footer below. Both get their texts and state from a card
 * value computed from the message, store rectangles in layout() and draw into them in paintPart().
 * The red packet also listens to the shared set of opened packets and rebuilds its card when that
 * set changes, while the transfer card is computed once. Taps start detached tasks that open a
 * route or a dialog.
 */
#include "lib/messages/views/wallet_bubbles.h"

#include "lib/app/ui_hooks.h"
#include "lib/base/detached_task.h"
#include "lib/messages/red_packet_dialog_hook.h"
#include "lib/messages/views/event_symbols.h"
#include "lib/messages/views/message_painting.h"
#include "lib/wallet/opened_red_packets.h"

#include <QFontMetrics>

#include <algorithm>

namespace quillo {

namespace {

constexpr int kCardWidth = 228;
constexpr int kRadius = 6;
constexpr int kOuterMargin = 3;
constexpr int kPadding = 12;
constexpr int kGap = 10;
constexpr int kFooterHeight = 26;
const QColor kLiveOrange(0xF7, 0x7B, 0x2A);
const QColor kDoneOrange(0xF9, 0xC0, 0x93);
const QColor kGiftOrange(0xF5, 0x8A, 0x2E);
const QColor kCoolGrey(0x94, 0xA3, 0xB8);

QColor white(double opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(opacity);
    return color;
}

// Draws one line per row with no extra spacing, in the pen the caller has set. The box height
// isn't checked, so layout() must reserve the number of lines times the font height, with the same
// font.
void drawLines(QPainter& painter, const QRect& box, const QStringList& lines, const QFont& font)
{
    painter.setFont(font);
    const QFontMetrics metrics(font);
    int y = box.top();
    for (const QString& line : lines) {
        painter.drawText(QRect(box.left(), y, box.width(), metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += metrics.height();
    }
}

// The footer under a thin line: left text and, when given, right text.
void drawFooter(QPainter& painter, const QRect& footer, const QString& left, const QString& right)
{
    painter.setPen(QPen(white(0.35), 1));
    painter.drawLine(footer.left(), footer.top(), footer.right(), footer.top());
    painter.setPen(white(0.92));
    painter.setFont(messageFont(11));
    const QRect text = footer.adjusted(0, 1, 0, 0);
    const QFontMetrics metrics(painter.font());
    int leftWidth = text.width();
    // The right text is drawn in full and the left one gives way: in a 204 px footer a right text
    // of 50 px leaves 204 - 50 - 8 = 146 px, and a longer left text is elided. The lower bound of
    // 0 covers a right text that fills the row.
    if (!right.isEmpty()) {
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, right);
        leftWidth = std::max(0, text.width() - metrics.horizontalAdvance(right) - 8);
    }
    painter.drawText(QRect(text.left(), text.top(), leftWidth, text.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(left, Qt::ElideRight, leftWidth));
}

// The parameters are taken by value because a coroutine keeps them in its frame. References to the
// callers' temporaries would dangle once the task is suspended.
QCoro::Task<void> pushLocation(QString location, QVariant extra)
{
    co_await pushRoute(location, extra);
}

}  // namespace

RedPacketBubble::RedPacketBubble(ChatMessage message, bool isMine, PartContext context)
    : PaintedPart(context), message_(std::move(message)), isMine_(isMine)
{
    // Builds the card before listening, so that the first notification has a label to compare
    // with.
    refresh();
    listener_ = openedRedPackets().addListener([this](const QSet<QString>&) {
        const std::optional<QString> before = card_.label;
        refresh();
        // The set covers other packets too, so a notification often leaves this card's label as it
        // was; comparing labels avoids a new layout for those.
        if (card_.label != before)
            invalidate();
    });
}

RedPacketBubble::~RedPacketBubble()
{
    // The listener captures this, so it must not outlive the bubble.
    openedRedPackets().removeListener(listener_);
}

void RedPacketBubble::refresh()
{
    card_ = redPacketCardOf(message_, context().texts, openedRedPackets().value());
}

QString RedPacketBubble::accessibleName() const
{
    QString name = card_.greeting;
    if (card_.label)
        name += QStringLiteral(", ") + *card_.label;
    return name;
}

void RedPacketBubble::open()
{
    // layout() adds no tap area for an empty id either; the check here keeps open() harmless on
    // its own.
    if (card_.redPacketId.isEmpty())
        return;
    // The sender goes to the packet's page, while others get the dialog that opens it.
    if (isMine_) {
        startDetached(pushLocation(QStringLiteral("/red-packets/") + card_.redPacketId, QVariant()),
                      QStringLiteral("RedPacketBubble"), QStringLiteral("open own packet"));
        return;
    }
    startDetached(openRedPacketDialog(card_.redPacketId), QStringLiteral("RedPacketBubble"),
                  QStringLiteral("open packet"));
}

QSize RedPacketBubble::layout(int width)
{
    // The card shrinks with a narrow row, and own cards sit at the right: in a 300 px row the card
    // is 228 wide and starts at 72, others' at 0.
    const int cardWidth = std::min(kCardWidth, width);
    const int left = isMine_ ? width - cardWidth : 0;
    emblem_ = QRect(left + kPadding, kOuterMargin + kPadding, 34, 42);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 here and below. For a
    // card at 0 the emblem covers x 12 to 45, the column starts at 45 + 1 + 10 = 56, and 228 - 12
    // - 56 = 160 px are left for text.
    const int columnLeft = emblem_.right() + 1 + kGap;
    const int columnWidth = std::max(0, left + cardWidth - kPadding - columnLeft);
    const QFont greetingFont = messageFont(15, QFont::Medium);
    // The greeting is wrapped here to learn its height and again in paintPart(). Font, width and
    // the limit of two lines must match in both places, or the text won't fit its rectangle.
    const int greetingLines = static_cast<int>(wrappedLines(card_.greeting, greetingFont, columnWidth, 2).size());
    greeting_ = QRect(columnLeft, emblem_.top(), columnWidth, greetingLines * QFontMetrics(greetingFont).height());
    // Cleared first because layout() can run again after the label has changed.
    label_ = QRect();
    if (card_.label)
        label_ = QRect(columnLeft, greeting_.bottom() + 3, columnWidth, QFontMetrics(messageFont(12)).height());
    const int columnBottom = card_.label ? label_.bottom() : greeting_.bottom();
    // The footer goes below the taller of the emblem and the column. When the emblem is the
    // lowest, at 56, the footer starts at 67 and ends at 92, the card is 90 high and the part 96,
    // margins included.
    const int rowBottom = std::max(emblem_.bottom(), columnBottom);
    footer_ = QRect(left + kPadding, rowBottom + 1 + kGap, cardWidth - 2 * kPadding, kFooterHeight);
    cardRect_ = QRect(left, kOuterMargin, cardWidth, footer_.bottom() + 1 - kOuterMargin);
    if (!card_.redPacketId.isEmpty()) {
        // The values are given by position, so they must follow the order of HitArea's fields.
        addHitArea({cardRect_,
                    [this](const TapContext&) { open(); },
                    Qt::PointingHandCursor,
                    {},
                    accessibleName(),
                    QAccessible::Button,
                    QStringLiteral("redPacket")});
    }
    return {width, cardRect_.bottom() + 1 + kOuterMargin};
}

void RedPacketBubble::paintPart(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card_.done ? kDoneOrange : kLiveOrange);
    painter.drawRoundedRect(cardRect_, kRadius, kRadius);
    drawRedPacketEmblem(painter, emblem_, card_.done);
    painter.setPen(Qt::white);
    const QFont greetingFont = messageFont(15, QFont::Medium);
    drawLines(painter, greeting_, wrappedLines(card_.greeting, greetingFont, greeting_.width(), 2), greetingFont);
    if (card_.label) {
        painter.setPen(white(0.9));
        drawLines(painter, label_, {*card_.label}, messageFont(12));
    }
    drawFooter(painter, footer_, context().pick("维斯聊红包", "VeskChat Red Packet"), {});
    painter.restore();
}

// context is copied to the base, not moved, because card_ still reads its texts. Members are
// initialised in the order of their declaration, so message_ and isMine_ have to be declared
// before card_.
PointsTransferBubble::PointsTransferBubble(ChatMessage message, bool isMine, PartContext context)
    : PaintedPart(context), message_(std::move(message)), isMine_(isMine),
      card_(pointsTransferCardOf(message_, isMine_, context.texts))
{
}

QString PointsTransferBubble::accessibleName() const
{
    return card_.amountLine + QStringLiteral(", ") + card_.title + QStringLiteral(", ") + card_.stateLabel;
}

QSize PointsTransferBubble::layout(int width)
{
    const int cardWidth = std::min(kCardWidth, width);
    const int left = isMine_ ? width - cardWidth : 0;
    emblem_ = QRect(left + kPadding, kOuterMargin + kPadding, 36, 36);
    const int columnLeft = emblem_.right() + 1 + kGap;
    const int columnWidth = std::max(0, left + cardWidth - kPadding - columnLeft);
    const QFont amountFont = messageFont(16, QFont::Bold);
    const QFont noteFont = messageFont(12);
    const int amountLines = static_cast<int>(wrappedLines(card_.amountLine, amountFont, columnWidth, 2).size());
    amount_ = QRect(columnLeft, emblem_.top(), columnWidth, amountLines * QFontMetrics(amountFont).height());
    // An empty note takes no space: its rectangle stays empty and the column ends with the amount.
    note_ = QRect();
    if (!card_.note.isEmpty()) {
        const int noteLines = static_cast<int>(wrappedLines(card_.note, noteFont, columnWidth, 2).size());
        note_ = QRect(columnLeft, amount_.bottom() + 3, columnWidth, noteLines * QFontMetrics(noteFont).height());
    }
    const int columnBottom = card_.note.isEmpty() ? amount_.bottom() : note_.bottom();
    const int rowBottom = std::max(emblem_.bottom(), columnBottom);
    footer_ = QRect(left + kPadding, rowBottom + 1 + kGap, cardWidth - 2 * kPadding, kFooterHeight);
    cardRect_ = QRect(left, kOuterMargin, cardWidth, footer_.bottom() + 1 - kOuterMargin);
    // The handler holds copies of the message and the side instead of this, so the route arguments
    // don't depend on the bubble.
    const ChatMessage message = message_;
    const bool mine = isMine_;
    addHitArea({cardRect_,
                [message, mine](const TapContext&) {
                    const QVariant extra = QVariant::fromValue(PointsTransferRouteArgs{message, mine});
                    startDetached(pushLocation(QStringLiteral("/wallet/transfer/detail"), extra),
                                  QStringLiteral("PointsTransferBubble"), QStringLiteral("open gift"));
                },
                Qt::PointingHandCursor,
                {},
                accessibleName(),
                QAccessible::Button,
                QStringLiteral("pointsTransfer")});
    return {width, cardRect_.bottom() + 1 + kOuterMargin};
}

void PointsTransferBubble::paintPart(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Applies to everything up to restore(), so the emblem, texts and footer fade together with
    // the background.
    painter.setOpacity(card_.opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(card_.grey ? kCoolGrey : kGiftOrange);
    painter.drawRoundedRect(cardRect_, kRadius, kRadius);
    painter.setPen(QPen(white(0.9), 2));
    painter.setBrush(Qt::NoBrush);
    // A 2 px pen is centred on the outline, so the circle is drawn 1 px further in to keep its
    // stroke within the emblem's 36 px.
    painter.drawEllipse(QRectF(emblem_).adjusted(1, 1, -1, -1));
    drawEventSymbol(painter, QRectF(emblem_.center().x() - 9.5, emblem_.center().y() - 9.5, 20, 20),
                    EventSymbol::SwapArrows, Qt::white);
    painter.setPen(Qt::white);
    const QFont amountFont = messageFont(16, QFont::Bold);
    // Wraps with the width stored by layout(), so the lines match the height reserved for them
    // there.
    drawLines(painter, amount_, wrappedLines(card_.amountLine, amountFont, amount_.width(), 2), amountFont);
    if (!card_.note.isEmpty()) {
        painter.setPen(white(0.92));
        const QFont noteFont = messageFont(12);
        drawLines(painter, note_, wrappedLines(card_.note, noteFont, note_.width(), 2), noteFont);
    }
    drawFooter(painter, footer_, card_.title, card_.stateLabel);
    painter.restore();
}

}  // namespace quillo
