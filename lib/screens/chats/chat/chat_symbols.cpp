/*
 * Paints the symbols as vector shapes and wraps one of them in a clickable button. Shapes are
 * given in fractions of a square, so the same numbers fit a box of any size. The button centres a
 * square of its symbol size, picks a colour from its state and passes both to the drawing
 * function. Its setters only store a value and ask for a repaint or a new layout; painting reads
 * what they stored.
 */
#include "lib/screens/chats/chat/chat_symbols.h"

#include <QPainterPath>

namespace quillo {

void drawChatSymbol(QPainter& painter, ChatSymbol symbol, const QRectF& box, const QColor& color)
{
    // Several cases change pen and brush; the matching restore at the end gives the caller its own
    // painter state back.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale and the square is centred: a 40 x 24 box at the origin gives
    // s = 24 and o = (8, 0), so at(0.5, 0.5) is (20, 12), the middle of the box.
    const qreal s = std::min(box.width(), box.height());
    const QPointF o(box.center().x() - s / 2, box.center().y() - s / 2);
    auto at = [&](qreal x, qreal y) { return QPointF(o.x() + x * s, o.y() + y * s); };
    // The stroke is a twelfth of the side but no thinner than 1.5: a side of 24 gives 2, a side of
    // 12 gives 1.5 instead of 1.
    QPen pen(color, std::max<qreal>(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case ChatSymbol::Back: {
        QPainterPath path(at(0.55, 0.22));
        path.lineTo(at(0.27, 0.5));
        path.lineTo(at(0.55, 0.78));
        // Jumping back to the tip starts a new stroke, so the shaft is not joined to the end of
        // the lower barb.
        path.moveTo(at(0.27, 0.5));
        path.lineTo(at(0.8, 0.5));
        painter.drawPath(path);
        break;
    }
    case ChatSymbol::Phone: {
        QPainterPath path(at(0.3, 0.14));
        path.cubicTo(at(0.12, 0.2), at(0.12, 0.36), at(0.2, 0.5));
        path.cubicTo(at(0.32, 0.7), at(0.5, 0.86), at(0.7, 0.88));
        path.lineTo(at(0.86, 0.74));
        path.lineTo(at(0.68, 0.6));
        path.lineTo(at(0.58, 0.68));
        path.cubicTo(at(0.46, 0.62), at(0.38, 0.54), at(0.32, 0.42));
        path.lineTo(at(0.4, 0.32));
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case ChatSymbol::VideoCamera: {
        painter.drawRoundedRect(QRectF(at(0.1, 0.28), at(0.66, 0.72)), s * 0.06, s * 0.06);
        // The path is left open because its two ends lie on the body's right edge at 0.66, which
        // already closes the shape.
        QPainterPath lens(at(0.66, 0.44));
        lens.lineTo(at(0.9, 0.3));
        lens.lineTo(at(0.9, 0.7));
        lens.lineTo(at(0.66, 0.56));
        painter.drawPath(lens);
        break;
    }
    case ChatSymbol::MoreVertical: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        for (qreal y : {0.22, 0.5, 0.78})
            painter.drawEllipse(at(0.5, y), s * 0.08, s * 0.08);
        break;
    }
    case ChatSymbol::Close: {
        painter.drawLine(at(0.25, 0.25), at(0.75, 0.75));
        painter.drawLine(at(0.75, 0.25), at(0.25, 0.75));
        break;
    }
    case ChatSymbol::Clear: {
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(box.center(), s * 0.42, s * 0.42);
        // The disc is filled with the symbol's colour, so the cross needs one of its own to show.
        QPen cross(Qt::white, std::max<qreal>(1.5, s / 10), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(cross);
        painter.drawLine(at(0.35, 0.35), at(0.65, 0.65));
        painter.drawLine(at(0.65, 0.35), at(0.35, 0.65));
        break;
    }
    case ChatSymbol::ChevronDown: {
        QPainterPath path(at(0.25, 0.38));
        path.lineTo(at(0.5, 0.63));
        path.lineTo(at(0.75, 0.38));
        painter.drawPath(path);
        break;
    }
    case ChatSymbol::Warning: {
        painter.drawEllipse(box.center(), s * 0.42, s * 0.42);
        painter.drawLine(at(0.5, 0.28), at(0.5, 0.56));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(at(0.5, 0.7), s * 0.06, s * 0.06);
        break;
    }
    case ChatSymbol::Lock: {
        painter.drawRoundedRect(QRectF(at(0.2, 0.44), at(0.8, 0.88)), s * 0.06, s * 0.06);
        QPainterPath shackle(at(0.32, 0.44));
        shackle.lineTo(at(0.32, 0.32));
        // Starts at the left end of the arc's box (180 degrees) and sweeps clockwise over the top
        // to its right end, where the second leg goes down to the body.
        shackle.arcTo(QRectF(at(0.32, 0.12), at(0.68, 0.5)), 180, -180);
        shackle.lineTo(at(0.68, 0.44));
        painter.drawPath(shackle);
        break;
    }
    case ChatSymbol::PersonAdd: {
        painter.drawEllipse(at(0.38, 0.32), s * 0.15, s * 0.15);
        QPainterPath body(at(0.1, 0.84));
        body.cubicTo(at(0.12, 0.6), at(0.64, 0.6), at(0.66, 0.84));
        painter.drawPath(body);
        painter.drawLine(at(0.8, 0.3), at(0.8, 0.56));
        painter.drawLine(at(0.67, 0.43), at(0.93, 0.43));
        break;
    }
    }
    painter.restore();
}

ChatSymbolButton::ChatSymbolButton(ChatSymbol symbol, int symbolSize, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), symbolSize_(symbolSize)
{
    setCursor(Qt::PointingHandCursor);
    // The Tab key can reach the button, but a click does not take the focus from the widget that
    // holds it.
    setFocusPolicy(Qt::TabFocus);
}

void ChatSymbolButton::setColor(QColor color)
{
    color_ = color;
    update();
}

void ChatSymbolButton::setSymbolOpacity(qreal opacity)
{
    opacity_ = opacity;
    update();
}

void ChatSymbolButton::setMinimumTapSize(QSize size)
{
    tapSize_ = size;
    updateGeometry();
}

QSize ChatSymbolButton::sizeHint() const
{
    // Takes the larger value for each side: a 56 x 40 tap size with a symbol of 48 gives 56 x 48.
    return tapSize_.expandedTo(QSize(symbolSize_, symbolSize_));
}

void ChatSymbolButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor color = color_.isValid() ? color_ : palette().color(QPalette::WindowText);
    // The disabled colour wins even over one given to setColor().
    if (!isEnabled())
        color = palette().color(QPalette::Disabled, QPalette::WindowText);
    if (isDown()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor press = color;
        press.setAlphaF(0.12);
        painter.setBrush(press);
        const qreal r = std::min(width(), height()) / 2.0;
        painter.drawEllipse(QRectF(rect()).center(), r, r);
    }
    // Set after the press disc is drawn, so the opacity fades the symbol and not the press
    // feedback.
    painter.setOpacity(opacity_);
    const QRectF box(QPointF((width() - symbolSize_) / 2.0, (height() - symbolSize_) / 2.0),
                     QSizeF(symbolSize_, symbolSize_));
    drawChatSymbol(painter, symbol_, box, color);
}

}  // namespace quillo
