/*
 * Draws the line symbols of sheet entries and builds the sheet that asks how long to mute. The
 * sheet is a plain column of a handle, a title and one button per duration; a click closes it with
 * the duration packed as an int in a QVariant, and the waiting coroutine unpacks that into the
 * enum. The handle and the buttons look their colours up at every paint instead of storing them,
 * while labels are fixed when the sheet is built.
 */
#include "lib/app/widgets/mute_duration_sheet.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/bottom_sheet.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillo {
namespace {

// Every coordinate is a fraction of the box, so the shape scales with it. The pen and the empty
// brush come from drawSheetSymbol; with a brush set, drawPath would fill the bell as well.
void drawBell(QPainter& painter, const QRectF& b)
{
    QPainterPath bell;
    bell.moveTo(b.left() + b.width() * 0.2, b.top() + b.height() * 0.72);
    bell.lineTo(b.left() + b.width() * 0.28, b.top() + b.height() * 0.62);
    bell.lineTo(b.left() + b.width() * 0.28, b.top() + b.height() * 0.42);
    // Both control points sit at 0.12 of the height, but a cubic curve does not reach them: the
    // dome peaks at 0.25 * 0.42 + 0.75 * 0.12, about 0.2 of the height.
    bell.cubicTo(b.left() + b.width() * 0.28, b.top() + b.height() * 0.12, b.left() + b.width() * 0.72,
                 b.top() + b.height() * 0.12, b.left() + b.width() * 0.72, b.top() + b.height() * 0.42);
    bell.lineTo(b.left() + b.width() * 0.72, b.top() + b.height() * 0.62);
    bell.lineTo(b.left() + b.width() * 0.8, b.top() + b.height() * 0.72);
    bell.closeSubpath();
    painter.drawPath(bell);
    painter.drawLine(QPointF(b.center().x() - b.width() * 0.08, b.top() + b.height() * 0.84),
                     QPointF(b.center().x() + b.width() * 0.08, b.top() + b.height() * 0.84));
}

// The outline is drawn in both variants, so the filled and the hollow pin have the same outer
// size. fillPath takes the colour directly and leaves the painter's brush empty for the strokes
// that follow.
void drawPin(QPainter& painter, const QRectF& b, bool filled, const QColor& color)
{
    QPainterPath head;
    head.addRoundedRect(
        QRectF(b.left() + b.width() * 0.3, b.top() + b.height() * 0.12, b.width() * 0.4, b.height() * 0.42), 2, 2);
    if (filled)
        painter.fillPath(head, color);
    painter.drawPath(head);
    painter.drawLine(QPointF(b.left() + b.width() * 0.2, b.top() + b.height() * 0.56),
                     QPointF(b.right() - b.width() * 0.2, b.top() + b.height() * 0.56));
    painter.drawLine(QPointF(b.center().x(), b.top() + b.height() * 0.56),
                     QPointF(b.center().x(), b.bottom() - b.height() * 0.08));
}

void drawCamera(QPainter& painter, const QRectF& b)
{
    QPainterPath body;
    body.moveTo(b.left() + b.width() * 0.12, b.top() + b.height() * 0.34);
    body.lineTo(b.left() + b.width() * 0.32, b.top() + b.height() * 0.34);
    body.lineTo(b.left() + b.width() * 0.4, b.top() + b.height() * 0.22);
    body.lineTo(b.left() + b.width() * 0.6, b.top() + b.height() * 0.22);
    body.lineTo(b.left() + b.width() * 0.68, b.top() + b.height() * 0.34);
    body.lineTo(b.right() - b.width() * 0.12, b.top() + b.height() * 0.34);
    body.lineTo(b.right() - b.width() * 0.12, b.bottom() - b.height() * 0.2);
    body.lineTo(b.left() + b.width() * 0.12, b.bottom() - b.height() * 0.2);
    body.closeSubpath();
    painter.drawPath(body);
    // Both radii derive from the width, which keeps the lens round even in a box that is not
    // square.
    painter.drawEllipse(QPointF(b.center().x(), b.top() + b.height() * 0.56), b.width() * 0.14, b.width() * 0.14);
}

void drawPhotoLibrary(QPainter& painter, const QRectF& b)
{
    const QRectF frame = b.adjusted(b.width() * 0.14, b.height() * 0.18, -b.width() * 0.14, -b.height() * 0.18);
    painter.drawRoundedRect(frame, 2, 2);
    // The path stays open: it starts on the frame's left edge and ends on its right one, so no
    // base line is drawn under the hills.
    QPainterPath hills;
    hills.moveTo(frame.left(), frame.bottom() - frame.height() * 0.2);
    hills.lineTo(frame.left() + frame.width() * 0.36, frame.top() + frame.height() * 0.5);
    hills.lineTo(frame.left() + frame.width() * 0.6, frame.bottom() - frame.height() * 0.28);
    hills.lineTo(frame.left() + frame.width() * 0.74, frame.top() + frame.height() * 0.6);
    hills.lineTo(frame.right(), frame.bottom() - frame.height() * 0.16);
    painter.drawPath(hills);
    painter.drawEllipse(QPointF(frame.right() - frame.width() * 0.26, frame.top() + frame.height() * 0.28),
                        frame.width() * 0.08, frame.width() * 0.08);
}

}  // namespace

