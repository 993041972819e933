/*
 * Draws the media symbols and file icons as line art that scales with the box it is given. Shapes
 * are written as fractions of the box, which at and part turn into painter coordinates, and
 * linePen derives the stroke from the box's width. The two public functions save the painter, set
 * that pen and an empty brush, draw by a switch and restore the painter; the small shape helpers
 * rely on this setup and set no pen or brush themselves.
 */
#include "lib/media/views/media_symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace quillo {
namespace {

QPen linePen(const QColor& color, const QRectF& box)
{
    // A twelfth of the width, but at least 1.5 px so small symbols stay visible: a 24 px box gets
    // 2 px, a 12 px box 1.5 instead of 1.
    QPen pen(color, std::max(1.5, box.width() / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

QPointF at(const QRectF& box, double x, double y)
{
    // Here (0, 0) is the top left corner and (1, 1) the bottom right. In a 24 px box at (10, 20),
    // the fractions 0.5 and 0.25 give the point (22, 26).
    return {box.left() + box.width() * x, box.top() + box.height() * y};
}

QRectF part(const QRectF& box, double x, double y, double w, double h)
{
    // Fractions are not limited to 0..1, so a part may reach outside the box; the FlashAuto case
    // uses this to shift a shape to the left.
    return {box.left() + box.width() * x, box.top() + box.height() * y, box.width() * w, box.height() * h};
}

void bolt(QPainter& painter, const QRectF& box)
{
    QPainterPath path;
    path.moveTo(at(box, 0.58, 0.08));
    path.lineTo(at(box, 0.28, 0.55));
    path.lineTo(at(box, 0.5, 0.55));
    path.lineTo(at(box, 0.42, 0.92));
    path.lineTo(at(box, 0.72, 0.42));
    path.lineTo(at(box, 0.5, 0.42));
    path.closeSubpath();
    painter.drawPath(path);
}

void documentOutline(QPainter& painter, const QRectF& box)
{
    QPainterPath path;
    // Runs clockwise from the top left and cuts the top right corner; the two lines after the path
    // add the folded flap in that cut.
    path.moveTo(at(box, 0.22, 0.08));
    path.lineTo(at(box, 0.6, 0.08));
    path.lineTo(at(box, 0.8, 0.28));
    path.lineTo(at(box, 0.8, 0.92));
    path.lineTo(at(box, 0.22, 0.92));
    path.closeSubpath();
    painter.drawPath(path);
    painter.drawLine(at(box, 0.6, 0.08), at(box, 0.6, 0.28));
    painter.drawLine(at(box, 0.6, 0.28), at(box, 0.8, 0.28));
}

void cameraBody(QPainter& painter, const QRectF& box)
{
    // Both corner radii come from the width, so the corners stay round in a box that is not
    // square.
    painter.drawRoundedRect(part(box, 0.1, 0.28, 0.8, 0.58), box.width() * 0.08, box.width() * 0.08);
    painter.drawLine(at(box, 0.36, 0.28), at(box, 0.42, 0.16));
    painter.drawLine(at(box, 0.42, 0.16), at(box, 0.58, 0.16));
    painter.drawLine(at(box, 0.58, 0.16), at(box, 0.64, 0.28));
}

}  // namespace

void drawMediaSymbol(QPainter& painter, const QRectF& box, MediaSymbol symbol, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(color, box));
    // Without this a brush set by the caller would fill the rectangles and the paths, open ones
    // included.
    painter.setBrush(Qt::NoBrush);
    // There is no default case: a new MediaSymbol needs its own case here, or nothing is drawn for
    // it.
    switch (symbol) {
    case MediaSymbol::Picture: {
        painter.drawRoundedRect(part(box, 0.1, 0.16, 0.8, 0.68), box.width() * 0.08, box.width() * 0.08);
        painter.drawEllipse(at(box, 0.34, 0.38), box.width() * 0.07, box.width() * 0.07);
        QPainterPath hills;
        hills.moveTo(at(box, 0.14, 0.78));
        hills.lineTo(at(box, 0.4, 0.54));
        hills.lineTo(at(box, 0.56, 0.68));
        hills.lineTo(at(box, 0.68, 0.58));
        hills.lineTo(at(box, 0.86, 0.76));
        painter.drawPath(hills);
        break;
    }
    case MediaSymbol::Camera:
        cameraBody(painter, box);
        painter.drawEllipse(at(box, 0.5, 0.57), box.width() * 0.15, box.width() * 0.15);
        break;
    case MediaSymbol::Document:
        documentOutline(painter, box);
        painter.drawLine(at(box, 0.34, 0.52), at(box, 0.68, 0.52));
        painter.drawLine(at(box, 0.34, 0.68), at(box, 0.68, 0.68));
        break;
    case MediaSymbol::Gift:
        painter.drawRect(part(box, 0.14, 0.38, 0.72, 0.18));
        painter.drawRect(part(box, 0.2, 0.56, 0.6, 0.34));
        painter.drawLine(at(box, 0.5, 0.38), at(box, 0.5, 0.9));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock, so 0
        // to 180 × 16 is an upper half. The two loops of the bow meet at 0.5, the x of the ribbon.
        painter.drawArc(part(box, 0.28, 0.16, 0.22, 0.22), 0, 180 * 16);
        painter.drawArc(part(box, 0.5, 0.16, 0.22, 0.22), 0, 180 * 16);
        break;
    case MediaSymbol::OppositeArrows:
        // Each arrow has only one stroke of its head, on its outer side: the upper one points
        // right, the lower one left.
        painter.drawLine(at(box, 0.15, 0.36), at(box, 0.85, 0.36));
        painter.drawLine(at(box, 0.85, 0.36), at(box, 0.68, 0.2));
        painter.drawLine(at(box, 0.85, 0.64), at(box, 0.15, 0.64));
        painter.drawLine(at(box, 0.15, 0.64), at(box, 0.32, 0.8));
        break;
    case MediaSymbol::Close:
        painter.drawLine(at(box, 0.25, 0.25), at(box, 0.75, 0.75));
        painter.drawLine(at(box, 0.75, 0.25), at(box, 0.25, 0.75));
        break;
    case MediaSymbol::FlashOn: bolt(painter, box); break;
    case MediaSymbol::FlashOff:
        bolt(painter, box);
        painter.drawLine(at(box, 0.15, 0.15), at(box, 0.85, 0.85));
        break;
    case MediaSymbol::FlashAuto: {
        // Moved left by 0.12 of the width, the bolt spans 0.16 to 0.6 instead of 0.28 to 0.72 and
        // leaves the lower right to the letter.
        bolt(painter, part(box, -0.12, 0, 1, 1));
        QFont font = painter.font();
        // The cast drops the fraction, so a 24 px box gives 9.12 and thus 9 px; a 12 px box would
        // give 4 and is raised to 6.
        font.setPixelSize(std::max(6, static_cast<int>(box.height() * 0.38)));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(part(box, 0.56, 0.5, 0.44, 0.5), Qt::AlignCenter, QStringLiteral("A"));
        break;
    }
    case MediaSymbol::Flashlight:
        painter.drawRect(part(box, 0.38, 0.42, 0.24, 0.5));
        painter.drawLine(at(box, 0.26, 0.1), at(box, 0.74, 0.1));
        painter.drawLine(at(box, 0.26, 0.1), at(box, 0.38, 0.42));
        painter.drawLine(at(box, 0.74, 0.1), at(box, 0.62, 0.42));
        break;
    case MediaSymbol::CameraSwitch:
        cameraBody(painter, box);
        // The arcs run from 30° to 180° and from 210° to 360°, which leaves two gaps of 30° on
        // opposite sides of the ring.
        painter.drawArc(part(box, 0.34, 0.42, 0.32, 0.3), 30 * 16, 150 * 16);
        painter.drawArc(part(box, 0.34, 0.42, 0.32, 0.3), 210 * 16, 150 * 16);
        break;
    case MediaSymbol::NoPhotography:
        cameraBody(painter, box);
        painter.drawLine(at(box, 0.1, 0.1), at(box, 0.9, 0.9));
        break;
    case MediaSymbol::VideoCameraOff:
        painter.drawRoundedRect(part(box, 0.08, 0.3, 0.56, 0.44), box.width() * 0.06, box.width() * 0.06);
        painter.drawLine(at(box, 0.64, 0.44), at(box, 0.9, 0.3));
        painter.drawLine(at(box, 0.9, 0.3), at(box, 0.9, 0.7));
        painter.drawLine(at(box, 0.9, 0.7), at(box, 0.64, 0.56));
        painter.drawLine(at(box, 0.1, 0.1), at(box, 0.9, 0.9));
        break;
    case MediaSymbol::ErrorOutline:
        painter.drawEllipse(part(box, 0.1, 0.1, 0.8, 0.8));
        painter.drawLine(at(box, 0.5, 0.28), at(box, 0.5, 0.56));
        // The pen's round cap turns the single point into a dot as wide as the stroke.
        painter.drawPoint(at(box, 0.5, 0.7));
        break;
    }
    painter.restore();
}

void drawFileIcon(QPainter& painter, const QRectF& box, FileIcon icon, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(linePen(color, box));
    painter.setBrush(Qt::NoBrush);
    // The sheet comes first for every kind and the switch only adds a mark on it, so GenericFile
    // stays a bare sheet.
    documentOutline(painter, box);
    const QRectF inner = part(box, 0.3, 0.4, 0.42, 0.44);
    switch (icon) {
    case FileIcon::Pdf: {
        QFont font = painter.font();
        // A 48 px box gives 11 px letters; the minimum of 5 keeps the size valid for tiny boxes,
        // where the product could fall to 0.
        font.setPixelSize(std::max(5, static_cast<int>(box.height() * 0.24)));
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(part(box, 0.18, 0.44, 0.66, 0.36), Qt::AlignCenter, QStringLiteral("PDF"));
        break;
    }
    case FileIcon::TextDocument:
        painter.drawLine(at(box, 0.34, 0.5), at(box, 0.68, 0.5));
        painter.drawLine(at(box, 0.34, 0.64), at(box, 0.68, 0.64));
        painter.drawLine(at(box, 0.34, 0.78), at(box, 0.56, 0.78));
        break;
    case FileIcon::Table:
        painter.drawRect(inner);
        painter.drawLine(QPointF(inner.center().x(), inner.top()), QPointF(inner.center().x(), inner.bottom()));
        painter.drawLine(QPointF(inner.left(), inner.center().y()), QPointF(inner.right(), inner.center().y()));
        break;
    case FileIcon::SlideShow:
        painter.drawRect(part(box, 0.3, 0.44, 0.42, 0.26));
        painter.drawLine(at(box, 0.51, 0.7), at(box, 0.51, 0.84));
        break;
    case FileIcon::ZippedFolder:
        // Draws four teeth, at 0.38, 0.5, 0.62 and 0.74; the next step, 0.86, is past the limit.
        for (double y = 0.38; y < 0.8; y += 0.12)
            painter.drawLine(at(box, 0.46, y), at(box, 0.56, y));
        break;
    case FileIcon::AudioFile:
        painter.drawEllipse(part(box, 0.32, 0.66, 0.16, 0.14));
        // The stem starts at 0.48, the right edge of the note's head, which spans 0.32 to 0.48.
        painter.drawLine(at(box, 0.48, 0.72), at(box, 0.48, 0.44));
        painter.drawLine(at(box, 0.48, 0.44), at(box, 0.66, 0.5));
        break;
    case FileIcon::VideoCamera:
        painter.drawRect(part(box, 0.3, 0.52, 0.28, 0.22));
        painter.drawLine(at(box, 0.58, 0.6), at(box, 0.72, 0.52));
        painter.drawLine(at(box, 0.72, 0.52), at(box, 0.72, 0.74));
        painter.drawLine(at(box, 0.72, 0.74), at(box, 0.58, 0.66));
        break;
    case FileIcon::GenericFile: break;
    }
    painter.restore();
}

}  // namespace quillo
