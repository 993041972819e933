/*
 * Draws a name on one line with a verified mark after it. layoutLine works out the text and both
 * boxes from the current size, and paintEvent, shownText and markRect all ask it, so what they
 * report matches what is drawn. Nothing is cached, so a resize needs no extra step. The accessible
 * name is kept apart from the drawing and includes the verified label.
 */
#include "lib/app/widgets/components/verified_badge.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QSvgRenderer>

namespace quillo {

VerifiedBadge::VerifiedBadge(QString text, bool verified, QFont font, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), verified_(verified), font_(std::move(font)), alignment_(alignment)
{
    setObjectName(QStringLiteral("verifiedBadge"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    mark_ = new QSvgRenderer(QStringLiteral(":/assets/icons/customer_service_verified.svg"), this);
    // The label depends on the app's texts, so the watcher gets the same update that the next line
    // runs once for the start.
    new TextsWatcher(this, [this] { updateAccessibleName(); });
    updateAccessibleName();
}

void VerifiedBadge::setColor(QColor color)
{
    color_ = color;
    update();
}

QString VerifiedBadge::verifiedLabel() const
{
    return appTextsOf(this).pick("已验证", "Verified");
}

void VerifiedBadge::updateAccessibleName()
{
    // Spoken as the name, a blank and the label, since the mark itself is only a drawing.
    setAccessibleName(verified_ ? text_ + QLatin1Char(' ') + verifiedLabel() : text_);
}

VerifiedBadge::Layout VerifiedBadge::layoutLine() const
{
    const QFontMetrics metrics(font_);
    const int lineHeight = std::max(metrics.height(), verified_ ? kMarkSize : 0);
    const int top = (height() - lineHeight) / 2;
    const int textWidth = metrics.horizontalAdvance(text_);
    const int fullWidth = textWidth + (verified_ ? kMarkGap + kMarkSize : 0);
    Layout layout;
    // The mark and its gap count towards the width, 22 px in all. In this branch the mark's box
    // stays null and the alignment plays no part, because the text box spans the whole line.
    if (fullWidth > width()) {
        // Too long: the start of the name and an ellipsis fill the line.
        layout.text = metrics.elidedText(text_, Qt::ElideRight, width());
        layout.textRect = QRect(0, top, width(), lineHeight);
        return layout;
    }
    int left = 0;
    if (alignment_ & Qt::AlignHCenter)
        left = (width() - fullWidth) / 2;
    else if (alignment_ & Qt::AlignRight)
        left = width() - fullWidth;
    layout.text = text_;
    layout.textRect = QRect(left, top, textWidth, lineHeight);
    // Example: width 200, text 100, verified, centred. The full width is 122, left is 39, and the
    // mark starts at 39 + 100 + 6 = 145. Right-aligned, left is 78 and the mark ends at the edge.
    if (verified_)
        layout.markRect = QRect(left + textWidth + kMarkGap, top + (lineHeight - kMarkSize) / 2, kMarkSize, kMarkSize);
    return layout;
}

QString VerifiedBadge::shownText() const
{
    return layoutLine().text;
}

QRect VerifiedBadge::markRect() const
{
    return layoutLine().markRect;
}

QSize VerifiedBadge::sizeHint() const
{
    const QFontMetrics metrics(font_);
    const int width = metrics.horizontalAdvance(text_) + (verified_ ? kMarkGap + kMarkSize : 0);
    return QSize(width, std::max(metrics.height(), verified_ ? kMarkSize : 0));
}

QSize VerifiedBadge::minimumSizeHint() const
{
    // A width of 0 lets a layout squeeze the badge below its full text, which is when the ellipsis
    // appears; the height is never given up.
    return QSize(0, sizeHint().height());
}

void VerifiedBadge::paintEvent(QPaintEvent*)
{
    const Layout layout = layoutLine();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font_);
    // Until setColor is called the palette is read at each paint, so a palette change shows
    // without further work.
    painter.setPen(color_.value_or(palette().color(QPalette::WindowText)));
    painter.drawText(layout.textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, layout.text);
    if (!layout.markRect.isNull())
        mark_->render(&painter, QRectF(layout.markRect));
}

}  // namespace quillo