// Pen, brush and render hint are changed between save and restore, so the caller's painter comes
// back as it was. Each case must therefore leave by break; a return inside the switch would skip
// the restore.
void drawSheetSymbol(QPainter& painter, const QRectF& box, SheetSymbol symbol, const QColor& color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The stroke grows with the box but not below 1.5: a 22 pixel box gets about 1.83, and boxes
    // of 18 pixels or less get the minimum.
    QPen pen(color, std::max(1.5, box.width() / 12.0));
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF& b = box;
    switch (symbol) {
    case SheetSymbol::Pin: drawPin(painter, b, true, color); break;
    case SheetSymbol::PinOutline: drawPin(painter, b, false, color); break;
    case SheetSymbol::Bell: drawBell(painter, b); break;
    case SheetSymbol::BellOff:
        drawBell(painter, b);
        painter.drawLine(QPointF(b.left() + b.width() * 0.12, b.top() + b.height() * 0.12),
                         QPointF(b.right() - b.width() * 0.12, b.bottom() - b.height() * 0.12));
        break;
    case SheetSymbol::DoubleCheck:
        // The same tick is drawn twice, the second moved right by 0.22 of the width: the first
        // spans 0.08 to 0.62, the second 0.30 to 0.84.
        for (qreal shift : {0.0, 0.22}) {
            QPainterPath check;
            check.moveTo(b.left() + b.width() * (0.08 + shift), b.top() + b.height() * 0.52);
            check.lineTo(b.left() + b.width() * (0.26 + shift), b.top() + b.height() * 0.7);
            check.lineTo(b.left() + b.width() * (0.62 + shift), b.top() + b.height() * 0.3);
            painter.drawPath(check);
        }
        break;
    case SheetSymbol::Block: {
        const QRectF ring = b.adjusted(b.width() * 0.14, b.height() * 0.14, -b.width() * 0.14, -b.height() * 0.14);
        painter.drawEllipse(ring);
        // A circle crosses the diagonal of its bounding square at about 0.146 from the corner, so
        // an inset of 0.15 ends the slash on the ring instead of poking through it.
        painter.drawLine(QPointF(ring.left() + ring.width() * 0.15, ring.top() + ring.height() * 0.15),
                         QPointF(ring.right() - ring.width() * 0.15, ring.bottom() - ring.height() * 0.15));
        break;
    }
    case SheetSymbol::OpenPadlock: {
        const QRectF body(b.left() + b.width() * 0.22, b.top() + b.height() * 0.46, b.width() * 0.56, b.height() * 0.4);
        painter.drawRoundedRect(body, 2, 2);
        QPainterPath shackle;
        // The left leg starts on the body's top edge at 0.46 of the height, while the right one
        // stops at 0.28. That gap is what makes the padlock read as open.
        shackle.moveTo(body.left() + body.width() * 0.2, body.top());
        shackle.lineTo(body.left() + body.width() * 0.2, b.top() + b.height() * 0.3);
        shackle.cubicTo(body.left() + body.width() * 0.2, b.top() + b.height() * 0.08,
                        body.right() - body.width() * 0.2, b.top() + b.height() * 0.08,
                        body.right() - body.width() * 0.2, b.top() + b.height() * 0.28);
        painter.drawPath(shackle);
        break;
    }
    case SheetSymbol::Exit: {
        painter.drawRect(
            QRectF(b.left() + b.width() * 0.14, b.top() + b.height() * 0.16, b.width() * 0.4, b.height() * 0.68));
        const qreal y = b.center().y();
        // The shaft starts at 0.42 of the width, inside the door frame that ends at 0.54, so the
        // arrow visibly crosses the frame's right side.
        painter.drawLine(QPointF(b.left() + b.width() * 0.42, y), QPointF(b.right() - b.width() * 0.1, y));
        painter.drawLine(QPointF(b.right() - b.width() * 0.24, y - b.height() * 0.14),
                         QPointF(b.right() - b.width() * 0.1, y));
        painter.drawLine(QPointF(b.right() - b.width() * 0.24, y + b.height() * 0.14),
                         QPointF(b.right() - b.width() * 0.1, y));
        break;
    }
    case SheetSymbol::Bin: {
        painter.drawLine(QPointF(b.left() + b.width() * 0.16, b.top() + b.height() * 0.26),
                         QPointF(b.right() - b.width() * 0.16, b.top() + b.height() * 0.26));
        painter.drawRect(
            QRectF(b.left() + b.width() * 0.38, b.top() + b.height() * 0.12, b.width() * 0.24, b.height() * 0.14));
        // The can has no top edge of its own; its open ends meet the lid line, which lies at the
        // same 0.26 of the height.
        QPainterPath can;
        can.moveTo(b.left() + b.width() * 0.24, b.top() + b.height() * 0.26);
        can.lineTo(b.left() + b.width() * 0.3, b.bottom() - b.height() * 0.12);
        can.lineTo(b.right() - b.width() * 0.3, b.bottom() - b.height() * 0.12);
        can.lineTo(b.right() - b.width() * 0.24, b.top() + b.height() * 0.26);
        painter.drawPath(can);
        break;
    }
    case SheetSymbol::People: {
        const qreal r = b.width() * 0.14;
        painter.drawEllipse(QPointF(b.left() + b.width() * 0.38, b.top() + b.height() * 0.32), r, r);
        painter.drawEllipse(QPointF(b.left() + b.width() * 0.68, b.top() + b.height() * 0.36), r * 0.8, r * 0.8);
        // Qt measures arc angles in sixteenths of a degree, counter-clockwise from three o'clock,
        // so 0 to 180 * 16 is the upper half of the ellipse. The rectangle reaches 1.02 of the
        // height, yet the visible shoulders end at its middle, 0.77.
        painter.drawArc(
            QRectF(b.left() + b.width() * 0.12, b.top() + b.height() * 0.52, b.width() * 0.52, b.height() * 0.5), 0,
            180 * 16);
        painter.drawArc(
            QRectF(b.left() + b.width() * 0.5, b.top() + b.height() * 0.56, b.width() * 0.4, b.height() * 0.4), 0,
            180 * 16);
        break;
    }
    case SheetSymbol::Camera: drawCamera(painter, b); break;
    case SheetSymbol::PhotoLibrary: drawPhotoLibrary(painter, b); break;
    }
    painter.restore();
}

