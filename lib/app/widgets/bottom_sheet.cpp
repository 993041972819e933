/*
 * Lays a framed sheet along the bottom edge of an overlay and hands its result to whoever awaits
 * it. showBottomSheet finds a host, creates the overlay and awaits the result; a barrier click,
 * Escape or closeBottomSheet lead to close(), which completes it. Destruction without close()
 * completes it with an invalid QVariant.
 */
#include "lib/app/widgets/bottom_sheet.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QVBoxLayout>

#include <algorithm>

namespace quillo {

BottomSheetOverlay::BottomSheetOverlay(QWidget* host, QWidget* content, const BottomSheetOptions& options)
    : OverlayLayer(host, true), sheet_(new QFrame(this)), heightFraction_(options.heightFraction),
      scrollControlled_(options.scrollControlled), maxWidth_(options.maxWidth)
{
    setObjectName(QStringLiteral("bottomSheetOverlay"));
    sheet_->setObjectName(QStringLiteral("bottomSheet"));
    // The barrier and the ground are the theme's, also after a change of theme.
    auto restyle = [this, barrier = options.barrierColor, transparent = options.transparent,
                    radius = options.cornerRadius] {
        const ShellColors& colors = currentShellColors();
        setBarrierColor(barrier.value_or(colors.barrier));
        sheet_->setStyleSheet(QStringLiteral("QFrame#bottomSheet { background: %1; border-top-left-radius: %2px;"
                                             " border-top-right-radius: %2px; }")
                                  .arg(transparent ? QStringLiteral("transparent") : cssColor(colors.surface))
                                  .arg(radius));
    };
    restyle();
    followTheme(this, restyle);
    auto* layout = new QVBoxLayout(sheet_);
    layout->setContentsMargins(options.margins);
    content->setParent(sheet_);
    layout->addWidget(content);
    setContent(sheet_);
    if (options.dismissible) {
        connect(this, &OverlayLayer::barrierClicked, this, [this]() { close(QVariant()); });
        connect(this, &OverlayLayer::escapePressed, this, [this]() { close(QVariant()); });
    }
    layoutContent();
    // Shown before the focus calls, since a hidden widget cannot take the focus; the last call
    // moves it from the overlay to a focusable child, if there is one.
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    focusNextPrevChild(true);
}

BottomSheetOverlay::~BottomSheetOverlay()
{
    completer_.complete(QVariant());
}

// The first call decides the result and later ones do nothing. Deletion is deferred because the
// caller may be a button inside the sheet whose click is still being handled. The result is
// completed last, when the sheet is already hidden and marked closed.
void BottomSheetOverlay::close(const QVariant& result)
{
    if (closed_)
        return;
    closed_ = true;
    hide();
    deleteLater();
    completer_.complete(result);
}

void BottomSheetOverlay::setHeightFraction(double fraction)
{
    heightFraction_ = fraction;
    layoutContent();
}

// The sheet is centred and touches the bottom: in a 1000 x 800 overlay with a maximum width of 640
// and a fraction of 0.5 it gets x 180, y 400 and 640 x 400.
void BottomSheetOverlay::layoutContent()
{
    const int width = std::min(this->width(), maxWidth_);
    if (heightFraction_ > 0) {
        const int height = static_cast<int>(this->height() * heightFraction_);
        sheet_->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
        return;
    }
    // The layout answers -1 when nothing in it depends on the width; the size hint serves then.
    const int wanted = sheet_->layout()->heightForWidth(width) > 0 ? sheet_->layout()->heightForWidth(width)
                                                                   : sheet_->sizeHint().height();
    // Not scroll-controlled: at most nine sixteenths of the window.
    const int height = std::min(wanted, scrollControlled_ ? this->height() : this->height() * 9 / 16);
    sheet_->setGeometry((this->width() - width) / 2, this->height() - height, width, height);
}

QCoro::Task<QVariant> showBottomSheet(QWidget* anchor, QWidget* content, BottomSheetOptions options)
{
    QWidget* host = nullptr;
    if (options.useRootNavigator || !anchor)
        host = overlayHostFor(anchor);
    else
        host = anchor->window();
    // The content has no sheet to own it here, so it is deleted; the caller sees the same invalid
    // result as on a dismissal.
    if (!host) {
        delete content;
        co_return QVariant();
    }
    auto* sheet = new BottomSheetOverlay(host, content, options);
    QCoro::Task<QVariant> closed = sheet->result();
    co_return co_await std::move(closed);
}

// Starts at `inside` itself and closes the nearest sheet around it, so of nested sheets only the
// inner one closes. A null `inside` gives false.
bool closeBottomSheet(QWidget* inside, const QVariant& result)
{
    for (QWidget* widget = inside; widget; widget = widget->parentWidget()) {
        if (auto* sheet = qobject_cast<BottomSheetOverlay*>(widget)) {
            sheet->close(result);
            return true;
        }
    }
    return false;
}

}  // namespace quillo
