/*
 * Measures and paints one history entry. The width left for text comes from textWidth, which
 * subtracts paddings, circle, gaps and the amount; wrappedLines then breaks title and subtitle to
 * that width. heightForWidth and paintEvent both rely on these helpers, so a change to a font, gap
 * or line limit must reach both, or the text no longer fits the height the layout gave the row.
 * Lines and colours are worked out on each call, with nothing cached, so a repaint is enough after
 * a theme change.
 */
#include "lib/wallet/views/points_bill_row.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/wallet/views/wallet_symbols.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

namespace quillo {
namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 12;
constexpr int kGap = 12;
constexpr int kLineGap = 2;

QFont titleFont()
{
    return appFont(15, QFont::Medium);
}

QFont subtitleFont()
{
    return appFont(12);
}

QFont amountFont()
{
    return appFont(16, QFont::Bold);
}

int linesHeight(const QFont& font, int lines)
{
    return QFontMetrics(font).lineSpacing() * lines;
}

// At most `maxLines` lines of the text wrapped to the width, the last one cut
// with an ellipsis when the text goes on.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    // No lines for empty text or when no width is left; callers must cope with an empty list.
    if (text.isEmpty() || width <= 0 || maxLines <= 0)
        return lines;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks between words where possible, but inside a word that is wider than the line.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width decides where the line breaks, so it must be set before the line's length is
        // read.
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line allowed takes the rest, cut to the width.
            const QString rest = text.mid(line.textStart()).simplified();
            // Takes everything from this line's start to the end of the text, with line breaks
            // turned into spaces. The ellipsis appears only when that does not fit the width.
            lines.append(QFontMetrics(font).elidedText(rest, Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

}  // namespace

PointsBillRow::PointsBillRow(PointsBill bill, QWidget* parent) : QWidget(parent), bill_(std::move(bill))
{
    setObjectName(QStringLiteral("pointsBillRow"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Makes the layout ask heightForWidth, since the height depends on how the texts wrap.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Another language can change the number of lines, so the height is asked for again as well as
    // the painting.
    new TextsWatcher(this, [this] {
        updateGeometry();
        update();
    });
}

QString PointsBillRow::titleText() const
{
    return bill_.titleText(appTextsOf(this));
}

QColor PointsBillRow::amountColor() const
{
    // A bill without a colour of its own uses the theme's normal text colour.
    return bill_.amountColor().value_or(themeColorsOf(this).appBarText);
}

QColor PointsBillRow::circleColor() const
{
    QColor color = bill_.accent().color;
    color.setAlphaF(0.12);
    return color;
}

int PointsBillRow::amountWidth() const
{
    return QFontMetrics(amountFont()).horizontalAdvance(amountText());
}

int PointsBillRow::textWidth(int width) const
{
    // At width 360 with a 50 px amount: 360 - 32 - 40 - 24 - 50 = 214. A row too narrow for any
    // text gives 0, not a negative width.
    return std::max(0, width - 2 * kPaddingX - kCircle - 2 * kGap - amountWidth());
}

QStringList PointsBillRow::titleLines() const
{
    return wrappedLines(titleText(), titleFont(), textWidth(width()), kMaxLines);
}

QStringList PointsBillRow::subtitleLines() const
{
    return wrappedLines(subtitleText(), subtitleFont(), textWidth(width()), kMaxLines);
}

int PointsBillRow::heightForWidth(int width) const
{
    const int textWidthAt = textWidth(width);
    // One title line is reserved even when there is none to paint; paintEvent does the same.
    const int titles = std::max<int>(1, wrappedLines(titleText(), titleFont(), textWidthAt, kMaxLines).size());
    const int subtitles = wrappedLines(subtitleText(), subtitleFont(), textWidthAt, kMaxLines).size();
    int text = linesHeight(titleFont(), titles);
    if (subtitles > 0)
        text += kLineGap + linesHeight(subtitleFont(), subtitles);
    // The circle sets the floor: 24 + 40 = 64 px. Text 53 px high raises the row to 77.
    return 2 * kPaddingY + std::max(kCircle, text);
}

QSize PointsBillRow::sizeHint() const
{
    // Before the first layout the width may mean little, so the hint assumes at least 360.
    const int w = std::max(width(), 360);
    return {w, heightForWidth(w)};
}

QSize PointsBillRow::minimumSizeHint() const
{
    // The extra 40 is the text width that remains at this minimum, however long the amount is.
    return {2 * kPaddingX + kCircle + 2 * kGap + amountWidth() + 40, heightForWidth(width())};
}

QRect PointsBillRow::circleRect() const
{
    return QRect(kPaddingX, (height() - kCircle) / 2, kCircle, kCircle);
}

void PointsBillRow::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
}

void PointsBillRow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    const BillAccent accent = bill_.accent();

    const QRect circle = circleRect();
    painter.setPen(Qt::NoPen);
    painter.setBrush(circleColor());
    painter.drawEllipse(circle);
    const QRectF iconBox(circle.center().x() - 10.0, circle.center().y() - 10.0, 20.0, 20.0);
    drawWalletSymbol(painter, iconBox, walletSymbolOf(accent.icon), accent.color);

    // QRect::right() is the last pixel inside, here 16 + 40 - 1 = 55, hence the + 1; the text
    // starts at 68.
    const int left = circle.right() + 1 + kGap;
    const int available = textWidth(width());
    const QStringList titles = titleLines();
    const QStringList subtitles = subtitleLines();
    int textHeight = linesHeight(titleFont(), std::max<int>(1, titles.size()));
    if (!subtitles.isEmpty())
        textHeight += kLineGap + linesHeight(subtitleFont(), subtitles.size());
    // Title and subtitle are centred as one block.
    int y = (height() - textHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(colors.appBarText);
    const QFontMetrics titleMetrics(titleFont());
    for (const QString& line : titles) {
        painter.drawText(QRect(left, y, available, titleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += titleMetrics.lineSpacing();
    }
    y += kLineGap;
    painter.setFont(subtitleFont());
    painter.setPen(colors.secondaryText);
    const QFontMetrics subtitleMetrics(subtitleFont());
    for (const QString& line : subtitles) {
        painter.drawText(QRect(left, y, available, subtitleMetrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
        y += subtitleMetrics.lineSpacing();
    }

    painter.setFont(amountFont());
    painter.setPen(amountColor());
    const QRect amountBox(width() - kPaddingX - amountWidth(), 0, amountWidth(), height());
    painter.drawText(amountBox, Qt::AlignRight | Qt::AlignVCenter, amountText());
}

}  // namespace quillo