// Only the height is fixed; the layout may stretch the bar to the sheet's width, and painting
// centres the handle in it.
SheetHandleBar::SheetHandleBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sheetHandle"));
    setFixedHeight(16);
}

void SheetHandleBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(currentShellColors().line);
    // The handle stays 40 wide whatever the bar's width: in a bar of 240 it runs from x 100 to
    // 140.
    painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 4, 40, 4), 2, 2);
}

// The label is stored as the button's text, which paintEvent draws, and also serves as the
// accessible name. The width expands with the sheet while the height stays at 52, matching
// sizeHint.
SheetEntryButton::SheetEntryButton(SheetSymbol symbol, const QString& label, bool destructive, QWidget* parent)
    : QAbstractButton(parent), symbol_(symbol), destructive_(destructive)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(52);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QColor SheetEntryButton::foreground() const
{
    return destructive_ ? currentShellColors().destructive : currentShellColors().title;
}

void SheetEntryButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // lighter(100) returns the colour unchanged, so a pressed entry shows the plain line colour
    // and a hovered one a version 10 percent brighter.
    if (isDown() || underMouse())
        painter.fillRect(rect(), currentShellColors().line.lighter(isDown() ? 100 : 110));
    const QColor color = foreground();
    // The 22 pixel symbol is centred vertically, at y 15 in a 52 pixel entry. It ends at x 42,
    // leaving 16 pixels before the label at 58.
    drawSheetSymbol(painter, QRectF(20, (height() - 22) / 2.0, 22, 22), symbol_, color);
    QFont font = painter.font();
    font.setPixelSize(15);
    painter.setFont(font);
    painter.setPen(color);
    // Subtracting 74 leaves a right margin of 16: at width 240 the label runs from 58 to 224. A
    // longer label is clipped there, not wrapped or elided.
    painter.drawText(QRect(58, 0, width() - 74, height()), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     text());
}

