/*
 * Paints a fixed-height notice across the chat's width: a divider line, then a rounded box with a
 * lock and one line of text. Colours, font and text are looked up while painting, so a repaint is
 * enough to pick up a change.
 */
#include "lib/screens/chats/chat/group_locked_banner.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QPainter>

namespace quillo {
namespace {

constexpr int kMargin = 12;
constexpr int kBoxPad = 14;
constexpr int kIcon = 20;
constexpr int kGap = 10;

QFont bannerFont()
{
    return appFont(14, QFont::DemiBold);
}

}  // namespace

GroupLockedBanner::GroupLockedBanner(QColor dividerColor, QWidget* parent) : QWidget(parent), divider_(dividerColor)
{
    setObjectName(QStringLiteral("groupLockedBanner"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    new TextsWatcher(this, [this] {
        setAccessibleName(text());
        update();
    });
    // The accessible name is a stored copy, unlike the painted text, so it is set here and again
    // whenever the watcher reports new texts.
    setAccessibleName(text());
}

void GroupLockedBanner::setDividerColor(QColor color)
{
    divider_ = color;
    update();
}

QString GroupLockedBanner::text() const
{
    return appTextsOf(this).pick("该群已被管理员锁定", "This group was locked by the administrator");
}

QColor GroupLockedBanner::boxColor() const
{
    return isDarkTheme(this) ? QColor(0x12, 0x2A, 0x4A) : QColor(0xE8, 0xF2, 0xFF);
}

QSize GroupLockedBanner::sizeHint() const
{
    const int line = QFontMetrics(bannerFont()).height();
    // One pixel of divider, the margins, the padding and the taller of text and icon. With a line
    // no taller than 20 this is 1 + 24 + 28 + 20 = 73; paintEvent uses the same constants, so
    // change both together.
    return QSize(360, 1 + 2 * kMargin + 2 * kBoxPad + std::max(line, kIcon));
}

void GroupLockedBanner::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The chat panel's colour under the box.
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
    painter.fillRect(QRect(0, 0, width(), 1), divider_);
    const QRectF box = QRectF(rect()).adjusted(kMargin, 1 + kMargin, -kMargin, -kMargin);
    painter.setPen(Qt::NoPen);
    painter.setBrush(boxColor());
    painter.drawRoundedRect(box, 12, 12);
    const QRectF icon(box.left() + kBoxPad, box.center().y() - kIcon / 2.0, kIcon, kIcon);
    drawChatSymbol(painter, ChatSymbol::Lock, icon, QColor(0x17, 0x7E, 0xFE));
    painter.setFont(bannerFont());
    painter.setPen(themeColorsOf(this).appBarText);
    // At a width of 360 the box spans 12 to 348, the icon ends at 46, and the text gets 278 pixels
    // from 56 to 334. Longer text is cut with an ellipsis.
    const QRectF textBox(icon.right() + kGap, box.top(), box.right() - kBoxPad - icon.right() - kGap, box.height());
    const QString shown =
        QFontMetrics(bannerFont()).elidedText(text(), Qt::ElideRight, static_cast<int>(textBox.width()));
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

}  // namespace quillo
