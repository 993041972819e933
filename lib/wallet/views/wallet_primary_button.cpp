/*
 * Paints a filled and an outlined button by hand over QAbstractButton, which keeps the text and
 * the pressed and enabled states. The constructors fix height and font, sizeHint measures the text
 * in that font, and paintEvent looks up the theme colours at every repaint.
 */
#include "lib/wallet/views/wallet_primary_button.h"

#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>

namespace quillo {

WalletPrimaryButton::WalletPrimaryButton(const QString& objectName, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(objectName);
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(appFont(16, QFont::Bold));
}

QSize WalletPrimaryButton::sizeHint() const
{
    // Leaves 24 px on either side of the centred label: a text 100 px wide asks for 148 by 48.
    return {fontMetrics().horizontalAdvance(text()) + 48, kHeight};
}

void WalletPrimaryButton::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Set before any drawing, so the fill and the label fade together.
    if (!isEnabled())
        painter.setOpacity(0.4);
    QColor fill = colors.primary;
    if (isDown())
        fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setPen(colors.onPrimary);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

WalletOutlinedButton::WalletOutlinedButton(const QString& objectName, QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(objectName);
    setFixedHeight(WalletPrimaryButton::kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setFont(appFont(16, QFont::DemiBold));
}

QSize WalletOutlinedButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 48, WalletPrimaryButton::kHeight};
}

void WalletOutlinedButton::paintEvent(QPaintEvent*)
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor edge = colors.primary;
    // The label is drawn in this colour too, so a press darkens both.
    if (isDown())
        edge = edge.darker(115);
    painter.setPen(QPen(edge, 1.2));
    painter.setBrush(Qt::NoBrush);
    const qreal r = WalletPrimaryButton::kRadius;
    // The 1.2 px pen is centred on the path, so the rectangle shrinks by half of it, 0.6, on each
    // side; otherwise the widget's edge would clip the outline.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6), r, r);
    painter.setPen(edge);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace quillo
