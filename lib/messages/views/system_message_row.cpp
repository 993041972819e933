/*
 * Lays out and paints the centred rows that report events in a chat, as plain text or, for a
 * transfer, as a pill with an icon. Both row types choose between the two once, in their
 * constructors, and then pass measuring and painting on to the TransferPill if there is one. For
 * plain text no lines are kept between layout and paintPart: each builds them afresh from the same
 * text and width. Font, weights and wrapping must therefore match in both, or the painted lines
 * would not fit the measured height.
 */
#include "lib/messages/views/system_message_row.h"

#include "lib/messages/group_system_event.h"
#include "lib/messages/system_event_text.h"
#include "lib/messages/views/event_symbols.h"
#include "lib/messages/views/message_painting.h"
#include "lib/models/json_reader.h"

#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>

namespace quillo {

namespace {

// Added both above and below: content 20 high makes a row of 32 with kRowPadding and of 36 with
// kGroupRowPadding.
constexpr int kRowPadding = 6;
constexpr int kGroupRowPadding = 8;
constexpr int kSideMargin = 24;
const QColor kPillIcon(0xF5, 0x8A, 0x07);

// A text in centred lines within the width, painted with its ranges' formats.
struct CentredText {
    QTextLayout layout;
    QSize size;

    void build(const QString& text, const QFont& font, const QList<QTextLayout::FormatRange>& formats, int width)
    {
        layout.clearLayout();
        layout.setText(text);
        layout.setFont(font);
        layout.setFormats(formats);
        QTextOption option(Qt::AlignHCenter);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        // At least 1, so that a very narrow row still gets lines of a positive width.
        const int lineWidth = std::max(1, width);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        // The width is the one the lines were centred in, not that of the widest line, so the
        // caller must draw at the left edge of that same width.
        size = QSize(lineWidth, static_cast<int>(std::ceil(y)));
    }

    // Where the characters from..to are drawn (the lines they span).
    QRect rangeRect(int from, int to) const
    {
        QRectF rect;
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // Clips the range to this line, with the end exclusive. For 20 to 24 over lines that
            // break at 22, the pieces are 20 to 22 and 22 to 24, and the result is the one box
            // around both.
            const int start = std::max(from, line.textStart());
            const int end = std::min(to, line.textStart() + line.textLength());
            if (start >= end)
                continue;
            const qreal x1 = line.cursorToX(start);
            const qreal x2 = line.cursorToX(end);
            // In right-to-left text the later character lies further left, so the two positions
            // are put in order first.
            rect |= QRectF(QPointF(std::min(x1, x2), line.y()), QPointF(std::max(x1, x2), line.y() + line.height()));
        }
        return rect.toAlignedRect();
    }
};

QTextLayout::FormatRange formatRange(int start, int length, const QTextCharFormat& format)
{
    QTextLayout::FormatRange range;
    range.start = start;
    range.length = length;
    range.format = format;
    return range;
}

// The row's text with " · View" behind it when asked, in its formats; the
// index where "View" starts, -1 without it.
QString shownRowText(const QString& text, bool withView, const PartContext& context,
                     QList<QTextLayout::FormatRange>& formats, int& viewStart)
{
    QString shown = text;
    QTextCharFormat base;
    base.setForeground(systemTextColor(context));
    viewStart = -1;
    if (withView) {
        shown += QStringLiteral(" · ");
        // Taken after the separator, which keeps the row's own colour. For a text of 10 characters
        // the separator fills 10 to 12 and the link starts at 13.
        viewStart = static_cast<int>(shown.size());
        shown += context.pick("查看", "View");
    }
    // The base format stops where the link begins, so the two ranges never overlap.
    formats = {formatRange(0, viewStart < 0 ? static_cast<int>(shown.size()) : viewStart, base)};
    if (viewStart >= 0) {
        QTextCharFormat view;
        view.setForeground(kMessageAccent);
        view.setFontWeight(QFont::Bold);
        formats.append(formatRange(viewStart, static_cast<int>(shown.size()) - viewStart, view));
    }
    return shown;
}

}  // namespace

