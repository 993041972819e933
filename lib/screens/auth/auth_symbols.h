#pragma once

#include <QColor>
#include <QIcon>
#include <QPainter>
#include <QRectF>
#include <QWidget>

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
// A tick alone.
void drawCheckMarkSymbol(QPainter& painter, const QRectF& box, const QColor& color);
// A key: a ring and a bit with two teeth.
void drawKeySymbol(QPainter& painter, const QRectF& box, const QColor& color);
// A shield with a tick.
void drawShieldSymbol(QPainter& painter, const QRectF& box, const QColor& color);

using SymbolDraw = void (*)(QPainter&, const QRectF&, const QColor&);

// The symbol as an icon of the given size, for the badges that fill an
// icon's shape with the accent colour.
QIcon symbolIcon(SymbolDraw draw, int size = 60);

// One symbol at a fixed size in the secondary colour, such as the one before
// a field's text; it takes no clicks.
class AuthSymbolView : public QWidget {
    Q_OBJECT

public:
    AuthSymbolView(SymbolDraw draw, int size = 20, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SymbolDraw draw_;
    int size_;
};

}  // namespace quillo
