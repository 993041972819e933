/*
 * Draws the symbols, bubble outlines, progress rings and text pills of the message parts as vector
 * shapes, with the symbols' proportions taken from the width of their box. Angles follow Qt: they
 * start at three o'clock and grow anticlockwise, in sixteenths of a degree for drawArc and whole
 * degrees for arcTo, so a negative sweep runs clockwise. The public drawing functions that set
 * pens, brushes or fonts save and restore the painter around it. Only drawSvgAsset keeps anything
 * between calls, namely its parsed files.
 */
#include "lib/messages/views/media_painting.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace quillo {

namespace {

// Round caps and joins let strokes that are drawn separately meet without notches, as in the
// cloud's arrow.
QPen linePen(const QColor& color, qreal width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

// Leaves its pen and brush set on the painter, so it relies on the save and restore in
// drawBubbleSymbol.
void drawPicture(QPainter& painter, const QRectF& b, const QColor& color, bool broken)
{
    const qreal w = b.width();
    painter.setPen(linePen(color, std::max<qreal>(1.2, w * 0.08)));
    painter.setBrush(Qt::NoBrush);
    // A 32 px square box gives a frame of 25.6 × 20.48, a landscape picture centred in it.
    const QRectF frame = b.adjusted(w * 0.1, w * 0.18, -w * 0.1, -w * 0.18);
    if (!broken) {
        painter.drawRoundedRect(frame, w * 0.08, w * 0.08);
    } else {
        // Two open halves instead of one frame. The gap spans 55–70 % of the width at the top and
        // 40–58 % at the bottom, which makes the tear slant.
        QPainterPath path;
        path.moveTo(frame.left() + frame.width() * 0.55, frame.top());
        path.lineTo(frame.topLeft());
        path.lineTo(frame.bottomLeft());
        path.lineTo(frame.left() + frame.width() * 0.4, frame.bottom());
        path.moveTo(frame.left() + frame.width() * 0.7, frame.top());
        path.lineTo(frame.topRight());
        path.lineTo(frame.bottomRight());
        path.lineTo(frame.left() + frame.width() * 0.58, frame.bottom());
        painter.drawPath(path);
    }
    QPainterPath hills;
    hills.moveTo(frame.left() + frame.width() * 0.12, frame.bottom() - frame.height() * 0.15);
    hills.lineTo(frame.left() + frame.width() * 0.38, frame.top() + frame.height() * 0.5);
    hills.lineTo(frame.left() + frame.width() * 0.58, frame.bottom() - frame.height() * 0.3);
    hills.lineTo(frame.left() + frame.width() * 0.72, frame.top() + frame.height() * 0.62);
    hills.lineTo(frame.right() - frame.width() * 0.1, frame.bottom() - frame.height() * 0.15);
    painter.drawPath(hills);
    // The brush is set only now: with it, the open hills path above would have been filled.
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    const qreal dot = frame.width() * 0.14;
    painter.drawEllipse(QRectF(frame.right() - frame.width() * 0.32, frame.top() + frame.height() * 0.16, dot, dot));
}

}  // namespace

// Strokes scale with the box's width but have a lower limit, so that small symbols stay legible.
// The shapes assume a roughly square box.
void drawBubbleSymbol(QPainter& painter, const QRectF& box, BubbleSymbol symbol, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = box.width();
    const QPointF c = box.center();
    switch (symbol) {
    case BubbleSymbol::Close: {
        painter.setPen(linePen(color, std::max<qreal>(1.5, w * 0.12)));
        const qreal d = w * 0.28;
        painter.drawLine(QPointF(c.x() - d, c.y() - d), QPointF(c.x() + d, c.y() + d));
        painter.drawLine(QPointF(c.x() + d, c.y() - d), QPointF(c.x() - d, c.y() + d));
        break;
    }
    case BubbleSymbol::Refresh: {
        painter.setPen(linePen(color, std::max<qreal>(1.5, w * 0.1)));
        const QRectF ring = box.adjusted(w * 0.2, w * 0.2, -w * 0.2, -w * 0.2);
        // Runs anticlockwise from 60° to 350° and so leaves a gap of 70°; the arrow head sits at
        // the 60° end.
        painter.drawArc(ring, 60 * 16, 290 * 16);
        const qreal r = ring.width() / 2;
        const qreal a = 60.0 * M_PI / 180.0;
        // The sine is subtracted because y grows downwards on the screen. In a 32 px box the
        // radius is 9.6, which puts the tip 4.8 right of and about 8.3 above the centre.
        const QPointF tip(c.x() + r * std::cos(a), c.y() - r * std::sin(a));
        QPainterPath head;
        head.moveTo(tip + QPointF(-w * 0.2, -w * 0.04));
        head.lineTo(tip);
        head.lineTo(tip + QPointF(w * 0.02, -w * 0.2));
        painter.drawPath(head);
        break;
    }
    case BubbleSymbol::BrokenImage: drawPicture(painter, box, color, true); break;
    case BubbleSymbol::Image: drawPicture(painter, box, color, false); break;
    case BubbleSymbol::ErrorBadge:
        painter.setPen(linePen(color, std::max<qreal>(1.5, w * 0.09)));
        painter.drawEllipse(box.adjusted(w * 0.1, w * 0.1, -w * 0.1, -w * 0.1));
        // The badge goes on to draw the mark inside its circle.
        [[fallthrough]];
    case BubbleSymbol::Exclamation: {
        const qreal stroke = std::max<qreal>(1.8, w * 0.11);
        painter.setPen(linePen(color, stroke));
        // Shorter inside the badge, so that line and dot stay within the circle: 5.12 against 8.96
        // in a 32 px box.
        const qreal len = symbol == BubbleSymbol::Exclamation ? w * 0.28 : w * 0.16;
        painter.drawLine(QPointF(c.x(), c.y() - len - w * 0.06), QPointF(c.x(), c.y() + len * 0.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(c.x(), c.y() + len * 0.5 + stroke * 1.6), stroke * 0.6, stroke * 0.6);
        break;
    }
    case BubbleSymbol::CloudUpload: {
        painter.setPen(linePen(color, std::max<qreal>(1.4, w * 0.08)));
        QPainterPath cloud;
        const qreal y = c.y() + w * 0.2;
        // Starts at the lowest point of the left arc. The three arcs run clockwise over the top,
        // with arcTo adding the line from one to the next, and the base is left open for the
        // arrow's shaft.
        cloud.moveTo(c.x() - w * 0.3, y);
        cloud.arcTo(QRectF(c.x() - w * 0.45, y - w * 0.3, w * 0.3, w * 0.3), 270, -180);
        cloud.arcTo(QRectF(c.x() - w * 0.25, y - w * 0.55, w * 0.45, w * 0.45), 160, -150);
        cloud.arcTo(QRectF(c.x() + w * 0.1, y - w * 0.3, w * 0.3, w * 0.3), 90, -180);
        painter.drawPath(cloud);
        painter.drawLine(QPointF(c.x(), y + w * 0.05), QPointF(c.x(), y - w * 0.28));
        painter.drawLine(QPointF(c.x() - w * 0.1, y - w * 0.18), QPointF(c.x(), y - w * 0.28));
        painter.drawLine(QPointF(c.x() + w * 0.1, y - w * 0.18), QPointF(c.x(), y - w * 0.28));
        break;
    }
    case BubbleSymbol::Play: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath triangle;
        // The left edge is at 30 % and the tip at 82 % of the width, so the triangle's centre of
        // mass, at about 47 %, lies near the middle of the box.
        triangle.moveTo(box.left() + w * 0.3, box.top() + w * 0.2);
        triangle.lineTo(box.right() - w * 0.18, c.y());
        triangle.lineTo(box.left() + w * 0.3, box.bottom() - w * 0.2);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        break;
    }
    }
    painter.restore();
}

// Exactly one corner takes the sharp radius. Radii are used as given, so two corners on one side
// must not need more than its length.
QPainterPath bubbleShape(const QRectF& rect, qreal radius, qreal sharpRadius, bool own, bool lower)
{
    const qreal tl = (!own && !lower) ? sharpRadius : radius;
    const qreal tr = (own && !lower) ? sharpRadius : radius;
    const qreal bl = (!own && lower) ? sharpRadius : radius;
    const qreal br = (own && lower) ? sharpRadius : radius;
    QPainterPath path;
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // arcTo takes the square around the whole circle, hence sides of twice the radius. The outline
    // runs clockwise, and each arc starts where the line before it ends.
    path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

void drawProgressRing(QPainter& painter, const QRectF& box, qreal stroke, std::optional<double> value,
                      const QColor& color, const QColor& track, double spinPhase)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A pen is centred on its path, so half the stroke is taken off each side to keep the ring
    // within the box: 40 px with a stroke of 4 gives a diameter of 36.
    const QRectF ring = box.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setBrush(Qt::NoBrush);
    if (track.alpha() > 0) {
        painter.setPen(QPen(track, stroke));
        painter.drawEllipse(ring);
    }
    QPen pen(color, stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    if (value) {
        const double v = std::clamp(*value, 0.0, 1.0);
        // At 0 nothing is drawn, as round caps could leave a dot at the top. A value of 0.25
        // sweeps −1440 sixteenths, a quarter turn clockwise that ends at three o'clock.
        if (v > 0)
            painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(v * 360 * 16)));
    } else {
        // A phase of 0.25 starts the arc at three o'clock. Phases 0 and 1 give the same picture,
        // so a repeating animation shows no jump.
        const int start = 90 * 16 - static_cast<int>(std::lround(spinPhase * 360 * 16));
        painter.drawArc(ring, start, -100 * 16);
    }
    painter.restore();
}

