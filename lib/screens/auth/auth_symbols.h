#pragma once

#include <QColor>
#include <QPainter>
#include <QRectF>

namespace quillo {

// The small line symbols of the sign-in screens, each fitted into the given
// box (square boxes give the intended shapes).
void drawLockSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// An open eye, or one crossed out.
void drawEyeSymbol(QPainter& painter, const QRectF& box, const QColor& color, bool crossed);
void drawGlobeSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawSmartphoneSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawDownArrowSymbol(QPainter& painter, const QRectF& box, const QColor& color);
void drawBackArrowSymbol(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace quillo
