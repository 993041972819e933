#include "lib/screens/auth/auth_symbols.h"

#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QPainterPath>
#include <QPixmap>

#include <algorithm>

namespace quillo {
namespace {

// Strokes scaled to the box, with round ends; the painter's state comes back as it was.
class StrokeScope {
public:
    StrokeScope(QPainter& painter, const QRectF& box, const QColor& color) : painter_(painter), r_(symbolSquare(box))
    {
        painter_.save();
        painter_.setRenderHint(QPainter::Antialiasing);
        QPen pen(color, std::max<qreal>(1.4, r_.width() * 0.09));
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        painter_.setPen(pen);
        painter_.setBrush(Qt::NoBrush);
    }
    ~StrokeScope() { painter_.restore(); }
    StrokeScope(const StrokeScope&) = delete;
    StrokeScope& operator=(const StrokeScope&) = delete;

    // A point of the unit square [0,1]² inside the box.
    QPointF at(qreal x, qreal y) const { return {r_.left() + r_.width() * x, r_.top() + r_.height() * y}; }
    qreal size() const { return r_.width(); }

private:
    QPainter& painter_;
    QRectF r_;
};

}  // namespace

void drawLockSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    const qreal w = s.size();
    painter.drawRoundedRect(QRectF(s.at(0.2, 0.45), s.at(0.8, 0.9)), w * 0.08, w * 0.08);
    QPainterPath shackle;
    shackle.moveTo(s.at(0.32, 0.45));
    shackle.lineTo(s.at(0.32, 0.32));
    shackle.arcTo(QRectF(s.at(0.32, 0.12), s.at(0.68, 0.48)), 180, -180);
    shackle.lineTo(s.at(0.68, 0.45));
    painter.drawPath(shackle);
}

void drawEyeSymbol(QPainter& painter, const QRectF& box, const QColor& color, bool crossed)
{
    const StrokeScope s(painter, box, color);
    QPainterPath lid;
    lid.moveTo(s.at(0.06, 0.5));
    lid.quadTo(s.at(0.5, 0.05), s.at(0.94, 0.5));
    lid.quadTo(s.at(0.5, 0.95), s.at(0.06, 0.5));
    painter.drawPath(lid);
    painter.drawEllipse(s.at(0.5, 0.5), s.size() * 0.13, s.size() * 0.13);
    if (crossed)
        painter.drawLine(s.at(0.14, 0.14), s.at(0.86, 0.86));
}

void drawGlobeSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    const qreal w = s.size();
    painter.drawEllipse(s.at(0.5, 0.5), w * 0.4, w * 0.4);
    painter.drawEllipse(s.at(0.5, 0.5), w * 0.17, w * 0.4);
    painter.drawLine(s.at(0.1, 0.5), s.at(0.9, 0.5));
}

void drawSmartphoneSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    const qreal w = s.size();
    painter.drawRoundedRect(QRectF(s.at(0.28, 0.08), s.at(0.72, 0.92)), w * 0.08, w * 0.08);
    painter.drawLine(s.at(0.44, 0.8), s.at(0.56, 0.8));
}

void drawDownArrowSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    QPainterPath arrow;
    arrow.moveTo(s.at(0.25, 0.38));
    arrow.lineTo(s.at(0.5, 0.63));
    arrow.lineTo(s.at(0.75, 0.38));
    painter.drawPath(arrow);
}

void drawBackArrowSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    QPainterPath arrow;
    arrow.moveTo(s.at(0.45, 0.22));
    arrow.lineTo(s.at(0.17, 0.5));
    arrow.lineTo(s.at(0.45, 0.78));
    painter.drawPath(arrow);
    painter.drawLine(s.at(0.17, 0.5), s.at(0.85, 0.5));
}

void drawBuildingSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    const qreal w = s.size();
    painter.drawRoundedRect(QRectF(s.at(0.2, 0.1), s.at(0.8, 0.9)), w * 0.05, w * 0.05);
    for (const qreal y : {0.28, 0.46, 0.64}) {
        painter.drawLine(s.at(0.36, y), s.at(0.4, y));
        painter.drawLine(s.at(0.6, y), s.at(0.64, y));
    }
    painter.drawLine(s.at(0.44, 0.9), s.at(0.44, 0.78));
    painter.drawLine(s.at(0.44, 0.78), s.at(0.56, 0.78));
    painter.drawLine(s.at(0.56, 0.78), s.at(0.56, 0.9));
}

void drawErrorSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    painter.drawEllipse(s.at(0.5, 0.5), s.size() * 0.4, s.size() * 0.4);
    painter.drawLine(s.at(0.5, 0.3), s.at(0.5, 0.54));
    painter.drawPoint(s.at(0.5, 0.7));
}

void drawQrCodeSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    const qreal w = s.size();
    for (const QPointF corner : {QPointF(0.12, 0.12), QPointF(0.58, 0.12), QPointF(0.12, 0.58)}) {
        painter.drawRoundedRect(QRectF(s.at(corner.x(), corner.y()), s.at(corner.x() + 0.3, corner.y() + 0.3)),
                                w * 0.04, w * 0.04);
    }
    painter.drawPoint(s.at(0.62, 0.62));
    painter.drawPoint(s.at(0.84, 0.62));
    painter.drawPoint(s.at(0.73, 0.73));
    painter.drawPoint(s.at(0.62, 0.84));
    painter.drawPoint(s.at(0.84, 0.84));
}

void drawPersonSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    painter.drawEllipse(s.at(0.5, 0.32), s.size() * 0.17, s.size() * 0.17);
    QPainterPath shoulders;
    shoulders.moveTo(s.at(0.18, 0.88));
    shoulders.cubicTo(s.at(0.2, 0.62), s.at(0.8, 0.62), s.at(0.82, 0.88));
    painter.drawPath(shoulders);
}

void drawForwardArrowSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    QPainterPath arrow;
    arrow.moveTo(s.at(0.38, 0.22));
    arrow.lineTo(s.at(0.66, 0.5));
    arrow.lineTo(s.at(0.38, 0.78));
    painter.drawPath(arrow);
}

void drawCheckCircleSymbol(QPainter& painter, const QRectF& box, const QColor& color, const QColor& tick)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    const QRectF r = symbolSquare(box);
    painter.drawEllipse(r);
    painter.restore();
    const StrokeScope s(painter, box, tick);
    QPainterPath mark;
    mark.moveTo(s.at(0.3, 0.52));
    mark.lineTo(s.at(0.44, 0.66));
    mark.lineTo(s.at(0.72, 0.36));
    painter.drawPath(mark);
}

void drawCheckMarkSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    QPainterPath mark;
    mark.moveTo(s.at(0.22, 0.52));
    mark.lineTo(s.at(0.42, 0.72));
    mark.lineTo(s.at(0.78, 0.3));
    painter.drawPath(mark);
}

void drawKeySymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    painter.drawEllipse(s.at(0.3, 0.5), s.size() * 0.17, s.size() * 0.17);
    painter.drawLine(s.at(0.47, 0.5), s.at(0.9, 0.5));
    painter.drawLine(s.at(0.74, 0.5), s.at(0.74, 0.66));
    painter.drawLine(s.at(0.86, 0.5), s.at(0.86, 0.62));
}

void drawShieldSymbol(QPainter& painter, const QRectF& box, const QColor& color)
{
    const StrokeScope s(painter, box, color);
    QPainterPath shield;
    shield.moveTo(s.at(0.5, 0.08));
    shield.lineTo(s.at(0.84, 0.2));
    shield.lineTo(s.at(0.84, 0.46));
    shield.cubicTo(s.at(0.84, 0.7), s.at(0.68, 0.84), s.at(0.5, 0.92));
    shield.cubicTo(s.at(0.32, 0.84), s.at(0.16, 0.7), s.at(0.16, 0.46));
    shield.lineTo(s.at(0.16, 0.2));
    shield.closeSubpath();
    painter.drawPath(shield);
    QPainterPath mark;
    mark.moveTo(s.at(0.34, 0.5));
    mark.lineTo(s.at(0.46, 0.62));
    mark.lineTo(s.at(0.67, 0.4));
    painter.drawPath(mark);
}

QIcon symbolIcon(SymbolDraw draw, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    draw(painter, QRectF(0, 0, size, size), Qt::black);
    painter.end();
    return QIcon(pixmap);
}

AuthSymbolView::AuthSymbolView(SymbolDraw draw, int size, QWidget* parent) : QWidget(parent), draw_(draw), size_(size)
{
    setFixedSize(size + 8, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AuthSymbolView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    draw_(painter, QRectF(0, 0, size_, size_), themeColorsOf(this).secondaryText);
}

}  // namespace quillo
