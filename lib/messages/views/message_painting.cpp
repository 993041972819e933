/*
 * Draws the small line icons of the message parts and supplies their text font and footer colour.
 * A symbol's points are fractions of a square taken from the caller's box, so one set of numbers
 * serves different sizes, and the strokes scale with the width down to a minimum.
 * drawMessageSymbol sets up the pen once, lets a case replace it where needed, and puts the
 * painter back as it found it. No state is kept between calls.
 */
#include "lib/messages/views/message_painting.h"

#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace quillo {

namespace {

// Maps fractions of the rectangle to a point, with y growing downwards: in a square of 20 at (10,
// 10), (0.5, 0.28) gives (20, 15.6). Nothing is clamped, so fractions outside 0 to 1 land outside
// the rectangle.
QPointF at(const QRectF& r, qreal x, qreal y)
{
    return QPointF(r.left() + r.width() * x, r.top() + r.height() * y);
}

// dx shifts the whole tick by a fraction of the width. The tick ends at 0.84, so a shift above
// 0.16 would leave the square.
void drawCheck(QPainter& painter, const QRectF& r, qreal dx)
{
    QPainterPath path;
    path.moveTo(at(r, 0.12 + dx, 0.52));
    path.lineTo(at(r, 0.36 + dx, 0.76));
    path.lineTo(at(r, 0.84 + dx, 0.28));
    painter.drawPath(path);
}

}  // namespace

