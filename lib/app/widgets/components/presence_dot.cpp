/*
 * Draws the first line of a text in the theme's secondary colour and shortens it to the widget's
 * width. The size hint asks for the whole first line while the minimum width is zero, so a layout
 * may squeeze the widget, and the text to show is worked out again at each paint.
 */
#include "lib/app/widgets/components/presence_dot.h"

#include "lib/app/widgets/components/component_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QRegularExpression>

namespace quillo {
namespace {

QFont dotFont()
{
    return appFont(13, QFont::Normal);
}

// Any of the four line breaks ends the line, even a trailing one: "Online\nsince noon" and
// "Online\n" both give "Online…".
QString firstLine(const QString& text)
{
    const qsizetype end = text.indexOf(QRegularExpression(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]")));
    return end < 0 ? text : text.left(end) + QChar(0x2026);
}

}  // namespace

PresenceDot::PresenceDot(QString text, QWidget* parent) : QWidget(parent), text_(std::move(text))
{
    setObjectName(QStringLiteral("presenceDotText"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void PresenceDot::setText(QString text)
{
    text_ = std::move(text);
    // The preferred width follows the text, so the layout has to be told as well as the painting.
    updateGeometry();
    update();
}

QString PresenceDot::shownText() const
{
    const QFontMetrics metrics(dotFont());
    const QString line = firstLine(text_);
    // A cut line keeps its ellipsis even when the first line itself fits.
    if (line != text_ && metrics.horizontalAdvance(line) <= width())
        return line;
    // The ellipsis from firstLine() is taken off first, as elidedText() puts in its own where it
    // cuts.
    return metrics.elidedText(line != text_ ? line.chopped(1) : line, Qt::ElideRight, width());
}

QSize PresenceDot::sizeHint() const
{
    const QFontMetrics metrics(dotFont());
    return QSize(metrics.horizontalAdvance(firstLine(text_)), metrics.height());
}

QSize PresenceDot::minimumSizeHint() const
{
    return QSize(0, QFontMetrics(dotFont()).height());
}

void PresenceDot::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setFont(dotFont());
    painter.setPen(themeColorsOf(this).secondaryText);
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
}

}  // namespace quillo