QColor systemTextColor(const PartContext& context)
{
    return context.isDark() ? QColor(0xA3, 0xAD, 0xBD) : QColor(0x8A, 0x93, 0xA3);
}

TransferPill::TransferPill(QString label, PartContext context) : PaintedPart(context), label_(std::move(label)) {}

QSize TransferPill::layout(int width)
{
    const QFontMetrics metrics(messageFont(12));
    const int icon = 12;
    const int horizontal = 10;
    // The fixed parts take 20 + 12 + 5 + 48 = 85, so a row of 300 leaves up to 215 for the label.
    // In a row narrower than 85 the label gets no width at all.
    const int available = std::max(0, width - 2 * horizontal - icon - 5 - 2 * kSideMargin);
    // Two pixels of slack: the eliding measures with subpixel advances.
    const int textWidth = std::min(available, metrics.horizontalAdvance(label_) + 2);
    const int pillWidth = 2 * horizontal + icon + 5 + textWidth;
    const int height = std::max(metrics.height(), icon) + 8;
    // Centred in the full row: a label area of 102 makes a pill of 139, which in a row of 300
    // starts at 80, with its text at 107.
    pill_ = QRect((width - pillWidth) / 2, 0, pillWidth, height);
    text_ = QRect(pill_.left() + horizontal + icon + 5, 0, textWidth, height);
    return {width, height};
}

void TransferPill::paintPart(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(context().isDark() ? QColor(255, 255, 255, 15) : QColor(0, 0, 0, 15));
    painter.drawRoundedRect(pill_, 4, 4);
    // The 10 and 12 repeat the padding and icon size of layout and must change with them.
    // QRect::center() is a whole pixel, so half a pixel is allowed for: a pill 23 high has its
    // centre at 11, and the icon runs from 5.5 to 17.5.
    const QRectF icon(pill_.left() + 10, pill_.center().y() - 5.5, 12, 12);
    drawEventSymbol(painter, icon, EventSymbol::SwapArrows, kPillIcon);
    painter.setPen(systemTextColor(context()));
    painter.setFont(messageFont(12));
    // The label is shortened here, to the width that layout stored; text_ is the rectangle, label_
    // the full string.
    painter.drawText(text_, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(painter.font()).elidedText(label_, Qt::ElideRight, text_.width()));
    painter.restore();
}

SystemMessageRow::SystemMessageRow(ChatMessage message, std::function<void()> onView, PartContext context)
    : PaintedPart(context), message_(std::move(message)), onView_(std::move(onView))
{
    // Without metadata, or without a readable kind, this is an empty string, which matches neither
    // the pin nor the transfer test below.
    const QString kind = message_->metadata()
                             ? jsonTextForm(message_->metadata()->value(QStringLiteral("kind"))).value_or(QString())
                             : QString();
    const bool system = message_->type == QLatin1String("SYSTEM");
    text_ = systemEventText(message_, context.texts).value_or(QString());
    // An event that has no wording of its own falls back to the message's content. If that is
    // empty too, there is no pill and paintPart draws nothing.
    if (text_.isEmpty())
        text_ = message_->content;
    isPin_ = system && kind == QLatin1String("pin");
    if (!text_.isEmpty() && system && kind == QLatin1String("transfer")) {
        pill_ = std::make_unique<TransferPill>(text_, context);
        adoptChild(*pill_);
    }
}

QString SystemMessageRow::accessibleName() const
{
    // The text without the added link word; the link's hit area carries its own name.
    return text_;
}

