#include "lib/settings/views/account_security_symbols.h"

#include "lib/app/widgets/components/component_symbols.h"

#include <QPainterPath>

#include <algorithm>

namespace quillo {
namespace {

// Strokes scaled to the box, with round ends; the painter's state comes back as it was.
class Strokes {
public:
    Strokes(QPainter& painter, const QRectF& box, const QColor& color) : painter_(painter), r_(symbolSquare(box))
    {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, std::max<qreal>(1.4, r_.width() * 0.085));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
    }
    ~Strokes() { painter_.restore(); }
    Strokes(const Strokes&) = delete;
    Strokes& operator=(const Strokes&) = delete;

    QPointF at(qreal x, qreal y) const { return {r_.left() + r_.width() * x, r_.top() + r_.height() * y}; }
    QRectF box(qreal x1, qreal y1, qreal x2, qreal y2) const { return QRectF(at(x1, y1), at(x2, y2)); }
    qreal size() const { return r_.width(); }

private:
    QPainter& painter_;
    QRectF r_;
};

void drawPhone(QPainter& painter, const Strokes& s)
{
    painter.drawRoundedRect(s.box(0.28, 0.08, 0.72, 0.92), s.size() * 0.09, s.size() * 0.09);
    painter.drawLine(s.at(0.44, 0.8), s.at(0.56, 0.8));
}

void drawGlobe(QPainter& painter, const Strokes& s)
{
    painter.drawEllipse(s.box(0.1, 0.1, 0.9, 0.9));
    painter.drawEllipse(s.box(0.32, 0.1, 0.68, 0.9));
    painter.drawLine(s.at(0.1, 0.5), s.at(0.9, 0.5));
}

void drawMonitor(QPainter& painter, const Strokes& s)
{
    painter.drawRoundedRect(s.box(0.08, 0.16, 0.92, 0.7), s.size() * 0.06, s.size() * 0.06);
    painter.drawLine(s.at(0.5, 0.7), s.at(0.5, 0.84));
    painter.drawLine(s.at(0.32, 0.86), s.at(0.68, 0.86));
}

void drawDevices(QPainter& painter, const Strokes& s)
{
    QPainterPath screen;
    screen.moveTo(s.at(0.56, 0.64));
    screen.lineTo(s.at(0.08, 0.64));
    screen.lineTo(s.at(0.08, 0.16));
    screen.lineTo(s.at(0.84, 0.16));
    screen.lineTo(s.at(0.84, 0.36));
    painter.drawPath(screen);
    painter.drawLine(s.at(0.2, 0.82), s.at(0.52, 0.82));
    painter.drawRoundedRect(s.box(0.64, 0.44, 0.94, 0.9), s.size() * 0.05, s.size() * 0.05);
}

void drawSignOut(QPainter& painter, const Strokes& s)
{
    QPainterPath door;
    door.moveTo(s.at(0.46, 0.14));
    door.lineTo(s.at(0.16, 0.14));
    door.lineTo(s.at(0.16, 0.86));
    door.lineTo(s.at(0.46, 0.86));
    painter.drawPath(door);
    painter.drawLine(s.at(0.4, 0.5), s.at(0.88, 0.5));
    painter.drawLine(s.at(0.72, 0.34), s.at(0.88, 0.5));
    painter.drawLine(s.at(0.72, 0.66), s.at(0.88, 0.5));
}

void drawBin(QPainter& painter, const Strokes& s)
{
    painter.drawLine(s.at(0.14, 0.24), s.at(0.86, 0.24));
    painter.drawLine(s.at(0.4, 0.12), s.at(0.6, 0.12));
    QPainterPath body;
    body.moveTo(s.at(0.22, 0.24));
    body.lineTo(s.at(0.28, 0.88));
    body.lineTo(s.at(0.72, 0.88));
    body.lineTo(s.at(0.78, 0.24));
    painter.drawPath(body);
    painter.drawLine(s.at(0.42, 0.38), s.at(0.42, 0.74));
    painter.drawLine(s.at(0.58, 0.38), s.at(0.58, 0.74));
}

void drawWarning(QPainter& painter, const Strokes& s)
{
    QPainterPath triangle;
    triangle.moveTo(s.at(0.5, 0.1));
    triangle.lineTo(s.at(0.92, 0.86));
    triangle.lineTo(s.at(0.08, 0.86));
    triangle.closeSubpath();
    painter.drawPath(triangle);
    painter.drawLine(s.at(0.5, 0.38), s.at(0.5, 0.58));
    painter.drawPoint(s.at(0.5, 0.72));
}

}  // namespace

void drawSecuritySymbol(QPainter& painter, SecuritySymbol symbol, const QRectF& box, const QColor& color)
{
    const Strokes strokes(painter, box, color);
    switch (symbol) {
    case SecuritySymbol::Phone: drawPhone(painter, strokes); break;
    case SecuritySymbol::Globe: drawGlobe(painter, strokes); break;
    case SecuritySymbol::Monitor: drawMonitor(painter, strokes); break;
    case SecuritySymbol::Devices: drawDevices(painter, strokes); break;
    case SecuritySymbol::SignOut: drawSignOut(painter, strokes); break;
    case SecuritySymbol::Bin: drawBin(painter, strokes); break;
    case SecuritySymbol::Warning: drawWarning(painter, strokes); break;
    }
}

}  // namespace quillo
