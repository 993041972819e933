/*
 * Draws each symbol from coordinates given as fractions of a square, so the same shapes serve any
 * box size. Two small helpers turn the fractions into painter coordinates, and a switch picks the
 * strokes, which share one pen and start without a fill.
 */
#include "lib/settings/views/profile_tab_symbols.h"

#include "lib/app/widgets/components/component_symbols.h"

#include <QPainterPath>

namespace quillo {

// The painter must already be active. Its pen, brush and hints are saved and restored, so the
// caller's settings survive.
void drawProfileTabSymbol(QPainter& painter, ProfileTabSymbol symbol, const QRectF& box, const QColor& color)
{
    const QRectF square = symbolSquare(box);
    const qreal s = square.width();
    // With the square at (0, 0) and 36 wide, at(0.5, 0.1) is (18, 3.6). The width scales both
    // axes.
    const auto at = [&](qreal x, qreal y) { return QPointF(square.left() + x * s, square.top() + y * s); };
    const auto rect = [&](qreal x, qreal y, qreal w, qreal h) { return QRectF(at(x, y), QSizeF(w * s, h * s)); };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke is a twelfth of the side but never under 1.5: a side of 36 gives 3, a side of 12
    // gives 1.5 instead of 1.
    painter.setPen(roundStrokePen(color, std::max<qreal>(1.5, s / 12)));
    painter.setBrush(Qt::NoBrush);
    // There is no default case: a new enumerator draws nothing until it gets its own.
    switch (symbol) {
    case ProfileTabSymbol::QrCode: {
        for (const QPointF& corner : {at(0.1, 0.1), at(0.6, 0.1), at(0.1, 0.6)}) {
            painter.drawRoundedRect(QRectF(corner, QSizeF(0.3 * s, 0.3 * s)), 0.05 * s, 0.05 * s);
            // The 0.1 centre sits 0.1 inside a 0.3 frame, leaving an equal gap on all sides.
            painter.fillRect(QRectF(corner + QPointF(0.1 * s, 0.1 * s), QSizeF(0.1 * s, 0.1 * s)), color);
        }
        // Four dots fill the remaining corner. They span 0.6 to 0.9, in line with the frames, with
        // a gap of 0.06.
        painter.fillRect(rect(0.6, 0.6, 0.12, 0.12), color);
        painter.fillRect(rect(0.78, 0.78, 0.12, 0.12), color);
        painter.fillRect(rect(0.78, 0.6, 0.12, 0.12), color);
        painter.fillRect(rect(0.6, 0.78, 0.12, 0.12), color);
        break;
    }
    case ProfileTabSymbol::Camera:
        painter.drawRoundedRect(rect(0.08, 0.28, 0.84, 0.58), 0.1 * s, 0.1 * s);
        painter.drawLine(at(0.34, 0.28), at(0.4, 0.16));
        painter.drawLine(at(0.4, 0.16), at(0.6, 0.16));
        painter.drawLine(at(0.6, 0.16), at(0.66, 0.28));
        painter.drawEllipse(rect(0.35, 0.41, 0.3, 0.3));
        break;
    case ProfileTabSymbol::Person:
        painter.drawEllipse(rect(0.32, 0.1, 0.36, 0.36));
        // Qt arcs count in sixteenths of a degree, anticlockwise from three o'clock, so this is
        // the upper half. Its box runs past the square, but the drawn part ends at the box's
        // middle, 0.56 + 0.34 = 0.9.
        painter.drawArc(rect(0.14, 0.56, 0.72, 0.68), 0, 180 * 16);
        break;
    case ProfileTabSymbol::Bell: {
        QPainterPath bell;
        bell.moveTo(at(0.2, 0.72));
        bell.lineTo(at(0.26, 0.62));
        bell.lineTo(at(0.26, 0.42));
        bell.cubicTo(at(0.26, 0.2), at(0.74, 0.2), at(0.74, 0.42));
        bell.lineTo(at(0.74, 0.62));
        bell.lineTo(at(0.8, 0.72));
        bell.closeSubpath();
        painter.drawPath(bell);
        // Starting at 180 degrees gives the lower half, from 0.8 down to 0.88.
        painter.drawArc(rect(0.4, 0.72, 0.2, 0.16), 180 * 16, 180 * 16);
        painter.drawLine(at(0.5, 0.12), at(0.5, 0.2));
        break;
    }
    case ProfileTabSymbol::Lock:
        painter.drawRoundedRect(rect(0.18, 0.44, 0.64, 0.46), 0.08 * s, 0.08 * s);
        painter.drawArc(rect(0.3, 0.12, 0.4, 0.5), 0, 180 * 16);
        // The arc ends at its box's middle, 0.12 + 0.25 = 0.37; the two legs carry it down to the
        // body at 0.44.
        painter.drawLine(at(0.3, 0.37), at(0.3, 0.44));
        painter.drawLine(at(0.7, 0.37), at(0.7, 0.44));
        painter.drawLine(at(0.5, 0.6), at(0.5, 0.72));
        break;
    case ProfileTabSymbol::Shield: {
        QPainterPath shield;
        shield.moveTo(at(0.5, 0.1));
        shield.lineTo(at(0.84, 0.22));
        shield.cubicTo(at(0.84, 0.56), at(0.72, 0.78), at(0.5, 0.9));
        shield.cubicTo(at(0.28, 0.78), at(0.16, 0.56), at(0.16, 0.22));
        shield.closeSubpath();
        painter.drawPath(shield);
        painter.drawLine(at(0.36, 0.5), at(0.46, 0.6));
        painter.drawLine(at(0.46, 0.6), at(0.64, 0.4));
        break;
    }
    case ProfileTabSymbol::Palette:
        painter.drawEllipse(rect(0.1, 0.1, 0.8, 0.8));
        // Set after the outline, so only the pie is filled: the left half, from twelve to six
        // o'clock.
        painter.setBrush(color);
        painter.drawPie(rect(0.1, 0.1, 0.8, 0.8), 90 * 16, 180 * 16);
        break;
    case ProfileTabSymbol::Globe:
        painter.drawEllipse(rect(0.1, 0.1, 0.8, 0.8));
        painter.drawEllipse(rect(0.32, 0.1, 0.36, 0.8));
        painter.drawLine(at(0.1, 0.5), at(0.9, 0.5));
        break;
    case ProfileTabSymbol::Info:
        painter.drawEllipse(rect(0.1, 0.1, 0.8, 0.8));
        painter.drawLine(at(0.5, 0.46), at(0.5, 0.7));
        // Set after the ring and stem, so only the dot is filled.
        painter.setBrush(color);
        painter.drawEllipse(QRectF(at(0.46, 0.28), QSizeF(0.08 * s, 0.08 * s)));
        break;
    case ProfileTabSymbol::LogOut:
        painter.drawLine(at(0.45, 0.15), at(0.2, 0.15));
        painter.drawLine(at(0.2, 0.15), at(0.2, 0.85));
        painter.drawLine(at(0.2, 0.85), at(0.45, 0.85));
        painter.drawLine(at(0.4, 0.5), at(0.88, 0.5));
        // Both arrowhead strokes end at the shaft's tip.
        painter.drawLine(at(0.72, 0.34), at(0.88, 0.5));
        painter.drawLine(at(0.72, 0.66), at(0.88, 0.5));
        break;
    case ProfileTabSymbol::Chevron:
        painter.drawLine(at(0.38, 0.22), at(0.66, 0.5));
        painter.drawLine(at(0.66, 0.5), at(0.38, 0.78));
        break;
    case ProfileTabSymbol::Points:
        painter.drawEllipse(rect(0.1, 0.1, 0.8, 0.8));
        painter.drawEllipse(rect(0.28, 0.28, 0.44, 0.44));
        break;
    }
    // Also drops the fill brush that Palette and Info set.
    painter.restore();
}

}  // namespace quillo
