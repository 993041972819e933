#pragma once

#include <QColor>
#include <QPainter>
#include <QPen>
#include <QRectF>

namespace quillo {

// The small symbols the shared components draw themselves, each fitted into
// the given box (square boxes give the intended shapes).
void drawBrokenPictureSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawCrossedPersonSymbol(QPainter& painter, const QRectF& box, const QColor& color, const QColor& background);
void drawGroupSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawSearchSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawChevronLeftSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// The square of the box's shorter side, centred in it: where a symbol is drawn.
QRectF symbolSquare(const QRectF& box);
// A pen with round caps and joins, as the symbols' strokes use.
QPen roundStrokePen(const QColor& color, qreal width);
// A spinner arc at the angle for v in [0, 1) of one turn.
void drawSpinnerArc(QPainter& painter, const QRectF& box, qreal strokeWidth, const QColor& color, double v);

}  // namespace quillo
