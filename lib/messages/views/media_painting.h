#pragma once

#include "lib/messages/views/painted_part.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace quillo {

// The drawings of the picture, video and voice parts that the shared message
// symbols do not have.
enum class BubbleSymbol {
    Close,        // a cross
    Refresh,      // a circular arrow
    BrokenImage,  // a picture with a tear
    Image,        // a picture
    ErrorBadge,   // a circle with "!"
    Exclamation,  // "!" alone
    CloudUpload,  // a cloud with an arrow up
    Play,         // a triangle
};
void drawBubbleSymbol(QPainter& painter, const QRectF& box, BubbleSymbol symbol, const QColor& color);

// A rectangle rounded by `radius` except the upper corner on the sender's
// side (upper right when own), rounded by `sharpRadius`; with `lower` the
// lower corner on that side instead.
QPainterPath bubbleShape(const QRectF& rect, qreal radius, qreal sharpRadius, bool own, bool lower = false);

// A ring of `stroke` on a track: the arc of `value` (0 … 1) from the top,
// clockwise; without a value a quarter arc turned by `spinPhase` (0 … 1).
void drawProgressRing(QPainter& painter, const QRectF& box, qreal stroke, std::optional<double> value,
                      const QColor& color, const QColor& track, double spinPhase = 0.0);

// A text on a translucent black pill with round ends; answers the pill.
QRectF pillRect(const QString& text, const QFont& font, QPointF topLeft, qreal padX, qreal padY);
void drawPill(QPainter& painter, const QRectF& pill, const QString& text, const QFont& font, qreal radius,
              qreal backgroundOpacity, const QColor& textColor = Qt::white);

// Draws an SVG of the app's resources into the box; false when it is absent.
bool drawSvgAsset(QPainter& painter, const QRectF& box, const QString& resourcePath);

}  // namespace quillo
