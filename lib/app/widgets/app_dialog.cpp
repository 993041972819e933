/*
 * Builds a modal card over a host widget and hands the caller a task for its answer. Buttons, the
 * barrier and Escape all end in finish(), which completes the shared completer, hides the overlay
 * and schedules its deletion. If the overlay is destroyed first, the destructor completes the task
 * with no value, so the awaiting caller still resumes.
 */
#include "lib/app/widgets/app_dialog.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/dialog_overlay.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

constexpr int kCardMaxWidth = 310;
constexpr int kCardPadding = 24;

}  // namespace

AppDialogOverlay::AppDialogOverlay(QWidget* host, AppDialogRequest request)
    : OverlayLayer(host, true), dismissible_(request.barrierDismissible)
{
    setObjectName(QStringLiteral("appDialogOverlay"));
    const ShellColors& colors = currentShellColors();
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("appDialogCard"));
    // Reads the colours afresh on each run, as it is used both for the first styling and by
    // followTheme().
    auto restyle = [this] {
        const ShellColors& shell = currentShellColors();
        setBarrierColor(shell.barrier);
        card_->setStyleSheet(
            QStringLiteral("QFrame#appDialogCard { background: %1; border: 1px solid %2; border-radius: 24px; }")
                .arg(cssColor(shell.surface), cssColor(shell.line)));
    };
    restyle();
    followTheme(this, restyle);
    setContent(card_);
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    layout->setSpacing(0);
    // The title becomes a child of the card and is destroyed with it.
    if (request.title) {
        request.title->setParent(card_);
        layout->addWidget(request.title);
        layout->addSpacing(12);
    }
    if (!request.message.isEmpty()) {
        auto* message = new QLabel(request.message, card_);
        message->setObjectName(QStringLiteral("appDialogMessage"));
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("color: %1; font-size: 15px; background: transparent; border: none;")
                                   .arg(cssColor(colors.content)));
        layout->addWidget(message);
    }
    layout->addSpacing(24);
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    // Ends as the last primary button, or the first button when none is primary: for Cancel and a
    // primary Delete, Delete gets the focus.
    QPushButton* focus = nullptr;
    for (const AppDialogButton& spec : request.buttons) {
        auto* button = new QPushButton(spec.label, card_);
        button->setObjectName(spec.objectName);
        button->setMinimumHeight(44);
        button->setCursor(Qt::PointingHandCursor);
        if (spec.primary)
            button->setStyleSheet(filledButtonStyle(brandAccentColor()));
        else
            button->setStyleSheet(outlinedButtonStyle());
        // Copied for the click handler, because the request is gone by the time a button is
        // pressed.
        const QVariant value = spec.value;
        connect(button, &QPushButton::clicked, this, [this, value] { finish(value); });
        row->addWidget(button, 1);
        if (spec.primary || !focus)
            focus = button;
    }
    layout->addLayout(row);
    connect(this, &OverlayLayer::barrierClicked, this, [this] {
        if (dismissible_)
            finish(std::nullopt);
    });
    connect(this, &OverlayLayer::escapePressed, this, [this] {
        if (dismissible_)
            finish(std::nullopt);
    });
    // The card is measured from its layout, so this waits until all rows are in.
    layoutContent();
    show();
    raise();
    if (focus)
        focus->setFocus(Qt::OtherFocusReason);
}

AppDialogOverlay::~AppDialogOverlay()
{
    // After finish() this is a second completion of the same completer; the first answer has to
    // stand.
    completer_.complete(std::nullopt);
}

void AppDialogOverlay::finish(std::optional<QVariant> value)
{
    // The overlay lives on until its deferred deletion, so a second click or Escape can still
    // arrive; the first answer wins.
    if (finished_)
        return;
    finished_ = true;
    completer_.complete(std::move(value));
    hide();
    deleteLater();
}

void AppDialogOverlay::layoutContent()
{
    if (!card_)
        return;
    // Keeps 24 px free on each side: a host 400 wide gives the full 310, one 300 wide gives 252.
    const int width = std::max(0, std::min(kCardMaxWidth, this->width() - 48));
    card_->setFixedWidth(width);
    // The message wraps, so the height depends on the width just fixed; the plain size hint would
    // not take that into account.
    int height = card_->sizeHint().height();
    if (card_->layout()->hasHeightForWidth())
        height = card_->layout()->heightForWidth(width);
    // In a host 600 high the card gets at most 552.
    card_->setFixedHeight(std::min(height, std::max(0, this->height() - 48)));
    card_->move((this->width() - width) / 2, (this->height() - card_->height()) / 2);
}

QCoro::Task<std::optional<QVariant>> showAppDialog(const QObject* context, AppDialogRequest request)
{
    QWidget* host = overlayHostFor(context);
    // The request took over the title, so with no host to show it in it must be deleted here.
    if (!host) {
        delete request.title;
        co_return std::nullopt;
    }
    auto* dialog = new AppDialogOverlay(host, std::move(request));
    // The task is fetched before waiting, and the dialog pointer is not used afterwards, since the
    // dialog deletes itself once answered.
    QCoro::Task<std::optional<QVariant>> closing = dialog->result();
    co_return co_await std::move(closing);
}

}  // namespace quillo
