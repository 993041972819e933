/*
 * Draws teen mode's symbols as vector paths, so one set of coordinates serves any size. Grid maps
 * the design coordinates into the target box, and drawTeenModeGlyph() strokes outlines and fills
 * solid parts through it. The icon and the badge widget are two users of that function: one paints
 * into a pixmap once, the other on each paint event.
 */
#include "lib/settings/teen_mode/views/teen_mode_icons.h"

#include "lib/app/app_localizations.h"

#include <QPainterPath>
#include <QPixmap>

namespace quillo {
namespace {

// Points of a 24 x 24 design grid placed into the box.
struct Grid {
    QRectF box;
    // In a 96 x 96 box at the origin, the point (12, 2.5) lands on (48, 10).
    QPointF at(double x, double y) const
    {
        return {box.left() + x * box.width() / 24.0, box.top() + y * box.height() / 24.0};
    }
    // Lengths scale by the width alone, so circles stay round in a box that is not square,
    // although at() stretches their positions.
    double size(double v) const { return v * box.width() / 24.0; }
};

// A crescent made by cutting a smaller disc, shifted right and up, out of a full one. For centre
// (11, 12.5) and radius 8 the cut has its centre at (15.4, 8.9) and radius 6.8, so the opening
// faces the upper right. The result is meant to be filled.
QPainterPath moonPath(const Grid& g, double cx, double cy, double r)
{
    QPainterPath disc;
    disc.addEllipse(g.at(cx, cy), g.size(r), g.size(r));
    QPainterPath bite;
    bite.addEllipse(g.at(cx + r * 0.55, cy - r * 0.45), g.size(r * 0.85), g.size(r * 0.85));
    return disc.subtracted(bite);
}

}  // namespace

void drawTeenModeGlyph(QPainter& painter, TeenModeGlyph glyph, const QRectF& box, const QColor& color)
{
    const Grid g{box};
    // Pairs with restore() at the end, so the pen, brush and render hint set here do not leak into
    // the caller's painter. A case must leave by break, not return.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the box but stops shrinking at 1.2: a 28-wide box gives 2.1, while one
    // of 14 would give 1.05 and gets 1.2. The limit takes effect below a width of 16.
    QPen pen(color, std::max(1.2, g.size(1.8)), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case TeenModeGlyph::ShieldMoon: {
        QPainterPath shield;
        shield.moveTo(g.at(12, 2.5));
        shield.lineTo(g.at(20, 5.5));
        shield.cubicTo(g.at(20, 13), g.at(17, 18.5), g.at(12, 21.5));
        shield.cubicTo(g.at(7, 18.5), g.at(4, 13), g.at(4, 5.5));
        shield.closeSubpath();
        painter.drawPath(shield);
        // Outlines use the pen without a brush; solid parts swap the two, so the stroke width does
        // not fatten them.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(moonPath(g, 11.5, 11.5, 4.2));
        break;
    }
    case TeenModeGlyph::Hourglass: {
        painter.drawLine(g.at(6, 3), g.at(18, 3));
        painter.drawLine(g.at(6, 21), g.at(18, 21));
        QPainterPath glass;
        glass.moveTo(g.at(7.5, 3));
        glass.cubicTo(g.at(7.5, 8), g.at(11, 10), g.at(11, 12));
        glass.cubicTo(g.at(11, 14), g.at(7.5, 16), g.at(7.5, 21));
        // A second moveTo starts a separate subpath. The right side mirrors the left about x = 12,
        // as 7.5 and 16.5 show, and no line joins the two.
        glass.moveTo(g.at(16.5, 3));
        glass.cubicTo(g.at(16.5, 8), g.at(13, 10), g.at(13, 12));
        glass.cubicTo(g.at(13, 14), g.at(16.5, 16), g.at(16.5, 21));
        painter.drawPath(glass);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath sand;
        sand.moveTo(g.at(12, 16));
        sand.lineTo(g.at(15.5, 20));
        sand.lineTo(g.at(8.5, 20));
        sand.closeSubpath();
        painter.drawPath(sand);
        break;
    }
    case TeenModeGlyph::Moon:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(moonPath(g, 11, 12.5, 8));
        // The dot lies wholly within the part cut from the moon and does not touch the crescent.
        painter.drawEllipse(g.at(18.5, 5), g.size(1.1), g.size(1.1));
        break;
    case TeenModeGlyph::Clock:
        painter.drawEllipse(g.at(12, 12), g.size(8.5), g.size(8.5));
        painter.drawLine(g.at(12, 7), g.at(12, 12));
        painter.drawLine(g.at(12, 12), g.at(15.5, 14));
        break;
    case TeenModeGlyph::PersonPlus:
        painter.drawEllipse(g.at(9.5, 8), g.size(3.5), g.size(3.5));
        // Qt counts arc angles in sixteenths of a degree, counterclockwise from three o'clock. The
        // arc runs from 30 to 150 degrees, the top of the circle, so the drawn part stays on the
        // grid although the rectangle reaches down to 27.
        painter.drawArc(QRectF(g.at(3, 14), g.at(16, 27)), 30 * 16, 120 * 16);
        painter.drawLine(g.at(19, 8), g.at(19, 14));
        painter.drawLine(g.at(16, 11), g.at(22, 11));
        break;
    case TeenModeGlyph::Call: {
        QPainterPath handset;
        handset.moveTo(g.at(6.5, 3.5));
        handset.lineTo(g.at(9.5, 3.5));
        handset.lineTo(g.at(11, 8));
        handset.lineTo(g.at(8.8, 9.8));
        handset.cubicTo(g.at(10, 12.5), g.at(11.5, 14), g.at(14.2, 15.2));
        handset.lineTo(g.at(16, 13));
        handset.lineTo(g.at(20.5, 14.5));
        handset.lineTo(g.at(20.5, 17.5));
        handset.cubicTo(g.at(20.5, 19.5), g.at(19, 20.5), g.at(17.5, 20.5));
        handset.cubicTo(g.at(10, 20), g.at(4, 14), g.at(3.5, 6.5));
        // The last curve ends on the starting point, which closes the outline without
        // closeSubpath().
        handset.cubicTo(g.at(3.5, 5), g.at(4.5, 3.5), g.at(6.5, 3.5));
        painter.drawPath(handset);
        break;
    }
    case TeenModeGlyph::Backspace: {
        QPainterPath key;
        key.moveTo(g.at(8, 5));
        key.lineTo(g.at(21, 5));
        key.lineTo(g.at(21, 19));
        key.lineTo(g.at(8, 19));
        key.lineTo(g.at(2.5, 12));
        key.closeSubpath();
        painter.drawPath(key);
        painter.drawLine(g.at(11.5, 9), g.at(17.5, 15));
        painter.drawLine(g.at(17.5, 9), g.at(11.5, 15));
        break;
    }
    }
    painter.restore();
}

QIcon teenModeShieldIcon(const QColor& color)
{
    QPixmap pixmap(96, 96);
    // A new pixmap has undefined content, so it has to be cleared before the strokes go on.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    drawTeenModeGlyph(painter, TeenModeGlyph::ShieldMoon, QRectF(0, 0, 96, 96), color);
    // Painting must end before the pixmap is handed on, since the painter is still active on it
    // until then.
    painter.end();
    return QIcon(pixmap);
}

TeenModeBadge::TeenModeBadge(TeenModeGlyph glyph, int diameter, QWidget* parent) : QWidget(parent), glyph_(glyph)
{
    setObjectName(QStringLiteral("teenModeBadge"));
    setFixedSize(diameter, diameter);
}

void TeenModeBadge::setGlyph(TeenModeGlyph glyph)
{
    glyph_ = glyph;
    update();
}

// The glyph takes the middle half of the circle: at a diameter of 56 the inset is 14 on each side
// and the box 28 wide. The accent colour is read at each paint, so a changed one shows with the
// next repaint.
void TeenModeBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = brandAccentColor();
    tint.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(rect());
    const double inset = width() * 0.25;
    drawTeenModeGlyph(painter, glyph_, QRectF(rect()).adjusted(inset, inset, -inset, -inset), brandAccentColor());
}

}  // namespace quillo
