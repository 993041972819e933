/*
 * Shows a toast as a label laid over a host widget. The presenter looks up the host for a context
 * and creates the pill, which styles, sizes and centres itself and then filters its host's events
 * to follow resizes and stay in front. No lifetime is kept here: a pill stays until remove() is
 * called, a newer toast is presented or its host is destroyed.
 */
#include "lib/app/toast_overlay.h"

#include "lib/app/app_appearance.h"
#include "lib/app/overlay_layer.h"

#include <QEvent>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

namespace quillo {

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
    const ShellColors& colors = currentShellColors();
    QString style = QStringLiteral("QLabel#toastPill { background: %1; color: %2; border-radius: 14px; padding: 12px 16px; %3 }")
                        .arg(cssColor(colors.toastBackground), cssColor(colors.toastText),
                             colors.toastBorder ? QStringLiteral("border: 1px solid %1;").arg(cssColor(colors.line))
                                                : QStringLiteral("border: none;"));
    setStyleSheet(style);
    // Without an action, clicks pass through the pill to the page beneath it.
    if (onTap_)
        setCursor(Qt::PointingHandCursor);
    else
        setAttribute(Qt::WA_TransparentForMouseEvents);
    if (host)
        host->installEventFilter(this);
    // Comes after the text, font and style sheet, because the size is measured from them.
    place();
    show();
    raise();
}

// Leaves 16 px free on each side, up to 360 px: a host of 1000 gives 360, one of 300 gives 268,
// one of 20 gives 0.
int ToastPill::maxWidthFor(int hostWidth)
{
    return std::clamp(hostWidth - 32, 0, 360);
}

void ToastPill::place()
{
    if (!host_)
        return;
    const int maxWidth = maxWidthFor(host_->width());
    // Padding is 16 each side; the text needs its own width plus that.
    const QFontMetrics metrics(font());
    // A text 100 px wide gives 134; in a host of 300 that is under the cap of 268, so the pill is
    // 134 wide. Longer text wraps at the cap.
    const int natural = metrics.horizontalAdvance(text()) + 32 + 2;
    const int width = std::min(natural, maxWidth);
    setFixedWidth(width);
    const int height = heightForWidth(width) > 0 ? heightForWidth(width) : sizeHint().height();
    setFixedHeight(height);
    move((host_->width() - width) / 2, (host_->height() - height) / 2);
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
        // Runs from the local copy, so the callable does not hang on the pill's own member while
        // the action replaces or removes the toast.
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
    // Hidden at once but deleted later, since the call may come from the pill's own tap action.
    if (pill_) {
        pill_->hide();
        pill_->deleteLater();
    }
    pill_ = nullptr;
}

}  // namespace quillo
