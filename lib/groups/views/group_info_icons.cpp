/*
 * Draws the small line icons of the group info pages in code and wraps them as QIcons.
 * groupInfoIcon() asks symbolPixmap() for a normal and a double density image; that sets up a
 * transparent pixmap and a round-ended pen, and paintSymbol() strokes the shape for the kind.
 * Shapes are given as fractions of a box, so they scale with it, and no brush is set, so outlines
 * stay hollow. The colour is baked into the pixels, so a new colour needs a new icon. As QPixmap
 * is used, a QGuiApplication must exist first.
 */
#include "lib/groups/views/group_info_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quillo {
namespace {

// Head and shoulders fill just the left 68 % of the box, leaving the right for a plus sign or a
// second person. The curve peaks at 60 % of the height, clear of the head, which ends at 46 % in a
// square box.
void drawPerson(QPainter& painter, const QRectF& b)
{
    painter.drawEllipse(QPointF(b.left() + b.width() * 0.38, b.top() + b.height() * 0.3), b.width() * 0.16,
                        b.width() * 0.16);
    QPainterPath body;
    body.moveTo(b.left() + b.width() * 0.08, b.bottom() - b.height() * 0.1);
    body.cubicTo(b.left() + b.width() * 0.08, b.top() + b.height() * 0.5, b.left() + b.width() * 0.68,
                 b.top() + b.height() * 0.5, b.left() + b.width() * 0.68, b.bottom() - b.height() * 0.1);
    painter.drawPath(body);
}

// Relies on the caller's pen and empty brush. A kind without a case would paint nothing and give a
// blank icon.
void paintSymbol(QPainter& painter, GroupInfoIcon kind, const QRectF& b)
{
    switch (kind) {
    case GroupInfoIcon::addPeople:
        drawPerson(painter, b);
        // The two strokes cross at 84 % of the width and 46 % of the height, each reaching 16 % to
        // either side.
        painter.drawLine(QPointF(b.right() - b.width() * 0.16, b.top() + b.height() * 0.3),
                         QPointF(b.right() - b.width() * 0.16, b.top() + b.height() * 0.62));
        painter.drawLine(QPointF(b.right() - b.width() * 0.32, b.top() + b.height() * 0.46),
                         QPointF(b.right(), b.top() + b.height() * 0.46));
        break;
    case GroupInfoIcon::members:
        drawPerson(painter, b);
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at -90 and sweeping 180 degrees draws the right half of the second head, as if
        // the first person hid the rest.
        painter.drawArc(
            QRectF(b.left() + b.width() * 0.56, b.top() + b.height() * 0.16, b.width() * 0.3, b.width() * 0.3),
            -90 * 16, 180 * 16);
        painter.drawLine(QPointF(b.right() - b.width() * 0.04, b.bottom() - b.height() * 0.1),
                         QPointF(b.right() - b.width() * 0.1, b.top() + b.height() * 0.62));
        break;
    // The braces are needed because a later case label may not jump past the initialisation of
    // page and tick.
    case GroupInfoIcon::checkIn: {
        const QRectF page = b.adjusted(b.width() * 0.08, b.height() * 0.16, -b.width() * 0.08, -b.height() * 0.06);
        painter.drawRoundedRect(page, 3, 3);
        painter.drawLine(QPointF(page.left(), page.top() + page.height() * 0.28),
                         QPointF(page.right(), page.top() + page.height() * 0.28));
        // The two binder rings start above the page's top edge and end before the header line: at
        // about 25 % of the box height, against 38 % for the line.
        painter.drawLine(QPointF(page.left() + page.width() * 0.28, b.top() + b.height() * 0.06),
                         QPointF(page.left() + page.width() * 0.28, page.top() + page.height() * 0.12));
        painter.drawLine(QPointF(page.right() - page.width() * 0.28, b.top() + b.height() * 0.06),
                         QPointF(page.right() - page.width() * 0.28, page.top() + page.height() * 0.12));
        QPainterPath tick;
        tick.moveTo(page.left() + page.width() * 0.3, page.top() + page.height() * 0.62);
        tick.lineTo(page.left() + page.width() * 0.45, page.top() + page.height() * 0.78);
        tick.lineTo(page.left() + page.width() * 0.72, page.top() + page.height() * 0.46);
        painter.drawPath(tick);
        break;
    }
    case GroupInfoIcon::management: {
        const QPointF centre = b.center();
        painter.drawEllipse(centre, b.width() * 0.14, b.width() * 0.14);
        for (int i = 0; i < 6; ++i) {
            // Translating before rotating makes map() turn the point about the origin first and
            // then move it to the centre. In the other order the centre itself would swing around
            // the origin. Steps of 60 degrees give six teeth, the first pointing up.
            QTransform turn;
            turn.translate(centre.x(), centre.y());
            turn.rotate(i * 60);
            painter.drawLine(turn.map(QPointF(0, -b.height() * 0.26)), turn.map(QPointF(0, -b.height() * 0.42)));
        }
        // In a square box the ring's radius of 0.28 lies just outside the teeth's inner ends at
        // 0.26, so no gap shows between them.
        painter.drawEllipse(centre, b.width() * 0.28, b.width() * 0.28);
        break;
    }
    case GroupInfoIcon::leave: {
        // The frame is left open on its right side, where the arrow passes out from 40 % to 92 %
        // of the width.
        QPainterPath door;
        door.moveTo(b.left() + b.width() * 0.5, b.top() + b.height() * 0.12);
        door.lineTo(b.left() + b.width() * 0.14, b.top() + b.height() * 0.12);
        door.lineTo(b.left() + b.width() * 0.14, b.bottom() - b.height() * 0.12);
        door.lineTo(b.left() + b.width() * 0.5, b.bottom() - b.height() * 0.12);
        painter.drawPath(door);
        painter.drawLine(QPointF(b.left() + b.width() * 0.4, b.center().y()),
                         QPointF(b.right() - b.width() * 0.08, b.center().y()));
        QPainterPath arrow;
        arrow.moveTo(b.right() - b.width() * 0.26, b.center().y() - b.height() * 0.18);
        arrow.lineTo(b.right() - b.width() * 0.08, b.center().y());
        arrow.lineTo(b.right() - b.width() * 0.26, b.center().y() + b.height() * 0.18);
        painter.drawPath(arrow);
        break;
    }
    case GroupInfoIcon::dissolve: {
        painter.drawLine(QPointF(b.left() + b.width() * 0.12, b.top() + b.height() * 0.24),
                         QPointF(b.right() - b.width() * 0.12, b.top() + b.height() * 0.24));
        painter.drawLine(QPointF(b.left() + b.width() * 0.38, b.top() + b.height() * 0.1),
                         QPointF(b.right() - b.width() * 0.38, b.top() + b.height() * 0.1));
        QPainterPath can;
        // The sides lean inwards towards the bottom. The path stays open at the top because the
        // lid line, at the same 24 % height, closes it.
        can.moveTo(b.left() + b.width() * 0.22, b.top() + b.height() * 0.24);
        can.lineTo(b.left() + b.width() * 0.28, b.bottom() - b.height() * 0.08);
        can.lineTo(b.right() - b.width() * 0.28, b.bottom() - b.height() * 0.08);
        can.lineTo(b.right() - b.width() * 0.22, b.top() + b.height() * 0.24);
        painter.drawPath(can);
        break;
    }
    case GroupInfoIcon::edit: {
        QPainterPath pen;
        pen.moveTo(b.left() + b.width() * 0.16, b.bottom() - b.height() * 0.16);
        pen.lineTo(b.left() + b.width() * 0.2, b.bottom() - b.height() * 0.34);
        pen.lineTo(b.right() - b.width() * 0.3, b.top() + b.height() * 0.12);
        pen.lineTo(b.right() - b.width() * 0.12, b.top() + b.height() * 0.3);
        pen.lineTo(b.left() + b.width() * 0.34, b.bottom() - b.height() * 0.2);
        pen.closeSubpath();
        painter.drawPath(pen);
        break;
    }
    case GroupInfoIcon::pinned: {
        QPainterPath pin;
        pin.moveTo(b.left() + b.width() * 0.36, b.top() + b.height() * 0.1);
        pin.lineTo(b.right() - b.width() * 0.36, b.top() + b.height() * 0.1);
        pin.lineTo(b.right() - b.width() * 0.4, b.top() + b.height() * 0.42);
        pin.lineTo(b.right() - b.width() * 0.2, b.top() + b.height() * 0.6);
        pin.lineTo(b.left() + b.width() * 0.2, b.top() + b.height() * 0.6);
        pin.lineTo(b.left() + b.width() * 0.4, b.top() + b.height() * 0.42);
        pin.closeSubpath();
        painter.drawPath(pin);
        // The needle starts at the lower edge of the pin's head, at 60 % of the height, so the two
        // strokes join.
        painter.drawLine(QPointF(b.center().x(), b.top() + b.height() * 0.6),
                         QPointF(b.center().x(), b.bottom() - b.height() * 0.04));
        break;
    }
    }
}

QPixmap symbolPixmap(GroupInfoIcon kind, const QColor& color, int side, qreal ratio)
{
    // The size in real pixels is the logical side times the ratio: 20 at ratio 2.0 gives 40. With
    // the ratio set before the painter opens, drawing still uses 20 units.
    QPixmap pixmap(qRound(side * ratio), qRound(side * ratio));
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents, so it has to be cleared before the strokes go on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The 1.5 margin leaves room for the pen, which reaches 0.8 beyond a path. For a side of 20
    // the box is 17 by 17.
    paintSymbol(painter, kind, QRectF(1.5, 1.5, side - 3, side - 3));
    return pixmap;
}

}  // namespace

QIcon groupInfoIcon(GroupInfoIcon kind, const QColor& color)
{
    QIcon icon;
    // Both images have a logical size of 20, so QIcon can choose the sharper one on a dense screen
    // without changing the layout.
    icon.addPixmap(symbolPixmap(kind, color, 20, 1.0));
    icon.addPixmap(symbolPixmap(kind, color, 20, 2.0));
    return icon;
}

}  // namespace quillo