// The font must be the one later given to drawPill, or the text will not fit. A text of 30 × 14
// with paddings 7 and 2 gives 44 × 18.
QRectF pillRect(const QString& text, const QFont& font, QPointF topLeft, qreal padX, qreal padY)
{
    const QFontMetricsF metrics(font);
    return QRectF(topLeft, QSizeF(metrics.horizontalAdvance(text) + 2 * padX, metrics.height() + 2 * padY));
}

void drawPill(QPainter& painter, const QRectF& pill, const QString& text, const QFont& font, qreal radius,
              qreal backgroundOpacity, const QColor& textColor)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor black(0, 0, 0);
    black.setAlphaF(static_cast<float>(backgroundOpacity));
    painter.setBrush(black);
    painter.drawRoundedRect(pill, radius, radius);
    painter.setPen(textColor);
    painter.setFont(font);
    painter.drawText(pill, Qt::AlignCenter, text);
    painter.restore();
}

bool drawSvgAsset(QPainter& painter, const QRectF& box, const QString& resourcePath)
{
    // Parsed once per asset: the list paints many bubbles per frame.
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    // A reference into the hash, so the renderer made below is stored for the next call. One that
    // failed to load is kept as well, and the file is not tried again on every paint.
    std::shared_ptr<QSvgRenderer>& renderer = renderers[resourcePath];
    if (!renderer)
        renderer = std::make_shared<QSvgRenderer>(resourcePath);
    if (!renderer->isValid())
        return false;
    // Fills the box whatever the drawing's own ratio, so the caller chooses a box of the right
    // shape.
    renderer->render(&painter, box);
    return true;
}

}  // namespace quillo