QSize SystemMessageRow::layout(int width)
{
    if (text_.isEmpty())
        return {};
    if (pill_) {
        const QSize pill = pill_->measure(width);
        return {width, pill.height() + 2 * kRowPadding};
    }
    const int textWidth = std::max(1, width - 2 * kSideMargin);
    CentredText centred;
    QList<QTextLayout::FormatRange> formats;
    int viewStart = -1;
    const QString shown = shownRowText(text_, showsView(), context(), formats, viewStart);
    centred.build(shown, messageFont(12.5), formats, textWidth);
    textRect_ = QRect(kSideMargin, kRowPadding, textWidth, centred.size.height());
    // Cleared first, so that a new layout without the link leaves no old rectangle behind.
    viewRect_ = QRect();
    if (viewStart >= 0) {
        // rangeRect counts from the text's own corner, so the result is moved to where the text
        // sits in the row.
        viewRect_ = centred.rangeRect(viewStart, static_cast<int>(shown.size())).translated(textRect_.topLeft());
        const std::function<void()> onView = onView_;
        // The tap target reaches 4 pixels past the word on each side. The handler holds a copy of
        // the callback, not a pointer to the row.
        addHitArea({viewRect_.adjusted(-4, -4, 4, 4),
                    [onView](const TapContext&) { onView(); },
                    Qt::PointingHandCursor,
                    {},
                    context().pick("查看", "View"),
                    QAccessible::Link,
                    QStringLiteral("view")});
    }
    return {width, centred.size.height() + 2 * kRowPadding};
}

void SystemMessageRow::paintPart(QPainter& painter)
{
    if (text_.isEmpty())
        return;
    if (pill_) {
        pill_->paint(painter, QPoint(0, kRowPadding), laidOutWidth());
        return;
    }
    CentredText centred;
    QList<QTextLayout::FormatRange> formats;
    int viewStart = -1;
    const QString shown = shownRowText(text_, showsView(), context(), formats, viewStart);
    // Uses the width stored by layout, so the lines break where they did when the link's rectangle
    // was computed.
    centred.build(shown, messageFont(12.5), formats, textRect_.width());
    painter.setPen(systemTextColor(context()));
    centred.layout.draw(&painter, textRect_.topLeft());
}

GroupSystemEventRow::GroupSystemEventRow(QString text, QStringList names, bool isTransfer, PartContext context)
    : PaintedPart(context), text_(std::move(text))
{
    if (isTransfer) {
        pill_ = std::make_unique<TransferPill>(text_, context);
        adoptChild(*pill_);
    } else {
        // Needed only for plain text; with a pill the names go unused and bold_ stays empty.
        bold_ = boldNameSpans(text_, names);
    }
}

QSize GroupSystemEventRow::layout(int width)
{
    if (pill_) {
        const QSize pill = pill_->measure(width);
        return {width, pill.height() + 2 * kGroupRowPadding};
    }
    const int textWidth = std::max(1, width - 2 * kSideMargin);
    CentredText centred;
    QTextCharFormat bold;
    // Only the weight is set for measuring, because bold letters can be wider and move a line
    // break. The colour changes no widths and is added in paintPart.
    bold.setFontWeight(GroupSystemEventRow::kNameWeight);
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, length] : bold_)
        formats.append(formatRange(static_cast<int>(start), static_cast<int>(length), bold));
    centred.build(text_, messageFont(12, QFont::Medium), formats, textWidth);
    textRect_ = QRect(kSideMargin, kGroupRowPadding, textWidth, centred.size.height());
    return {width, centred.size.height() + 2 * kGroupRowPadding};
}

void GroupSystemEventRow::paintPart(QPainter& painter)
{
    if (pill_) {
        pill_->paint(painter, QPoint(0, kGroupRowPadding), laidOutWidth());
        return;
    }
    CentredText centred;
    QTextCharFormat base;
    base.setForeground(systemTextColor(context()));
    // Starts as a copy of base, so the names differ from the rest in weight but not in colour.
    // Their ranges lie over the one that covers the whole text.
    QTextCharFormat bold = base;
    bold.setFontWeight(GroupSystemEventRow::kNameWeight);
    QList<QTextLayout::FormatRange> formats{formatRange(0, static_cast<int>(text_.size()), base)};
    for (const auto& [start, length] : bold_)
        formats.append(formatRange(static_cast<int>(start), static_cast<int>(length), bold));
    centred.build(text_, messageFont(12, QFont::Medium), formats, textRect_.width());
    painter.setPen(systemTextColor(context()));
    centred.layout.draw(&painter, textRect_.topLeft());
}

}  // namespace quillo
