/*
 * Shows a dialog card above a host widget and delivers its answer as a bool. The factories
 * confirmation and information call build for the card with sign, title, message and an empty
 * button row, then add the buttons, lay out and show. Plain buttons, the barrier and Escape all
 * end in finish, which hides the overlay, schedules its deletion and completes the result; a
 * caller's own action gets a close function that leads there too. WidgetDialogHooks wraps this for
 * coroutines, which wait for that result. DialogButton wraps and shrinks its label to fit.
 */
#include "lib/app/widgets/dialog_overlay.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>

namespace quillo {
namespace {

constexpr int kCardMaxWidth = 310;
constexpr int kCardPadding = 24;

QColor withOpacity(QColor color, double opacity)
{
    // Replaces the alpha instead of multiplying it, so a colour that was already translucent loses
    // its old value.
    color.setAlphaF(opacity);
    return color;
}

QColor accentFor(bool destructive)
{
    // The same accent colours the sign and the confirm button of a confirmation.
    return destructive ? currentShellColors().destructive : brandAccentColor();
}

QLabel* plainLabel(const QString& text, int pixelSize, bool bold, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Titles and messages may come from the server: shown as plain text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // Wrapping makes the label's height depend on its width, which is why layoutContent asks the
    // layout for heightForWidth.
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

QPushButton* cardButton(const QString& text, const QString& style, const QString& name, QWidget* parent)
{
    auto* button = new DialogButton(text, parent);
    button->setObjectName(name);
    button->setFixedHeight(44);
    button->setMinimumWidth(0);
    button->setStyleSheet(style);
    button->setCursor(Qt::PointingHandCursor);
    // Takes focus by Tab and by click; keyPressEvent relies on the focused button to know what
    // Return should press.
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

// Runs the caller's action for a button, or closes with the default answer.
// The close function outlives nothing: once the dialog is gone it does nothing.
void connectAction(QPushButton* button, DialogOverlay* dialog, const ConfirmDialogRequest::Action& action,
                   bool defaultAnswer)
{
    // The action is captured by value because the request may be gone by the time of the click.
    // With the dialog as context, the connection ends when the dialog does.
    QObject::connect(button, &QPushButton::clicked, dialog, [dialog, action, defaultAnswer]() {
        if (!action) {
            dialog->finish(defaultAnswer);
            return;
        }
        // The action may keep the close function and call it later, for example after a request
        // has finished. It therefore holds a QPointer and not the bare dialog pointer.
        const QPointer<DialogOverlay> guard(dialog);
        action([guard](bool answer) {
            if (guard)
                guard->finish(answer);
        });
    });
}

}  // namespace

// Returns a style sheet with the fill, a darker 2 px border on focus and the fill at 40 % opacity
// when disabled. The side padding of 8 px matches the inset in DialogButton::labelRect; change the
// two together.
QString filledButtonStyle(const QColor& fill)
{
    return QStringLiteral(
               "QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 14px; font-size: 14px;"
               " font-weight: 600; padding: 0 8px; }"
               "QPushButton:focus { border: 2px solid %2; }"
               "QPushButton:disabled { background: %3; }")
        .arg(cssColor(fill), cssColor(fill.darker(140)), cssColor(withOpacity(fill, 0.4)));
}

QString outlinedButtonStyle()
{
    // Colours are read at the time of the call, so the returned text holds the theme of that
    // moment.
    const ShellColors& colors = currentShellColors();
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 14px;"
                          " font-size: 14px; font-weight: 600; padding: 0 8px; }"
                          "QPushButton:focus { border: 2px solid %3; }"
                          "QPushButton:disabled { color: %4; }")
        .arg(cssColor(colors.title), cssColor(colors.line), cssColor(brandAccentColor()),
             cssColor(withOpacity(colors.title, 0.4)));
}

namespace {

constexpr int kLabelFlags = Qt::AlignCenter | Qt::TextWordWrap;
constexpr int kLargestLabel = 14;
constexpr int kSmallestLabel = 8;

int linesOf(const QFont& font, const QRect& area, const QString& text)
{
    const QFontMetrics metrics(font);
    // The very tall box lets the text wrap at the area's width without its height being limited,
    // so the true need is measured.
    const QRect needed = metrics.boundingRect(QRect(0, 0, area.width(), 100000), kLabelFlags, text);
    // Adding half a line before dividing rounds to the nearest count: with a spacing of 17, a
    // height of 33 gives (33 + 8) / 17 = 2. An empty label still counts as one line.
    return std::max(1, (needed.height() + metrics.lineSpacing() / 2) / metrics.lineSpacing());
}

bool fits(const QFont& font, const QRect& area, const QString& text)
{
    const QFontMetrics metrics(font);
    const QRect needed = metrics.boundingRect(QRect(0, 0, area.width(), 100000), kLabelFlags, text);
    // The width is checked as well, because a single long word cannot wrap and may stick out of
    // the area.
    return linesOf(font, area, text) <= 2 && needed.width() <= area.width() && needed.height() <= area.height();
}

}  // namespace

DialogButton::DialogButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

QRect DialogButton::labelRect() const
{
    // A button of 136 × 44 leaves 120 × 40 for the label. Measuring, clipping and drawing all use
    // this rectangle.
    return rect().adjusted(8, 2, -8, -2);
}

QFont DialogButton::fontOfSize(int pixelSize) const
{
    QFont labelFont = font();
    labelFont.setPixelSize(pixelSize);
    labelFont.setWeight(QFont::DemiBold);
    return labelFont;
}

int DialogButton::fittedPixelSize() const
{
    const QRect area = labelRect();
    // Tries 14 down to 9 and takes the first size that fits in two lines. 8 is returned without a
    // test, so a very long label can still be too big; paintEvent clips it.
    for (int size = kLargestLabel; size > kSmallestLabel; --size) {
        if (fits(fontOfSize(size), area, text()))
            return size;
    }
    return kSmallestLabel;
}

int DialogButton::fittedLineCount() const
{
    return linesOf(fontOfSize(fittedPixelSize()), labelRect(), text());
}

void DialogButton::paintEvent(QPaintEvent*)
{
    // The style draws the button without its text; the label is drawn here
    // so that it can wrap and shrink. Labels are plain text.
    QPainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text.clear();
    // The option without text still carries the state, so the background, border, focus and
    // disabled looks come from the style sheet.
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
    painter.setFont(fontOfSize(fittedPixelSize()));
    // The style no longer paints the label, so the disabled text colour has to be chosen here.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.setClipRect(labelRect());
    painter.drawText(labelRect(), kLabelFlags, text());
}

// A fixed 56 × 56 disc with a 28 × 28 glyph centred in it, 14 px from each side. The fixed
// coordinates in paintEvent depend on that size.
DialogSignView::DialogSignView(DialogSign sign, QIcon icon, QColor accent, QColor background, QWidget* parent)
    : QWidget(parent), sign_(sign), icon_(std::move(icon)), accent_(accent), background_(background)
{
    setObjectName(QStringLiteral("dialogSign"));
    setFixedSize(56, 56);
}

void DialogSignView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(background_);
    painter.drawEllipse(rect());
    const QRectF glyph(14, 14, 28, 28);
    // A given icon wins over the drawn sign and is painted with its own colours, without the
    // accent.
    if (!icon_.isNull()) {
        icon_.paint(&painter, glyph.toRect());
        return;
    }
    // The round cap turns each drawPoint below into a dot of 2.6 px; the signs use it for the
    // point of their mark.
    QPen pen(accent_, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (sign_) {
    case DialogSign::Warning: {
        QPainterPath triangle;
        triangle.moveTo(28, 16);
        triangle.lineTo(40, 38);
        triangle.lineTo(16, 38);
        triangle.closeSubpath();
        painter.drawPath(triangle);
        painter.drawLine(QPointF(28, 23), QPointF(28, 30));
        painter.drawPoint(QPointF(28, 34.5));
        break;
    }
    case DialogSign::Error:
        painter.drawEllipse(glyph.adjusted(1, 1, -1, -1));
        painter.drawLine(QPointF(28, 21), QPointF(28, 29.5));
        painter.drawPoint(QPointF(28, 34.5));
        break;
    case DialogSign::Information:
    // Automatic is normally resolved in confirmation; a view created with it directly draws the
    // information sign.
    case DialogSign::Automatic:
        painter.drawEllipse(glyph.adjusted(1, 1, -1, -1));
        painter.drawPoint(QPointF(28, 21.5));
        painter.drawLine(QPointF(28, 26.5), QPointF(28, 35));
        break;
    }
}

DialogOverlay::DialogOverlay(QWidget* host, bool dismissible) : OverlayLayer(host, true), dismissible_(dismissible)
{
    setObjectName(QStringLiteral("dialogOverlay"));
    setBarrierColor(currentShellColors().barrier);
    // The barrier colour is a stored value, so it has to be set again whenever the theme changes.
    followTheme(this, [this] { setBarrierColor(currentShellColors().barrier); });
    // The barrier and Escape go straight to finish(false) and do not run the request's onCancel.
    // When the dialog is not dismissible, both are ignored.
    connect(this, &OverlayLayer::barrierClicked, this, [this]() {
        if (dismissible_)
            finish(false);
    });
    connect(this, &OverlayLayer::escapePressed, this, [this]() {
        if (dismissible_)
            finish(false);
    });
}

DialogOverlay::~DialogOverlay()
{
    // If the dialog is destroyed before anyone has answered, the result still completes, with
    // false, so waiting code is not left hanging.
    completer_.complete(false);
}

// Builds everything except the buttons. It must run before buttonRow_ is used, and the caller has
// to run layoutContent once the buttons are in, because they add to the card's height.
void DialogOverlay::build(const QString& title, const QString& message, QWidget* sign, int spacing)
{
    const ShellColors& colors = currentShellColors();
    card_ = new QFrame(this);
    card_->setObjectName(QStringLiteral("dialogCard"));
    setThemedStyleSheet(card_, [](const AppThemeColors&) {
        const ShellColors& shell = currentShellColors();
        return QStringLiteral("QFrame#dialogCard { background: %1; border: 1px solid %2; border-radius: 24px; }")
            .arg(cssColor(shell.surface), cssColor(shell.line));
    });
    auto* layout = new QVBoxLayout(card_);
    layout->setContentsMargins(kCardPadding, kCardPadding, kCardPadding, kCardPadding);
    // No automatic spacing: the gaps are exactly the 16, 8 and caller-given values added below.
    layout->setSpacing(0);
    // The sign arrives without a parent; the card owns it from here on.
    sign->setParent(card_);
    layout->addWidget(sign, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* titleLabel = plainLabel(title, 20, true, colors.title, card_);
    titleLabel->setObjectName(QStringLiteral("dialogTitle"));
    layout->addWidget(titleLabel);
    layout->addSpacing(8);
    auto* messageLabel = plainLabel(message, 15, false, colors.content, card_);
    messageLabel->setObjectName(QStringLiteral("dialogMessage"));
    layout->addWidget(messageLabel);
    layout->addSpacing(spacing);
    buttonRow_ = new QWidget(card_);
    auto* row = new QHBoxLayout(buttonRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    layout->addWidget(buttonRow_);
    setContent(card_);
}

DialogOverlay* DialogOverlay::confirmation(QWidget* host, const ConfirmDialogRequest& request)
{
    auto* dialog = new DialogOverlay(host, true);
    const bool dark = AppAppearance::isDark();
    const QColor accent = accentFor(request.destructive);
    // The caller's background comes first. Otherwise a destructive dialog uses a faint accent in
    // the dark theme and a fixed light tint in the light one, and other dialogs use the accent at
    // 12 %. QColor ignores the alpha of a plain RGB number, so the tint is opaque.
    QColor background;
    if (request.iconBackground)
        background = *request.iconBackground;
    else if (request.destructive)
        background = dark ? withOpacity(accent, 0.14) : QColor(0xFEECEB);
    else
        background = withOpacity(accent, 0.12);
    DialogSign sign = request.sign;
    if (sign == DialogSign::Automatic)
        sign = request.destructive ? DialogSign::Warning : DialogSign::Information;
    auto* signView = new DialogSignView(sign, request.icon, accent, background);
    dialog->build(request.title, request.message, signView, request.spacing);
    const AppLocalizations texts = appTextsOf(host);
    const QString cancelText = request.cancelLabel.value_or(texts.pick("取消", "Cancel"));
    auto* cancel =
        cardButton(cancelText, outlinedButtonStyle(), QStringLiteral("dialogCancelButton"), dialog->buttonRow_);
    auto* confirm = cardButton(request.confirmLabel, filledButtonStyle(accent), QStringLiteral("dialogConfirmButton"),
                               dialog->buttonRow_);
    auto* row = static_cast<QHBoxLayout*>(dialog->buttonRow_->layout());
    // Equal stretch gives both buttons the same width whatever their labels; a long label shrinks
    // inside its button.
    row->addWidget(cancel, 1);
    row->addWidget(confirm, 1);
    connectAction(cancel, dialog, request.onCancel, false);
    connectAction(confirm, dialog, request.onConfirm, true);
    // Run after the buttons are added, so that the card's height includes their row.
    dialog->layoutContent();
    dialog->show();
    dialog->raise();
    // With the focus here, Return confirms at once through keyPressEvent.
    confirm->setFocus(Qt::OtherFocusReason);
    return dialog;
}

DialogOverlay* DialogOverlay::information(QWidget* host, const InfoDialogRequest& request)
{
    auto* dialog = new DialogOverlay(host, request.dismissible);
    const bool dark = AppAppearance::isDark();
    const QColor red = accentFor(true);
    const QColor background = dark ? withOpacity(red, 0.14) : QColor(0xFEECEB);
    auto* signView = new DialogSignView(DialogSign::Error, QIcon(), red, background);
    dialog->build(request.title, request.message, signView, 24);
    const AppLocalizations texts = appTextsOf(host);
    auto* ok = cardButton(texts.pick("好的", "OK"), filledButtonStyle(brandAccentColor()),
                          QStringLiteral("dialogOkButton"), dialog->buttonRow_);
    static_cast<QHBoxLayout*>(dialog->buttonRow_->layout())->addWidget(ok, 1);
    // Closing this dialog carries no choice, so the button gives the same false as the barrier or
    // Escape.
    connect(ok, &QPushButton::clicked, dialog, [dialog]() { dialog->finish(false); });
    dialog->layoutContent();
    dialog->show();
    dialog->raise();
    ok->setFocus(Qt::OtherFocusReason);
    return dialog;
}

void DialogOverlay::layoutContent()
{
    // There is nothing to place until build has made the card.
    if (!card_)
        return;
    // A host 400 wide gives the full 310, one 320 wide gives 272, and below 48 the width stops at
    // 0.
    const int width = std::max(0, std::min(kCardMaxWidth, this->width() - 48));
    card_->setFixedWidth(width);
    // The wrapped labels need the height for this exact width; sizeHint is the fallback when the
    // layout reports none.
    const int height = card_->layout()->heightForWidth(width) > 0 ? card_->layout()->heightForWidth(width)
                                                                  : card_->sizeHint().height();
    // Keeps 24 px free above and below. On a low host the card is made shorter than its content
    // asks for.
    card_->setFixedHeight(std::min(height, std::max(0, this->height() - 48)));
    card_->move((this->width() - width) / 2, (this->height() - card_->height()) / 2);
}

void DialogOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Return presses the focused button, so it can cancel as well as confirm. If the focus is
        // not on a button, the key goes on to OverlayLayer.
        if (auto* button = qobject_cast<QPushButton*>(focusWidget())) {
            event->accept();
            button->click();
            return;
        }
    }
    OverlayLayer::keyPressEvent(event);
}

void DialogOverlay::finish(bool confirmed)
{
    // The first answer wins: a second click or a late close function changes nothing.
    if (finished_)
        return;
    finished_ = true;
    hide();
    // finish usually runs inside the clicked signal of a child button, so deleting at once would
    // destroy the sender while it is still in use.
    deleteLater();
    // Completed last, so code that resumes from here finds the dialog hidden and marked as
    // finished.
    completer_.complete(confirmed);
}

// The request is taken by value because a coroutine's references could dangle once it is
// suspended. Without a host nothing can be shown and the answer is false, the same as a cancel.
QCoro::Task<bool> WidgetDialogHooks::confirm(ConfirmDialogRequest request)
{
    QWidget* host = overlayHostFor(nullptr);
    if (!host)
        co_return false;
    DialogOverlay* dialog = DialogOverlay::confirmation(host, request);
    // The result is fetched before waiting; the dialog deletes itself after the answer, so its
    // pointer must not be used after the co_await.
    QCoro::Task<bool> answer = dialog->result();
    co_return co_await std::move(answer);
}

QCoro::Task<void> WidgetDialogHooks::inform(InfoDialogRequest request)
{
    QWidget* host = overlayHostFor(nullptr);
    if (!host)
        co_return;
    DialogOverlay* dialog = DialogOverlay::information(host, request);
    QCoro::Task<bool> closed = dialog->result();
    // The bool only marks the closing and is dropped; without a host the function returns at once.
    co_await std::move(closed);
}

}  // namespace quillo
