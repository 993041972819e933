#include "lib/app/widgets/toast_overlay.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/overlay_layer.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace quillo {
namespace {

constexpr int kPaddingX = 16;
constexpr int kPaddingY = 12;

}  // namespace

ToastPill::ToastPill(const ToastContent& content, QWidget* host) : QLabel(host), host_(host), onTap_(content.onTap)
{
    setObjectName(QStringLiteral("toastPill"));
    // Messages come from callers and the server: never rich text.
    setTextFormat(Qt::PlainText);
    setText(content.message);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setAccessibleName(content.semanticsLabel.value_or(content.message));
    QFont pillFont = font();
    pillFont.setPixelSize(14);
    pillFont.setWeight(QFont::DemiBold);
    setFont(pillFont);
    // The pill paints itself (background and text); the label keeps the
    // message for accessibility and for callers.
    document_.setDocumentMargin(0);
    document_.setDefaultFont(pillFont);
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document_.setDefaultTextOption(option);
    document_.setPlainText(content.message);
    QTextCursor cursor(&document_);
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    block.setLineHeight(kLineHeight, QTextBlockFormat::FixedHeight);
    block.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(block);
    if (onTap_)
        setCursor(Qt::PointingHandCursor);
    else
        setAttribute(Qt::WA_TransparentForMouseEvents);
    if (host)
        host->installEventFilter(this);
    place();
    show();
    raise();
}

int ToastPill::maxWidthFor(int hostWidth)
{
    return std::clamp(hostWidth - 32, 0, 360);
}

int ToastPill::borderWidth() const
{
    return currentShellColors().toastBorder ? 1 : 0;
}

void ToastPill::layOutText(int pillWidth)
{
    document_.setTextWidth(std::max(0, pillWidth - 2 * (kPaddingX + borderWidth())));
}

void ToastPill::place()
{
    if (!host_)
        return;
    const int maxWidth = maxWidthFor(host_->width());
    const int inset = kPaddingX + borderWidth();
    // As wide as the text needs on its longest line, plus padding and border.
    document_.setTextWidth(-1);
    const int natural = static_cast<int>(std::ceil(document_.idealWidth())) + 2 * inset + 1;
    const int width = std::min(natural, maxWidth);
    layOutText(width);
    const int height = static_cast<int>(std::ceil(document_.size().height())) + 2 * (kPaddingY + borderWidth());
    setFixedSize(width, height);
    move((host_->width() - width) / 2, (host_->height() - height) / 2);
}

void ToastPill::paintEvent(QPaintEvent*)
{
    const ShellColors& colors = currentShellColors();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int border = borderWidth();
    if (border > 0)
        painter.setPen(QPen(colors.line, border));
    else
        painter.setPen(Qt::NoPen);
    painter.setBrush(colors.toastBackground);
    const QRectF pill = QRectF(rect()).adjusted(border / 2.0, border / 2.0, -border / 2.0, -border / 2.0);
    painter.drawRoundedRect(pill, 14, 14);
    layOutText(width());
    // A fixed line height puts the extra space below the glyphs; half of it
    // goes above instead so the text sits in the middle of each line.
    const double extra = std::max(0.0, kLineHeight - QFontMetricsF(document_.defaultFont()).height());
    painter.translate(kPaddingX + border, kPaddingY + border + extra / 2);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, colors.toastText);
    document_.documentLayout()->draw(&painter, context);
}

bool ToastPill::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == host_ && event->type() == QEvent::Resize)
        place();
    // The toast stays above every page and dialog, also those opened after
    // it (they raise themselves once added).
    if (watched == host_ && event->type() == QEvent::ChildAdded)
        QTimer::singleShot(0, this, [this]() { raise(); });
    return QLabel::eventFilter(watched, event);
}

void ToastPill::mouseReleaseEvent(QMouseEvent* event)
{
    if (onTap_ && rect().contains(event->position().toPoint())) {
        // The toast stays until its timer ends.
        auto action = onTap_;
        action();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

bool WidgetToastPresenter::canPresent(const QObject* context) const
{
    return overlayHostFor(context) != nullptr;
}

void WidgetToastPresenter::present(const ToastContent& content, const QObject* context)
{
    remove();
    pill_ = new ToastPill(content, overlayHostFor(context));
}

void WidgetToastPresenter::remove()
{
    if (pill_) {
        pill_->hide();
        pill_->deleteLater();
    }
    pill_ = nullptr;
}

}  // namespace quillo
