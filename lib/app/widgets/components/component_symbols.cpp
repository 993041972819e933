/*
 * Paints small symbols as vector shapes whose positions are fractions of a square, so they scale
 * with the box they are given. Each drawing function reduces its box with symbolSquare, saves the
 * painter, sets its own pen and hints, draws, and restores, which leaves the caller's painter
 * state as it was. Human figures share personPath, and most strokes share roundStrokePen. Where
 * shapes overlap, the order of the calls decides which one is in front.
 */
#include "lib/app/widgets/components/component_symbols.h"

#include <QPainterPath>

#include <cmath>

namespace quillo {

QRectF symbolSquare(const QRectF& box)
{
    // The shorter side wins, so nothing is stretched: a 40 by 24 box gives a 24 by 24 square that
    // starts 8 in from the left.
    const qreal side = std::min(box.width(), box.height());
    return QRectF(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
}

QPen roundStrokePen(const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

namespace {

// A head and shoulders in the unit box [0,1]², scaled into `box`.
QPainterPath personPath(const QRectF& box, qreal cx, qreal scale)
{
    QPainterPath path;
    const qreal s = box.width() * scale;
    const qreal x = box.left() + box.width() * cx;
    // Centres the figure's height in the box: a scale of 0.8 starts it 0.1 of the height down.
    // `cx` shifts it sideways only.
    const qreal top = box.top() + box.height() * (0.5 - scale / 2);
    path.addEllipse(QPointF(x, top + s * 0.27), s * 0.22, s * 0.22);
    QPainterPath body;
    // Two mirrored curves rise from the base and meet under the head. The head ends at 0.27 + 0.22
    // = 0.49 of the size and the shoulders start at 0.56, so the two shapes never overlap and a
    // gap shows between them.
    body.moveTo(x - s * 0.42, top + s * 0.98);
    body.cubicTo(x - s * 0.42, top + s * 0.66, x - s * 0.2, top + s * 0.56, x, top + s * 0.56);
    body.cubicTo(x + s * 0.2, top + s * 0.56, x + s * 0.42, top + s * 0.66, x + s * 0.42, top + s * 0.98);
    body.closeSubpath();
    path.addPath(body);
    return path;
}

}  // namespace

void drawBrokenPictureSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF r = symbolSquare(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = r.width();
    // The lower limit keeps the line visible in small boxes; it applies below a width of 15, where
    // 0.08 of the width drops under 1.2.
    painter.setPen(roundStrokePen(color, std::max<qreal>(1.2, w * 0.08)));
    painter.setBrush(Qt::NoBrush);
    // A frame torn by a zigzag, with a hill and the sun inside.
    QPainterPath frame;
    frame.moveTo(r.left() + w * 0.1, r.top() + w * 0.15);
    frame.lineTo(r.right() - w * 0.1, r.top() + w * 0.15);
    frame.lineTo(r.right() - w * 0.1, r.top() + w * 0.5);
    frame.lineTo(r.left() + w * 0.7, r.top() + w * 0.6);
    frame.lineTo(r.left() + w * 0.5, r.top() + w * 0.5);
    frame.lineTo(r.left() + w * 0.3, r.top() + w * 0.62);
    frame.lineTo(r.left() + w * 0.1, r.top() + w * 0.55);
    frame.closeSubpath();
    painter.drawPath(frame);
    QPainterPath lower;
    // This edge follows the zigzag above it at 0.16 to 0.18 of the width, wider than the stroke at
    // ordinary sizes, so the tear stays open. Points moved in one outline need their partners
    // moved in the other.
    lower.moveTo(r.left() + w * 0.1, r.top() + w * 0.72);
    lower.lineTo(r.left() + w * 0.3, r.top() + w * 0.78);
    lower.lineTo(r.left() + w * 0.5, r.top() + w * 0.68);
    lower.lineTo(r.left() + w * 0.7, r.top() + w * 0.76);
    lower.lineTo(r.right() - w * 0.1, r.top() + w * 0.68);
    lower.lineTo(r.right() - w * 0.1, r.bottom() - w * 0.15);
    lower.lineTo(r.left() + w * 0.1, r.bottom() - w * 0.15);
    lower.closeSubpath();
    painter.drawPath(lower);
    // The dot is filled without a pen, as an outline would add half a stroke to its small radius.
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(r.left() + w * 0.32, r.top() + w * 0.32), w * 0.07, w * 0.07);
    painter.restore();
}

void drawCrossedPersonSymbol(QPainter& painter, const QRectF& box, const QColor& color, const QColor& background)
{
    const QRectF r = symbolSquare(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // The order matters: the person first, then the wide strike in the background colour, then the
    // narrow one on top. The rim left on each side is (0.2 - 0.09) / 2 = 0.055 of the width, or
    // 2.2 in a square of 40. The rim is painted, not cut out, so `background` has to match what
    // lies behind the symbol.
    painter.drawPath(personPath(r, 0.5, 0.82));
    // The strike runs across the person with a rim of the background on each side.
    painter.setPen(roundStrokePen(background, r.width() * 0.2));
    painter.drawLine(QPointF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.12),
                     QPointF(r.right() - r.width() * 0.12, r.bottom() - r.height() * 0.12));
    painter.setPen(roundStrokePen(color, r.width() * 0.09));
    painter.drawLine(QPointF(r.left() + r.width() * 0.12, r.top() + r.height() * 0.12),
                     QPointF(r.right() - r.width() * 0.12, r.bottom() - r.height() * 0.12));
    painter.restore();
}

void drawGroupSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF r = symbolSquare(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor side = color;
    // Scales the caller's own opacity instead of replacing it: a colour at 0.5 gives side figures
    // at 0.375.
    side.setAlphaF(color.alphaF() * 0.75f);
    painter.setBrush(side);
    painter.drawPath(personPath(r, 0.24, 0.6));
    painter.drawPath(personPath(r, 0.76, 0.6));
    painter.setBrush(color);
    // The larger middle figure overlaps both side figures and is drawn last to stand in front.
    painter.drawPath(personPath(r, 0.5, 0.8));
    painter.restore();
}

void drawSearchSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF r = symbolSquare(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(roundStrokePen(color, std::max<qreal>(1.5, r.width() * 0.11)));
    painter.setBrush(Qt::NoBrush);
    const qreal radius = r.width() * 0.32;
    const QPointF centre(r.left() + r.width() * 0.43, r.top() + r.height() * 0.43);
    painter.drawEllipse(centre, radius, radius);
    // The handle begins on the ring at 45 degrees, where both offsets are radius * sqrt(0.5). In a
    // square of 100 the radius is 32 and d about 22.6, so the line runs from about 65.6 to 90 on
    // both axes.
    const qreal d = radius * std::sqrt(0.5);
    painter.drawLine(QPointF(centre.x() + d, centre.y() + d),
                     QPointF(r.right() - r.width() * 0.1, r.bottom() - r.height() * 0.1));
    painter.restore();
}

void drawChevronLeftSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const QRectF r = symbolSquare(box);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(roundStrokePen(color, std::max<qreal>(1.8, r.width() * 0.12)));
    QPainterPath path;
    // The tip lies at 0.3 of the width on the middle line, and both arms end at 0.64, equally far
    // from the top and bottom.
    path.moveTo(r.left() + r.width() * 0.64, r.top() + r.height() * 0.16);
    path.lineTo(r.left() + r.width() * 0.3, r.center().y());
    path.lineTo(r.left() + r.width() * 0.64, r.bottom() - r.height() * 0.16);
    painter.drawPath(path);
    painter.restore();
}

void drawSpinnerArc(QPainter& painter, const QRectF& box, qreal strokeWidth, const QColor& color, double v)
{
    // A pen is centred on its path, so half the stroke is taken off each side to keep the arc
    // inside the square: 24 with a stroke of 4 leaves an arc box of 20.
    const QRectF r = symbolSquare(box).adjusted(strokeWidth / 2, strokeWidth / 2, -strokeWidth / 2, -strokeWidth / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, strokeWidth);
    // Round caps would lengthen the arc by half a stroke at both ends.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Qt angles run counter-clockwise in 1/16 degree; the arc turns clockwise.
    const int start = static_cast<int>(-v * 360.0 * 16.0) + 90 * 16;
    // v = 0 starts at 1440, twelve o'clock; v = 0.25 starts at 0, three o'clock. The negative span
    // draws three quarters of a circle clockwise and leaves a quarter open.
    painter.drawArc(r, start, -270 * 16);
    painter.restore();
}

}  // namespace quillo
