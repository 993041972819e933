/*
 * Strokes small line symbols with QPainter. drawWalletSymbol fits a square into the box, sets one
 * round pen and no brush, then draws the chosen shape; the helpers use whatever pen is set, so
 * they must run after that setup. Coordinates are fractions of the square's width, which lets a
 * symbol scale with its box.
 */
#include "lib/wallet/views/wallet_symbols.h"

#include "lib/app/widgets/components/component_symbols.h"

#include <QPainterPath>

namespace quillo {
namespace {

// The shaft runs from the tip back to the tail. QLineF keeps its first point when length or angle
// changes, so both wings start at the tip, 40 degrees either side of the shaft.
void drawArrowHead(QPainter& painter, const QPointF& tip, const QPointF& from, qreal length)
{
    const QLineF shaft(tip, from);
    QLineF wing = shaft;
    wing.setLength(length);
    QLineF left = wing;
    left.setAngle(shaft.angle() + 40);
    QLineF right = wing;
    right.setAngle(shaft.angle() - 40);
    painter.drawLine(left);
    painter.drawLine(right);
}

// A quadratic curve gets only halfway to its control point: in a 100 px square the lids peak at 31
// and 69, leaving room for the pupil from 36 to 64.
void drawEye(QPainter& painter, const QRectF& r)
{
    const qreal w = r.width();
    QPainterPath lid;
    lid.moveTo(r.left() + w * 0.06, r.center().y());
    lid.quadTo(QPointF(r.center().x(), r.top() + w * 0.12), QPointF(r.right() - w * 0.06, r.center().y()));
    lid.quadTo(QPointF(r.center().x(), r.bottom() - w * 0.12), QPointF(r.left() + w * 0.06, r.center().y()));
    painter.drawPath(lid);
    painter.drawEllipse(r.center(), w * 0.14, w * 0.14);
}

}  // namespace

WalletSymbol walletSymbolOf(BillIcon icon)
{
    switch (icon) {
    case BillIcon::giftBox: return WalletSymbol::giftBox;
    case BillIcon::opposedArrows: return WalletSymbol::opposedArrows;
    case BillIcon::incomingArrow: return WalletSymbol::incomingArrow;
    }
    // Reached only by a value outside the cases above; without it the function would end with no
    // return value, which is undefined behaviour.
    return WalletSymbol::giftBox;
}

void drawWalletSymbol(QPainter& painter, const QRectF& box, WalletSymbol symbol, const QColor& color)
{
    const QRectF r = symbolSquare(box);
    const qreal w = r.width();
    // Pairs with the restore at the end, so a case must leave by break and not by return, or the
    // caller's painter keeps this pen and brush.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The floor keeps small symbols visible: 24 px gives a 2.04 pen, while 16 px would give 1.36
    // and gets 1.4.
    painter.setPen(roundStrokePen(color, std::max<qreal>(1.4, w * 0.085)));
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case WalletSymbol::giftBox: {
        // A lid over a box, a ribbon down the middle and a bow on top.
        const QRectF lid(r.left() + w * 0.12, r.top() + w * 0.32, w * 0.76, w * 0.18);
        const QRectF body(r.left() + w * 0.18, lid.bottom(), w * 0.64, w * 0.4);
        painter.drawRoundedRect(lid, w * 0.03, w * 0.03);
        painter.drawRoundedRect(body, w * 0.03, w * 0.03);
        painter.drawLine(QPointF(r.center().x(), lid.top()), QPointF(r.center().x(), body.bottom()));
        QPainterPath bow;
        bow.moveTo(r.center().x(), lid.top());
        bow.cubicTo(QPointF(r.left() + w * 0.2, r.top() + w * 0.1), QPointF(r.left() + w * 0.22, r.top() + w * 0.36),
                    QPointF(r.center().x(), lid.top()));
        // The first loop ended where it began, at the lid's top centre, so the second starts there
        // without a moveTo.
        bow.cubicTo(QPointF(r.right() - w * 0.2, r.top() + w * 0.1), QPointF(r.right() - w * 0.22, r.top() + w * 0.36),
                    QPointF(r.center().x(), lid.top()));
        painter.drawPath(bow);
        break;
    }
    case WalletSymbol::opposedArrows: {
        // One arrow to the right above one to the left.
        const qreal head = w * 0.16;
        const QPointF topRight(r.right() - w * 0.14, r.top() + w * 0.35);
        const QPointF topLeft(r.left() + w * 0.14, topRight.y());
        painter.drawLine(topLeft, topRight);
        drawArrowHead(painter, topRight, topLeft, head);
        const QPointF bottomLeft(r.left() + w * 0.14, r.top() + w * 0.65);
        const QPointF bottomRight(r.right() - w * 0.14, bottomLeft.y());
        painter.drawLine(bottomRight, bottomLeft);
        drawArrowHead(painter, bottomLeft, bottomRight, head);
        break;
    }
    case WalletSymbol::incomingArrow: {
        // From the upper right down to the lower left, the corner as its head.
        const QPointF from(r.right() - w * 0.22, r.top() + w * 0.22);
        // Both offsets from the start are 0.52 of the width, so the shaft lies at 45 degrees and
        // the upright and level head lines sit evenly about it.
        const QPointF to(r.left() + w * 0.26, r.bottom() - w * 0.26);
        painter.drawLine(from, to);
        painter.drawLine(to, QPointF(to.x(), to.y() - w * 0.34));
        painter.drawLine(to, QPointF(to.x() + w * 0.34, to.y()));
        break;
    }
    case WalletSymbol::eye: drawEye(painter, r); break;
    case WalletSymbol::eyeStruck:
        drawEye(painter, r);
        painter.drawLine(QPointF(r.left() + w * 0.14, r.top() + w * 0.14),
                         QPointF(r.right() - w * 0.14, r.bottom() - w * 0.14));
        break;
    case WalletSymbol::receipt: {
        // A slip with a zigzag foot and three lines of text.
        QPainterPath slip;
        const qreal left = r.left() + w * 0.2;
        const qreal right = r.right() - w * 0.2;
        const qreal top = r.top() + w * 0.1;
        const qreal bottom = r.bottom() - w * 0.12;
        slip.moveTo(left, bottom);
        slip.lineTo(left, top);
        slip.lineTo(right, top);
        slip.lineTo(right, bottom);
        const int teeth = 4;
        const qreal step = (right - left) / teeth;
        for (int i = 0; i < teeth; ++i) {
            // Runs back from right to left, up to a notch and down again. At a width of 100 the
            // step is 15: from 80 to 72.5, then 65, and the fourth tooth ends at 20, the starting
            // corner, which closes the outline.
            slip.lineTo(right - step * (i + 0.5), bottom - w * 0.07);
            slip.lineTo(right - step * (i + 1), bottom);
        }
        painter.drawPath(slip);
        for (int i = 0; i < 3; ++i) {
            const qreal y = top + w * (0.18 + 0.16 * i);
            painter.drawLine(QPointF(left + w * 0.12, y), QPointF(right - w * (i == 2 ? 0.24 : 0.12), y));
        }
        break;
    }
    case WalletSymbol::chevronRight:
        // The tip at 0.62 and the ends at 0.38 lie equally far from the centre, which keeps the
        // chevron centred.
        painter.drawLine(QPointF(r.left() + w * 0.38, r.top() + w * 0.22), r.center() + QPointF(w * 0.12, 0));
        painter.drawLine(r.center() + QPointF(w * 0.12, 0), QPointF(r.left() + w * 0.38, r.bottom() - w * 0.22));
        break;
    case WalletSymbol::chevronDown:
        painter.drawLine(QPointF(r.left() + w * 0.22, r.top() + w * 0.38), r.center() + QPointF(0, w * 0.12));
        painter.drawLine(r.center() + QPointF(0, w * 0.12), QPointF(r.right() - w * 0.22, r.top() + w * 0.38));
        break;
    }
    painter.restore();
}

}  // namespace quillo
