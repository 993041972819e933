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
// An office building with windows.
void drawBuildingSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// A circle with an exclamation mark.
void drawErrorSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// The three corner squares and a few modules of a QR code.
void drawQrCodeSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// A head and shoulders.
void drawPersonSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// A chevron pointing right.
void drawForwardArrowSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// A tick inside a filled circle; the tick in `tick`.
void drawCheckCircleSymbol(QPainter& painter, const QRectF& box, const QColor& color, const QColor& tick);

}  // namespace quillo
