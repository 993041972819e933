/*
 * Draws a tappable circle with a symbol and a label below it, and sizes itself from its fields.
 * setFields() stores new fields, mirrors the label and the active state into the base button,
 * refits the fixed size and asks for a repaint. Painting derives the colours, the circle and the
 * label lines from the stored fields each time, so no derived value can go stale.
 */
#include "lib/calls/views/call_control_button.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace quillo {

CallControlButton::CallControlButton(Fields fields, QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setCheckable(true);
    // Set before setFields(), because sizeHint() measures the label with this font.
    setFont(appFont(12, QFont::DemiBold));
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Read at each click, so an action replaced through setFields() applies without a new
        // connection; an empty one makes the click do nothing.
        if (fields_.onTap)
            fields_.onTap();
    });
    setFields(std::move(fields));
}

void CallControlButton::setFields(Fields fields)
{
    fields_ = std::move(fields);
    setText(fields_.label);
    setAccessibleName(fields_.label);
    setChecked(fields_.active);
    setFixedSize(sizeHint());
    update();
}

QColor CallControlButton::fillColour() const
{
    if (fields_.background)
        return *fields_.background;
    // An alpha of 41 out of 255 is about 16 % white.
    return fields_.active ? QColor(Qt::white) : QColor(255, 255, 255, 41);
}

QColor CallControlButton::iconColour() const
{
    if (fields_.iconColour)
        return *fields_.iconColour;
    return fields_.active ? kActiveIcon : QColor(Qt::white);
}

QRectF CallControlButton::circleRect() const
{
    // The control takes |offsetY| more height: above the circle when it is
    // lowered, below the label when it is lifted, so that in a row aligned by
    // the bottom it shows that much lower or higher than its neighbours.
    const qreal d = fields_.diameter;
    return QRectF((width() - d) / 2, std::max(0, fields_.offsetY), d, d);
}

QStringList CallControlButton::labelLines() const
{
    const QFontMetrics metrics(font());
    const int available = columnWidth();
    QStringList lines;
    QTextLayout layout(fields_.label, font());
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line has no text range until its width is set, so start and length are read only
        // after this.
        line.setLineWidth(available);
        const int start = line.textStart();
        const int length = line.textLength();
        // When the second line stops short of the label's end, the whole rest is elided rather
        // than the part that fitted, so the ellipsis shows that text is missing.
        if (lines.size() == 1 && start + length < fields_.label.size()) {
            lines.append(metrics.elidedText(fields_.label.mid(start), Qt::ElideRight, available));
            break;
        }
        lines.append(fields_.label.mid(start, length).trimmed());
    }
    layout.endLayout();
    return lines;
}

QSize CallControlButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Room for two lines is kept even for a short label, so controls with equal fields otherwise
    // get equal heights.
    const int labelHeight = 2 * metrics.lineSpacing();
    const int shift = std::abs(fields_.offsetY);
    // The shadow reaches 8 + 20 / 2 = 18 below the circle; it only adds height when the gap and
    // label need less than that.
    const int shadow = fields_.background ? kShadowOffset + kShadowBlur / 2 : 0;
    return QSize(columnWidth(), fields_.diameter + shift + std::max(kLabelGap + labelHeight, shadow));
}

void CallControlButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle = circleRect();
    if (fields_.background) {
        // The soft shadow: rings fading out around the circle moved down.
        QColor shadow = *fields_.background;
        const int steps = kShadowBlur / 2;
        for (int i = steps; i >= 1; --i) {
            // With 10 steps the outermost ring gets an alpha of about 0.007 and the innermost
            // about 0.073; the discs overlap, so the colour builds up towards the circle.
            shadow.setAlphaF(0.4 * (1.0 - qreal(i) / (steps + 1)) / steps * 2);
            painter.setPen(Qt::NoPen);
            painter.setBrush(shadow);
            painter.drawEllipse(circle.translated(0, kShadowOffset).adjusted(-i, -i, i, i));
        }
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColour());
    painter.drawEllipse(circle);
    const qreal icon = fields_.iconSize;
    paintCallIcon(painter, QRectF(circle.center().x() - icon / 2, circle.center().y() - icon / 2, icon, icon),
                  fields_.icon, iconColour());
    QColor ink(Qt::white);
    ink.setAlphaF(0.82);
    painter.setPen(ink);
    painter.setFont(font());
    const QFontMetrics metrics(font());
    qreal y = circle.bottom() + kLabelGap;
    for (const QString& line : labelLines()) {
        painter.drawText(QRectF(0, y, width(), metrics.lineSpacing()), Qt::AlignHCenter | Qt::AlignTop, line);
        y += metrics.lineSpacing();
    }
}

}  // namespace quillo