// The switch has no default, so a compiler that checks enum switches can point out a duration
// without a label. A value outside the cases gets an empty string.
QString muteDurationLabel(MuteDuration duration, bool chinese)
{
    const auto pick = [chinese](const char* zh, const char* en) {
        return chinese ? QString::fromUtf8(zh) : QString::fromUtf8(en);
    };
    switch (duration) {
    case MuteDuration::OneHour: return pick("1小时", "1 hour");
    case MuteDuration::EightHours: return pick("8小时", "8 hours");
    case MuteDuration::OneDay: return pick("1天", "1 day");
    case MuteDuration::OneWeek: return pick("1周", "1 week");
    case MuteDuration::Forever: return pick("直到手动关闭", "Until I turn it off");
    }
    return {};
}

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. A new duration must be added here too, or the sheet will not offer it.
const QList<MuteDuration>& muteDurationsInOrder()
{
    static const QList<MuteDuration> order{MuteDuration::OneHour, MuteDuration::EightHours, MuteDuration::OneDay,
                                           MuteDuration::OneWeek, MuteDuration::Forever};
    return order;
}

// The context is used only before the coroutine first suspends. After the await nothing but the
// returned QVariant is read, so neither the context nor the content has to outlive the sheet.
QCoro::Task<std::optional<MuteDuration>> showMuteDurationSheet(QWidget* context)
{
    const AppLocalizations texts = appTextsOf(context);
    auto* content = new QWidget();
    content->setObjectName(QStringLiteral("muteDurationSheet"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new SheetHandleBar());
    auto* title = new QLabel(texts.pick("静音时长", "Mute for"));
    title->setObjectName(QStringLiteral("muteDurationTitle"));
    title->setContentsMargins(20, 8, 20, 8);
    QFont titleFont = title->font();
    titleFont.setPixelSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);
    layout->addWidget(title);
    for (MuteDuration duration : muteDurationsInOrder()) {
        auto* entry = new SheetEntryButton(SheetSymbol::BellOff, muteDurationLabel(duration, texts.isChinese()));
        // The name carries the enum's number, not the entry's position, so reordering the list
        // leaves it unchanged.
        entry->setObjectName(QStringLiteral("muteDuration%1").arg(static_cast<int>(duration)));
        // Passing the entry as the context object drops the connection when the entry is
        // destroyed, so the captured pointer cannot be used after that. The int written here must
        // match the toInt and cast at the end of the coroutine.
        QObject::connect(entry, &QAbstractButton::clicked, entry,
                         [entry, duration] { closeBottomSheet(entry, QVariant(static_cast<int>(duration))); });
        layout->addWidget(entry);
    }
    QCoro::Task<QVariant> shown = showBottomSheet(context, content);
    const QVariant chosen = co_await std::move(shown);
    // Validity is tested, not the number: a QVariant holding 0 is still valid, so a duration whose
    // enum value is 0 is not mistaken for a dismissal.
    if (!chosen.isValid())
        co_return std::nullopt;
    co_return static_cast<MuteDuration>(chosen.toInt());
}

}  // namespace quillo
