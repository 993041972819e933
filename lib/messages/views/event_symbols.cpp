/*
 * Draws small symbols and an envelope as vector shapes, and breaks text into a limited number of
 * lines. The symbols are given in fractions of their box and scale with it, while the envelope
 * mixes fixed pixel sizes with the box. Nothing is kept between calls, and both drawing functions
 * restore the painter they were given.
 */
#include "lib/messages/views/event_symbols.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>

namespace quillo {

namespace {

// Maps fractions to the box: (0, 0) is its top left corner and (1, 1) its bottom right. In an 18
// px box at (10, 10), (0.5, 0.5) gives (19, 19).
QPointF at(const QRectF& box, qreal x, qreal y)
{
    return {box.left() + box.width() * x, box.top() + box.height() * y};
}

QPainterPath handsetPath(const QRectF& box)
{
    // An old receiver seen from the side: two ear pieces joined by a bow.
    QPainterPath path;
    // The path runs down the inner side to the lower ear piece and returns along the outer bow,
    // ending at this starting point.
    path.moveTo(at(box, 0.22, 0.12));
    path.lineTo(at(box, 0.38, 0.12));
    path.lineTo(at(box, 0.44, 0.32));
    path.lineTo(at(box, 0.34, 0.42));
    path.cubicTo(at(box, 0.42, 0.58), at(box, 0.50, 0.66), at(box, 0.60, 0.70));
    path.lineTo(at(box, 0.70, 0.60));
    path.lineTo(at(box, 0.88, 0.66));
    path.lineTo(at(box, 0.88, 0.82));
    path.cubicTo(at(box, 0.86, 0.88), at(box, 0.80, 0.90), at(box, 0.74, 0.90));
    path.cubicTo(at(box, 0.40, 0.86), at(box, 0.14, 0.60), at(box, 0.12, 0.26));
    path.cubicTo(at(box, 0.12, 0.18), at(box, 0.16, 0.12), at(box, 0.22, 0.12));
    path.closeSubpath();
    return path;
}

}  // namespace

void drawEventSymbol(QPainter& painter, const QRectF& box, EventSymbol symbol, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Used by the arrows only; the receivers are filled. An 18 px box gives a 1.8 px line, and
    // below 14 px the minimum of 1.4 keeps it visible.
    QPen pen(color, std::max<qreal>(1.4, box.width() * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (symbol) {
    case EventSymbol::Handset:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(handsetPath(box));
        break;
    case EventSymbol::HangUp: {
        // The receiver turned on its back, lying down.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        QPainterPath path;
        path.moveTo(at(box, 0.08, 0.62));
        // The back is drawn first from left to right, then the two ends and the flatter underside
        // on the way back.
        path.cubicTo(at(box, 0.08, 0.30), at(box, 0.92, 0.30), at(box, 0.92, 0.62));
        path.lineTo(at(box, 0.72, 0.70));
        path.lineTo(at(box, 0.68, 0.52));
        path.cubicTo(at(box, 0.56, 0.47), at(box, 0.44, 0.47), at(box, 0.32, 0.52));
        path.lineTo(at(box, 0.28, 0.70));
        path.closeSubpath();
        painter.drawPath(path);
        break;
    }
    case EventSymbol::DownArrow:
        painter.setPen(pen);
        // The shaft ends just above the tip where the two head strokes meet; the round caps cover
        // the gap.
        painter.drawLine(at(box, 0.5, 0.18), at(box, 0.5, 0.74));
        painter.drawLine(at(box, 0.26, 0.52), at(box, 0.5, 0.76));
        painter.drawLine(at(box, 0.74, 0.52), at(box, 0.5, 0.76));
        break;
    case EventSymbol::SwapArrows:
        // The lower arrow is the upper one turned by half a circle, each with a one-sided head.
        painter.setPen(pen);
        painter.drawLine(at(box, 0.15, 0.34), at(box, 0.85, 0.34));
        painter.drawLine(at(box, 0.85, 0.34), at(box, 0.66, 0.16));
        painter.drawLine(at(box, 0.85, 0.66), at(box, 0.15, 0.66));
        painter.drawLine(at(box, 0.15, 0.66), at(box, 0.34, 0.84));
        break;
    }
    painter.restore();
}

void drawRedPacketEmblem(QPainter& painter, const QRectF& box, bool done)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor body = done ? QColor(0xF6, 0xB3, 0xA5) : QColor(0xE5, 0x3B, 0x2F);
    const QColor flap = done ? QColor(0xF1, 0x9C, 0x8B) : QColor(0xC6, 0x28, 0x1F);
    const QColor seal = done ? QColor(0xF8, 0xE1, 0xA6) : QColor(0xF5, 0xC5, 0x42);
    painter.setBrush(body);
    painter.drawRoundedRect(box, 4, 4);
    QPainterPath top;
    // A box lower than 14 px limits the flap to its own height.
    const qreal flapHeight = std::min<qreal>(14, box.height());
    top.moveTo(box.topLeft() + QPointF(0, 4));
    top.quadTo(box.topLeft(), box.topLeft() + QPointF(4, 0));
    top.lineTo(box.topRight() - QPointF(4, 0));
    top.quadTo(box.topRight(), box.topRight() + QPointF(0, 4));
    top.lineTo(box.right(), box.top() + flapHeight - 4);
    // The curve's middle lies halfway between its ends and its control point: for a 14 px flap the
    // ends are at 10 and the control point at 20, so it dips to 15. The seal is centred at that
    // same flapHeight + 1, so change these numbers together.
    top.quadTo(box.center().x(), box.top() + flapHeight + 6, box.left(), box.top() + flapHeight - 4);
    top.closeSubpath();
    painter.setBrush(flap);
    painter.drawPath(top);
    painter.setBrush(seal);
    const qreal r = box.width() * 0.16;
    painter.drawEllipse(QPointF(box.center().x(), box.top() + flapHeight + 1), r, r);
    painter.restore();
}

// An empty text or a limit below 1 gives an empty list.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    if (text.isEmpty() || maxLines < 1)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The width decides how many characters the line takes, so it must be set before
        // textLength() is read.
        line.setLineWidth(std::max(1, width));
        // With maxLines 2 the first line is added as it is; at the second the list has one entry,
        // so everything from there on is joined into one line. simplified() turns line breaks in
        // that rest into spaces, and a rest that fits gets no ellipsis.
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest, cut to the width.
            const QString rest = text.mid(line.textStart()).simplified();
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, std::max(1, width)));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

}  // namespace quillo
