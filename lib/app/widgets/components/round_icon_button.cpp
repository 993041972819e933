/*
 * Paints a fixed-size button in two layers: a filled circle while it is hovered or held down, then
 * whatever the icon callback draws.
 */
#include "lib/app/widgets/components/round_icon_button.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>

namespace quillo {

RoundIconButton::RoundIconButton(int size, IconPainter icon, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon))
{
    setCursor(Qt::PointingHandCursor);
    setFixedSize(size, size);
}

void RoundIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    if (underMouse() || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.searchFill);
        painter.drawEllipse(QRectF(rect()));
    }
    // Calling an empty std::function would throw. After a highlight the painter still has no pen
    // and the highlight's brush.
    if (icon_)
        icon_(painter, colors.appBarText);
}

}  // namespace quillo