void drawMessageSymbol(QPainter& painter, const QRectF& box, MessageSymbol symbol, const QColor& color)
{
    const QRectF r = symbolSquare(box);
    const qreal w = r.width();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is 9% of the width but at least 1.2: a width of 20 gives 1.8, while 12 would give
    // 1.08 and gets 1.2.
    painter.setPen(roundStrokePen(color, std::max<qreal>(1.2, w * 0.09)));
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case MessageSymbol::Clock:
        painter.drawEllipse(r.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1));
        painter.drawLine(at(r, 0.5, 0.5), at(r, 0.5, 0.28));
        painter.drawLine(at(r, 0.5, 0.5), at(r, 0.66, 0.6));
        break;
    case MessageSymbol::Check: drawCheck(painter, r, 0.0); break;
    case MessageSymbol::DoubleCheck: {
        QPainterPath first;
        first.moveTo(at(r, 0.02, 0.54));
        first.lineTo(at(r, 0.24, 0.76));
        first.lineTo(at(r, 0.68, 0.3));
        painter.drawPath(first);
        QPainterPath second;
        // The short arm starts late, at 0.4, just right of the first tick's long arm, which is
        // near 0.3 at that height. A full arm would cross it.
        second.moveTo(at(r, 0.4, 0.7));
        second.lineTo(at(r, 0.46, 0.76));
        second.lineTo(at(r, 0.96, 0.3));
        painter.drawPath(second);
        break;
    }
    case MessageSymbol::ErrorOutline:
        painter.drawEllipse(r.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1));
        painter.drawLine(at(r, 0.5, 0.3), at(r, 0.5, 0.56));
        painter.drawPoint(at(r, 0.5, 0.7));
        break;
    case MessageSymbol::Pencil: {
        QPainterPath path;
        path.moveTo(at(r, 0.18, 0.82));
        path.lineTo(at(r, 0.22, 0.62));
        path.lineTo(at(r, 0.66, 0.18));
        path.lineTo(at(r, 0.82, 0.34));
        path.lineTo(at(r, 0.38, 0.78));
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case MessageSymbol::Exclamation:
        // A heavier pen replaces the shared one. The dot below grows with it, because a point is
        // painted as wide as the pen.
        painter.setPen(roundStrokePen(color, std::max<qreal>(2.0, w * 0.14)));
        painter.drawLine(at(r, 0.5, 0.18), at(r, 0.5, 0.6));
        painter.drawPoint(at(r, 0.5, 0.82));
        break;
    case MessageSymbol::Refresh: {
        const QRectF ring = r.adjusted(w * 0.16, w * 0.16, -w * 0.16, -w * 0.16);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // The ring runs from 60 to 350 degrees, and the arrow head sits at the 60 degree end of
        // the gap.
        painter.drawArc(ring, 60 * 16, 290 * 16);
        QPainterPath head;
        head.moveTo(at(r, 0.62, 0.1));
        head.lineTo(at(r, 0.78, 0.22));
        head.lineTo(at(r, 0.62, 0.36));
        painter.drawPath(head);
        break;
    }
    case MessageSymbol::Delete: {
        painter.drawLine(at(r, 0.18, 0.26), at(r, 0.82, 0.26));
        painter.drawLine(at(r, 0.4, 0.14), at(r, 0.6, 0.14));
        QPainterPath can;
        can.moveTo(at(r, 0.26, 0.26));
        can.lineTo(at(r, 0.32, 0.86));
        can.lineTo(at(r, 0.68, 0.86));
        can.lineTo(at(r, 0.74, 0.26));
        painter.drawPath(can);
        break;
    }
    case MessageSymbol::ImageOutline:
        painter.drawRoundedRect(r.adjusted(w * 0.12, w * 0.16, -w * 0.12, -w * 0.16), w * 0.08, w * 0.08);
        painter.drawEllipse(at(r, 0.36, 0.38), w * 0.06, w * 0.06);
        {
            // The extra braces end the path's scope before the next case label; a jump past its
            // initialisation would not compile.
            QPainterPath hill;
            hill.moveTo(at(r, 0.16, 0.76));
            hill.lineTo(at(r, 0.42, 0.52));
            hill.lineTo(at(r, 0.58, 0.66));
            hill.lineTo(at(r, 0.68, 0.58));
            hill.lineTo(at(r, 0.86, 0.76));
            painter.drawPath(hill);
        }
        break;
    case MessageSymbol::SmileyOutline:
        painter.drawEllipse(r.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1));
        painter.drawPoint(at(r, 0.38, 0.42));
        painter.drawPoint(at(r, 0.62, 0.42));
        // From 200 through 270 to 340 degrees the arc follows the bottom of its ellipse, so the
        // mouth's ends turn up.
        painter.drawArc(QRectF(at(r, 0.32, 0.42), at(r, 0.68, 0.72)), 200 * 16, 140 * 16);
        break;
    case MessageSymbol::GifBadge: {
        painter.drawRoundedRect(r.adjusted(w * 0.08, w * 0.22, -w * 0.08, -w * 0.22), w * 0.08, w * 0.08);
        QFont font = appFont(std::max(6, static_cast<int>(w * 0.3)), QFont::Bold);
        painter.setFont(font);
        painter.drawText(r, Qt::AlignCenter, QStringLiteral("GIF"));
        break;
    }
    case MessageSymbol::VideoCamera: {
        painter.drawRoundedRect(QRectF(at(r, 0.08, 0.28), at(r, 0.66, 0.72)), w * 0.06, w * 0.06);
        QPainterPath lens;
        lens.moveTo(at(r, 0.66, 0.44));
        lens.lineTo(at(r, 0.92, 0.3));
        lens.lineTo(at(r, 0.92, 0.7));
        lens.lineTo(at(r, 0.66, 0.56));
        painter.drawPath(lens);
        break;
    }
    case MessageSymbol::Microphone:
        painter.drawRoundedRect(QRectF(at(r, 0.38, 0.1), at(r, 0.62, 0.58)), w * 0.12, w * 0.12);
        // The lower half of the ellipse, whose lowest point at 0.7 is where the stem starts.
        painter.drawArc(QRectF(at(r, 0.26, 0.3), at(r, 0.74, 0.7)), 180 * 16, 180 * 16);
        painter.drawLine(at(r, 0.5, 0.7), at(r, 0.5, 0.88));
        break;
    }
    painter.restore();
}

QFont messageFont(qreal pixelSize, int weight)
{
    QFont font = appFont(static_cast<int>(pixelSize), weight);
    font.setPixelSize(std::max(1, static_cast<int>(pixelSize)));
    // QFont takes whole pixel sizes, so 14.5 was cut to 14 above. Setting 14.5 * 72 / 96 = 10.875
    // points replaces that size, and pixelSize() then reports -1.
    if (pixelSize != static_cast<int>(pixelSize)) {
        // Fractional sizes (10.5, 14.5) go through the point size at 96 dpi.
        font.setPointSizeF(pixelSize * 72.0 / 96.0);
    }
    return font;
}

QColor footerColor(const PartContext& context)
{
    if (context.isDark()) {
        return QColor(0x9A, 0xA3, 0xB2);
    }
    return QColor(0x5B, 0x68, 0x82);
}

}  // namespace quillo
