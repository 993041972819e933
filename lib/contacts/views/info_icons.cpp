/*
 * Draws the line symbols as vector paths and packs them into icons. infoIcon asks render for two
 * pixmaps of the same kind, and render opens a painter that drawSymbol fills, either through the
 * shared component symbols or by stroking a path built here. Nothing is cached, so a call repeats
 * the drawing, and a different colour needs a new icon.
 */
#include "lib/contacts/views/info_icons.h"

#include "lib/app/widgets/components/component_symbols.h"
#include "lib/app/widgets/mute_duration_sheet.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace quillo {
namespace {

constexpr int kIconSize = 20;
constexpr qreal kGrid = 24.0;
// Measured in grid units, so the line grows with the symbol: 1.8 * 20 / 24 = 1.5 px at side 20,
// and 3 px at side 40.
constexpr qreal kStroke = 1.8;

QPainterPath handset()
{
    QPainterPath path;
    path.moveTo(5, 4.5);
    path.lineTo(8.2, 4.5);
    path.lineTo(9.8, 8.5);
    path.lineTo(7.8, 9.8);
    path.quadTo(9.5, 14.5, 14.2, 16.2);
    path.lineTo(15.5, 14.2);
    path.lineTo(19.5, 15.8);
    path.lineTo(19.5, 19);
    path.quadTo(19.5, 20.8, 17.7, 20.8);
    path.quadTo(4, 20, 3.2, 6.3);
    path.quadTo(3.2, 4.5, 5, 4.5);
    path.closeSubpath();
    return path;
}

// Draws on the 24-unit grid, scaled into `side` pixels.
void drawSymbol(QPainter& painter, InfoIconKind kind, qreal side, const QColor& color)
{
    // These four kinds take their box in pixels, so they are drawn before the painter is scaled to
    // the grid. Scaling first would enlarge them twice.
    const QRectF box(0, 0, side, side);
    switch (kind) {
    case InfoIconKind::search: drawSearchSymbol(painter, box, color); return;
    case InfoIconKind::groups: drawGroupSymbol(painter, box, color); return;
    case InfoIconKind::notifications: drawSheetSymbol(painter, box, SheetSymbol::Bell, color); return;
    case InfoIconKind::pin: drawSheetSymbol(painter, box, SheetSymbol::PinOutline, color); return;
    default: break;
    }
    painter.scale(side / kGrid, side / kGrid);
    painter.setPen(roundStrokePen(color, kStroke));
    painter.setBrush(Qt::NoBrush);
    // Sub-paths may stay open because the brush is off and just the stroke shows. A moveTo starts
    // a separate line without joining it to the one before.
    QPainterPath path;
    switch (kind) {
    case InfoIconKind::voiceCall: path = handset(); break;
    case InfoIconKind::videoCall:
        path.addRoundedRect(QRectF(3, 6.5, 12, 11), 2, 2);
        path.moveTo(15, 10.5);
        path.lineTo(21, 7);
        path.lineTo(21, 17);
        path.lineTo(15, 13.5);
        path.closeSubpath();
        break;
    case InfoIconKind::editRemark:
        path.moveTo(4, 20);
        path.lineTo(4.8, 16);
        path.lineTo(15.5, 5.3);
        path.lineTo(18.7, 8.5);
        path.lineTo(8, 19.2);
        path.closeSubpath();
        path.moveTo(13.5, 7.3);
        path.lineTo(16.7, 10.5);
        path.moveTo(12, 20);
        path.lineTo(20, 20);
        break;
    case InfoIconKind::media:
        path.addRoundedRect(QRectF(3.5, 4.5, 17, 15), 2.5, 2.5);
        path.addEllipse(QPointF(9, 9.5), 1.6, 1.6);
        path.moveTo(3.5, 17);
        path.lineTo(9, 12.5);
        path.lineTo(12.5, 15.5);
        path.lineTo(15.5, 12.5);
        path.lineTo(20.5, 17);
        break;
    case InfoIconKind::clearHistory:
        path.moveTo(3, 8);
        path.lineTo(8.5, 8);
        path.moveTo(3, 12);
        path.lineTo(8, 12);
        path.moveTo(3, 16);
        path.lineTo(7.5, 16);
        path.moveTo(10.5, 6.5);
        path.lineTo(21, 6.5);
        path.moveTo(13.5, 6.5);
        path.lineTo(13.5, 4.5);
        path.lineTo(18, 4.5);
        path.lineTo(18, 6.5);
        path.moveTo(11.8, 6.5);
        path.lineTo(12.5, 19.5);
        path.lineTo(19, 19.5);
        path.lineTo(19.7, 6.5);
        break;
    case InfoIconKind::report:
        path.moveTo(5.5, 3.5);
        path.lineTo(5.5, 21);
        path.moveTo(5.5, 4.5);
        path.lineTo(18.5, 4.5);
        path.lineTo(15.5, 9);
        path.lineTo(18.5, 13.5);
        path.lineTo(5.5, 13.5);
        break;
    case InfoIconKind::removeFriend:
        path.addEllipse(QPointF(9.5, 8), 3.5, 3.5);
        path.moveTo(3, 19.5);
        path.cubicTo(3, 15.5, 6, 13.5, 9.5, 13.5);
        path.cubicTo(13, 13.5, 16, 15.5, 16, 19.5);
        path.moveTo(16.5, 10);
        path.lineTo(21.5, 10);
        break;
    case InfoIconKind::wallpaper:
        path.addRoundedRect(QRectF(3.5, 3.5, 17, 17), 3, 3);
        path.addEllipse(QPointF(15, 8.5), 1.7, 1.7);
        path.moveTo(3.5, 15);
        path.cubicTo(8, 11, 12, 18, 20.5, 12.5);
        break;
    // Handled by the first switch, which has returned by now. Listing them in place of a default
    // lets the compiler warn when a new kind has no case; such a kind would draw an empty path.
    case InfoIconKind::search:
    case InfoIconKind::groups:
    case InfoIconKind::notifications:
    case InfoIconKind::pin: break;
    }
    painter.drawPath(path);
}

QPixmap render(InfoIconKind kind, const QColor& color, qreal ratio)
{
    const int side = qRound(kIconSize * ratio);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    {
        // The block ends the painter before the pixmap is changed and returned.
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, kind, side, color);
    }
    // Set after drawing, because drawSymbol works in raw pixels. With a ratio of 2 set earlier,
    // the painter would double a drawing already sized for 40 px.
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

}  // namespace

QIcon infoIcon(InfoIconKind kind, const QColor& color)
{
    QIcon icon;
    // Both pixmaps measure 20 logical pixels, with 20 and 40 real ones, so QIcon can choose by the
    // screen's density.
    icon.addPixmap(render(kind, color, 1.0));
    icon.addPixmap(render(kind, color, 2.0));
    return icon;
}

}  // namespace quillo
