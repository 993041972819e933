/*
 * Draws a text with the matches of a search query in bold accent colour, wrapped to a limited
 * number of lines and ended by an ellipsis if it does not fit. Matches are found once, at
 * construction, as offsets into the whole text, and are shifted to fit the piece being painted.
 * Measuring and painting wrap with the same mode and line spacing, so a change to one must be made
 * in the other.
 */
#include "lib/screens/search/highlighted_text.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QPainter>
#include <QTextLayout>

namespace quillo {
namespace {

// Clips the ranges to the stretch that starts at from, and counts them from there, as a
// QTextLayout knows only its own text. A match at 10 of size 5, with from 12 and length 20,
// becomes start 0, length 3. Ranges outside the stretch are dropped.
QList<QTextLayout::FormatRange> formatsFor(const QList<std::pair<qsizetype, qsizetype>>& ranges, qsizetype from,
                                           qsizetype length, const QColor& accent)
{
    QList<QTextLayout::FormatRange> formats;
    for (const auto& [start, size] : ranges) {
        const qsizetype begin = std::max(start, from);
        const qsizetype end = std::min(start + size, from + length);
        if (begin >= end)
            continue;
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(begin - from);
        range.length = static_cast<int>(end - begin);
        range.format.setFontWeight(QFont::Bold);
        range.format.setForeground(accent);
        formats.append(range);
    }
    return formats;
}

}  // namespace

QList<std::pair<qsizetype, qsizetype>> highlightRanges(const QString& text, const QString& query)
{
    QList<std::pair<qsizetype, qsizetype>> ranges;
    // An empty query would match at every position without moving from forward, and the loop would
    // not end.
    if (query.isEmpty())
        return ranges;
    qsizetype from = 0;
    while (from <= text.size()) {
        const qsizetype at = text.indexOf(query, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        ranges.append({at, query.size()});
        // Goes on after the match, so matches never overlap: "aa" in "aaa" gives only {0, 2}.
        from = at + query.size();
    }
    return ranges;
}

// ranges_ is worked out from the members, as the parameters are already moved from, so it must be
// declared after text_ and query_. A maxLines of 0 or less becomes 1.
HighlightedText::HighlightedText(QString text, QString query, QFont font, QColor color, int maxLines, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), query_(std::move(query)), font_(std::move(font)),
      color_(std::move(color)), maxLines_(std::max(1, maxLines)), ranges_(highlightRanges(text_, query_))
{
    setAccessibleName(text_);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList HighlightedText::highlightedPieces() const
{
    QStringList pieces;
    for (const auto& [start, size] : ranges_)
        pieces << text_.mid(start, size);
    return pieces;
}

// Stops at maxLines_, so a text needing five lines with a limit of two counts as two. An empty
// text still counts as one line.
int HighlightedText::lineCountFor(int width) const
{
    QTextLayout layout(text_, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    while (lines < maxLines_) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(std::max(1, width));
        ++lines;
    }
    layout.endLayout();
    return std::max(1, lines);
}

int HighlightedText::heightForWidth(int width) const
{
    return QFontMetrics(font_).lineSpacing() * lineCountFor(width);
}

QSize HighlightedText::sizeHint() const
{
    const QFontMetrics metrics(font_);
    return {std::min(metrics.horizontalAdvance(text_), 600), metrics.lineSpacing()};
}

QSize HighlightedText::minimumSizeHint() const
{
    return {40, QFontMetrics(font_).lineSpacing()};
}

void HighlightedText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(color_);
    const QColor accent = themeColorsOf(this).primary;
    const QFontMetrics metrics(font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    QTextLayout layout(text_, font_);
    layout.setTextOption(option);
    layout.setFormats(formatsFor(ranges_, 0, text_.size(), accent));
    layout.beginLayout();
    QList<QTextLine> lines;
    qreal y = 0;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width());
        line.setPosition(QPointF(0, y));
        y += metrics.lineSpacing();
        lines.append(line);
    }
    layout.endLayout();
    const int shown = std::min<int>(static_cast<int>(lines.size()), maxLines_);
    for (int i = 0; i < shown; ++i) {
        const QTextLine& line = lines[i];
        const bool last = i == shown - 1;
        const qsizetype from = line.textStart();
        // All lines were laid out above, not just those shown, so a larger count means that text
        // is left over.
        const bool cut = last && (lines.size() > shown || line.naturalTextWidth() > width());
        if (!cut) {
            line.draw(&painter, QPointF(0, 0));
            continue;
        }
        // The rest of the text on one line, ended by an ellipsis.
        const QString rest = text_.mid(from);
        const QString elided = metrics.elidedText(rest, Qt::ElideRight, width());
        QTextLayout tail(elided, font_);
        // One character short, so that the ellipsis keeps the plain style.
        tail.setFormats(formatsFor(ranges_, from, std::max<qsizetype>(0, elided.size() - 1), accent));
        tail.beginLayout();
        QTextLine single = tail.createLine();
        // Extra width keeps the tail on one line: it was elided by the plain font's measure, and
        // bold matches can run wider.
        single.setLineWidth(width() * 4);
        single.setPosition(QPointF(0, line.position().y()));
        tail.endLayout();
        tail.draw(&painter, QPointF(0, 0));
    }
}

}  // namespace quillo
