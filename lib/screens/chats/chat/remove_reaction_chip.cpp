/*
 * Draws a pill-shaped button that offers to remove a reaction, showing the emoji, a cross and a
 * translated label, and runs a callback when clicked. The size hint and the painting measure the
 * same parts with the same helpers, and both ask for the label anew each time, so they follow the
 * current language.
 */
#include "lib/screens/chats/chat/remove_reaction_chip.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>

#include <algorithm>

namespace quillo {
namespace {

constexpr int kHeight = 44;
constexpr int kPadding = 14;
constexpr int kEmojiPx = 20;
constexpr int kEmojiGap = 8;
constexpr int kCloseBox = 17;
constexpr int kCloseGap = 5;

QFont labelFont()
{
    return appFont(13, QFont::DemiBold);
}

// Includes the gap after the emoji, so an empty emoji takes no room at all and the cross moves to
// the front.
int emojiWidth(const QString& emoji)
{
    if (emoji.isEmpty())
        return 0;
    return QFontMetrics(appFont(kEmojiPx)).horizontalAdvance(emoji) + kEmojiGap;
}

}  // namespace

RemoveReactionChip::RemoveReactionChip(const QString& emoji, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), emoji_(emoji), onTap_(std::move(onTap))
{
    setObjectName(QStringLiteral("removeReactionChip"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(kHeight);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_)
            onTap_();
    });
    auto apply = [this] {
        setAccessibleName(label());
        // The size hint depends on the label's length, so the layout has to ask again when the
        // text changes; update() alone would only repaint at the old width.
        updateGeometry();
        update();
    };
    new TextsWatcher(this, apply);
    apply();
}

QString RemoveReactionChip::label() const
{
    return appTextsOf(this).pick("移除回应", "Remove reaction");
}

QSize RemoveReactionChip::sizeHint() const
{
    const int text = QFontMetrics(labelFont()).horizontalAdvance(label());
    // An emoji of 24 and a label of 100 give 28 + 32 + 17 + 5 + 100 = 182.
    return {2 * kPadding + emojiWidth(emoji_) + kCloseBox + kCloseGap + text, kHeight};
}

void RemoveReactionChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.setPen(QPen(colors.line, 1));
    QColor fill = colors.surface;
    if (isDown())
        fill = fill.darker(106);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kHeight / 2.0, kHeight / 2.0);

    // The content is centred; the label gives way (with an ellipsis) when
    // the pill is narrower than all of it.
    const QFontMetrics metrics(labelFont());
    const int fixed = emojiWidth(emoji_) + kCloseBox + kCloseGap;
    // At a width of 182 the same parts leave 182 - 28 - 54 = 100, just enough for the label; at
    // 150 only 68 remain and it is shortened.
    const int room = std::max(0, width() - 2 * kPadding - fixed);
    const QString text = metrics.elidedText(label(), Qt::ElideRight, room);
    const int content = fixed + metrics.horizontalAdvance(text);
    // At a width of 222 the content of 154 starts at 34. The minimum keeps the left padding in a
    // pill that is too narrow.
    qreal x = std::max<qreal>(kPadding, (width() - content) / 2.0);
    if (!emoji_.isEmpty()) {
        painter.setFont(appFont(kEmojiPx));
        painter.setPen(colors.appBarText);
        const int w = emojiWidth(emoji_) - kEmojiGap;
        painter.drawText(QRectF(x, 0, w, height()), Qt::AlignCenter, emoji_);
        x += w + kEmojiGap;
    }
    // The close mark: a cross in a 17 px box.
    const QRectF box(x, (height() - kCloseBox) / 2.0, kCloseBox, kCloseBox);
    // The inset of 4 leaves a cross 9 px wide.
    const QRectF cross = box.adjusted(4, 4, -4, -4);
    painter.setPen(QPen(colors.appBarText, 1.8, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    x += kCloseBox + kCloseGap;
    painter.setFont(labelFont());
    painter.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

}  // namespace quillo
