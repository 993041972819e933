/*
 * Paints a small count pill that sizes itself from its text. The constructor and setCount both
 * resize the widget to sizeHint, so it also works where no layout manages it, and paintEvent fills
 * whatever rectangle results. Mouse events pass through to the widget below.
 */
#include "lib/app/widgets/components/tab_badge.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QFontMetrics>
#include <QPainter>

namespace quillo {
namespace {

const QColor kBadgeRed(0xEF, 0x44, 0x44);
constexpr int kMinSide = 16;
constexpr int kSidePadding = 4;
constexpr int kRadius = 8;

QFont badgeFont()
{
    return appFont(10, QFont::Bold);
}

}  // namespace

TabBadge::TabBadge(int count, QWidget* parent) : QWidget(parent), count_(count)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(sizeHint());
}

QString TabBadge::textFor(int count)
{
    // 5 gives "5" and 6 gives "5+". Zero is printed like any other count; the badge does not hide
    // itself.
    return count <= 5 ? QString::number(count) : QStringLiteral("5+");
}

void TabBadge::setCount(int count)
{
    count_ = count;
    // The text's width may have changed: resize covers a badge placed by hand, updateGeometry
    // tells a layout.
    resize(sizeHint());
    updateGeometry();
    update();
}

QSize TabBadge::sizeHint() const
{
    const QFontMetrics metrics(badgeFont());
    // A text 6 wide needs 14 and is raised to 16, which with radius 8 makes a circle; one 12 wide
    // gives a pill of 20.
    const int width = std::max(kMinSide, metrics.horizontalAdvance(text()) + 2 * kSidePadding);
    return QSize(width, std::max(kMinSide, metrics.height()));
}

void TabBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBadgeRed);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setPen(Qt::white);
    painter.setFont(badgeFont());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quillo
