/*
 * Covers the host window with a centred card that holds a spinner. showOver makes, shows and
 * focuses the overlay and hands it to the caller, who keeps the pointer and ends it with dismiss.
 */
#include "lib/screens/chats/chat/blocking_progress_overlay.h"

#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QFrame>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kCardSize = 88;

}  // namespace

BlockingProgressOverlay::BlockingProgressOverlay(QWidget* host) : OverlayLayer(host, true)
{
    setObjectName(QStringLiteral("blockingProgressOverlay"));
    const AppThemeColors& colors = themeColorsOf(host);
    setBarrierColor(colors.barrier);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("blockingProgressCard"));
    setThemedStyleSheet(card, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QFrame#blockingProgressCard { background: %1; border-radius: 18px; }")
            .arg(themed.surface.name());
    });
    card->setFixedSize(kCardSize, kCardSize);
    auto* column = new QVBoxLayout(card);
    spinner_ = new ActivitySpinner(36, 3.5, card);
    column->addWidget(spinner_, 0, Qt::AlignCenter);
    // Set before layoutContent below, which centres the card through this pointer and does nothing
    // while it is null.
    card_ = card;
    setContent(card);
    layoutContent();
}

BlockingProgressOverlay* BlockingProgressOverlay::showOver(const QObject* context)
{
    QWidget* host = overlayHostFor(context);
    if (!host)
        return nullptr;
    auto* overlay = new BlockingProgressOverlay(host);
    overlay->show();
    overlay->raise();
    overlay->setFocus(Qt::OtherFocusReason);
    return overlay;
}

void BlockingProgressOverlay::dismiss()
{
    // Out of sight at once, deleted later from the event loop, so a handler still running in the
    // overlay can return. The caller must drop its pointer after this.
    hide();
    deleteLater();
}

void BlockingProgressOverlay::layoutContent()
{
    if (card_)
        card_->move((width() - card_->width()) / 2, (height() - card_->height()) / 2);
}

}  // namespace quillo
