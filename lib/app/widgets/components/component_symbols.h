#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quillo {

// The small symbols the shared components draw themselves, each fitted into
// the given box (square boxes give the intended shapes).
void drawBrokenPictureSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawCrossedPersonSymbol(QPainter& painter, const QRectF& box, const QColor& color, const QColor& background);
void drawGroupSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawSearchSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawChevronLeftSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// A spinner arc at the angle for v in [0, 1) of one turn.
void drawSpinnerArc(QPainter& painter, const QRectF& box, qreal strokeWidth, const QColor& color, double v);

}  // namespace quillo
