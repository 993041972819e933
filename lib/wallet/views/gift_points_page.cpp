/*
 * Builds the form for gifting points to one recipient, sends the gift and leads on to the sent
 * page or a toast. Edits in the two fields go straight into the view model, and its changed signal
 * comes back to refresh(), which sets the issue line and the send button. send() raises sending_
 * and starts runSend() as a detached coroutine, which holds the page only through a QPointer
 * because the page may be deleted while the request runs. sending_ is lowered before the outcome
 * is handled, so a failed gift can be tried again.
 */
#include "lib/wallet/views/gift_points_page.h"

#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/app/widgets/components/tile_avatar.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/wallet/gift_points_view_model.h"
#include "lib/wallet/views/points_amount_input.h"
#include "lib/wallet/views/wallet_primary_button.h"
#include "lib/wallet/wallet_exception.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {

namespace {

const QString kTag = QStringLiteral("GiftPointsPage");
const QString kSentLocation = QStringLiteral("/wallet/transfer/sent");
constexpr int kMargin = 16;
constexpr int kAvatarSize = 52;
constexpr int kColumnWidth = 560;

// Plain text format matters because several labels show names of people and groups: with QLabel's
// automatic detection, a name containing tags would be rendered as rich text.
QLabel* newLabel(const QString& objectName, int pixelSize, QWidget* parent, int weight = QFont::Normal)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextFormat(Qt::PlainText);
    label->setFont(appFont(pixelSize, weight));
    return label;
}

// The lambda keeps its own copy of the colour, so it stays valid after the caller's reference is
// gone. The final text colour is worked out from the theme passed in when the lambda runs.
void setTextColor(QLabel* label, const QColor& color)
{
    setThemedStyleSheet(label, [=](const AppThemeColors& themed) {
        return QStringLiteral("QLabel { color: %1; }").arg(themeTextColor(color, themed).name());
    });
}

// Serves giftFailureText() twice, as the override for a bad request or 404 and as the fallback for
// other failures.
QString giftFailedText(const AppLocalizations& texts)
{
    return texts.pick("积分转赠失败，请检查积分余额以及接收人是否仍在此聊天中。",
                      "Points gift failed. Check your points balance and that the recipient is still in this chat.");
}

// Wraps the awaited push in a coroutine so that showGiftSent(), a plain function, can start it
// detached and return at once.
QCoro::Task<void> pushSentPage()
{
    const QString location = kSentLocation;
    auto pushing = pushRoute(location);
    co_await std::move(pushing);
}

// A small two-person symbol for the group line.
QPixmap groupSymbol(const QColor& color)
{
    // The pixmap has 28 x 28 real pixels at ratio 2, so the painter works in 14 x 14 logical
    // units. The shapes must stay inside that: the larger body starts at x 6 and is 7.5 wide,
    // ending at 13.5.
    constexpr int kSize = 14;
    QPixmap pixmap(kSize * 2, kSize * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QRectF(2, 2, 4.5, 4.5));
    painter.drawEllipse(QRectF(7.5, 1, 5, 5));
    painter.drawRoundedRect(QRectF(0.5, 7.5, 6.5, 5), 2.5, 2.5);
    painter.drawRoundedRect(QRectF(6, 7, 7.5, 6), 3, 3);
    return pixmap;
}

}  // namespace

// The failure must not be null, since rethrowing a null pointer is undefined; runSend() calls this
// only after checking it. The rethrow serves just to read the type and status. An exception that
// is not a WalletException, or one with another status, leaves the options without an override
// from here.
std::optional<QString> giftFailureText(const AppLocalizations& texts, std::exception_ptr failure)
{
    ErrorMessageOptions options;
    try {
        std::rethrow_exception(failure);
    } catch (const WalletException& error) {
        const std::optional<int> status = error.statusCode();
        if (status == 403)
            options.override =
                texts.pick("当前聊天可能限制了积分转赠。", "Points gifts may be restricted in this chat.");
        else if (error.isBadRequest() || status == 404)
            options.override = giftFailedText(texts);
    } catch (...) {
    }
    return errorMessageOfException(failure, giftFailedText(texts), options);
}

// With 2 pages to close and only one that can be popped, the first round pops and the second does
// nothing, then the sent page is pushed on what remains. With 0 or less it goes to the location
// instead of pushing, and nothing is popped.
void showGiftSent(int pagesToClose)
{
    if (pagesToClose < 1) {
        goToLocation(kSentLocation);
        return;
    }
    for (int i = 0; i < pagesToClose; ++i) {
        if (routerCanPop())
            routerPopIfPossible();
    }
    startDetached(pushSentPage(), kTag, QStringLiteral("push sent page"));
}

// The target is handed to the view model and read back from it, so the labels and the request
// start from the same data. The widgets must all exist before the closing refresh() call, which
// uses the issue line and the send button.
GiftPointsPage::GiftPointsPage(GiftTarget target, QWidget* parent)
    : QWidget(parent), viewModel_(ServiceLocator::instance().get<GiftPointsViewModel>(target))
{
    setObjectName(QStringLiteral("giftPointsPage"));
    const AppLocalizations texts = appTextsOf(this);
    const AppThemeColors& colors = themeColorsOf(this);
    const GiftTarget& shown = viewModel_->target();

    auto* scroll = new QScrollArea();
    scroll->setObjectName(QStringLiteral("giftPointsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget();
    auto* outer = new QHBoxLayout(content);
    outer->setContentsMargins(kMargin, 20, kMargin, 24);
    auto* form = new QWidget(content);
    form->setMaximumWidth(kColumnWidth);
    form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // The form takes nearly the whole width until it reaches its 560 maximum; then the two outer
    // stretches share the rest and keep it centred. With 928 available, about 184 is left on each
    // side.
    outer->addStretch(1);
    outer->addWidget(form, 100);
    outer->addStretch(1);

    // 1. The recipient.
    auto* avatar = new TileAvatar(shown.displayName, shown.avatarUrl, kAvatarSize, form);
    avatar->setObjectName(QStringLiteral("giftPointsAvatar"));
    column->addWidget(avatar, 0, Qt::AlignHCenter);
    recipient_ = newLabel(QStringLiteral("giftPointsRecipient"), 16, form, QFont::Bold);
    recipient_->setAlignment(Qt::AlignCenter);
    recipient_->setWordWrap(true);
    recipient_->setText(texts.pick("转赠积分给 %1", "Gift points to %1").arg(shown.displayName));
    setTextColor(recipient_, colors.appBarText);
    column->addWidget(recipient_);
    if (shown.group) {
        auto* groupRow = new QHBoxLayout();
        groupRow->setSpacing(4);
        auto* icon = new QLabel(form);
        icon->setObjectName(QStringLiteral("giftPointsGroupIcon"));
        icon->setPixmap(groupSymbol(colors.secondaryText));
        groupLine_ = newLabel(QStringLiteral("giftPointsGroup"), 12, form);
        // Both values go into one arg() call, which replaces the markers in a single pass. A group
        // named "Team %2" with 5 members reads "in Team %2 (5)"; chained calls would put the count
        // into the name as well.
        groupLine_->setText(texts.pick("在 %1（%2）", "in %1 (%2)")
                                .arg(shown.group->groupName, QString::number(shown.group->memberCount)));
        setTextColor(groupLine_, colors.secondaryText);
        groupRow->addStretch(1);
        groupRow->addWidget(icon);
        groupRow->addWidget(groupLine_);
        groupRow->addStretch(1);
        column->addLayout(groupRow);
    }

    // 2. The card: the amount, the issue, the note.
    auto* card = new QWidget(form);
    card->setObjectName(QStringLiteral("giftPointsCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and rounded corners on the card itself, while the
    // QLineEdit rule reaches down to line edits inside it, so the card's surface shows through
    // them.
    setThemedStyleSheet(card, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("#giftPointsCard { background: %1; border-radius: 12px; }"
                              " QLineEdit { background: transparent; color: %2; border: none; padding: 0; }")
            .arg(themed.surface.name(), themed.appBarText.name());
    });
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(kMargin, 16, kMargin, 12);
    cardColumn->setSpacing(10);
    QLabel* amountTitle = newLabel(QStringLiteral("giftPointsAmountTitle"), 14, card, QFont::Bold);
    amountTitle->setText(texts.pick("积分数量", "Points amount"));
    setTextColor(amountTitle, colors.appBarText);
    cardColumn->addWidget(amountTitle);
    auto* amountRow = new QHBoxLayout();
    amountRow->setSpacing(8);
    amountInput_ = new PointsAmountInput(QStringLiteral("giftPointsAmountInput"), card);
    amountInput_->setFont(appFont(32, QFont::Bold));
    amountInput_->setMinimumHeight(48);
    QLabel* unit = newLabel(QStringLiteral("giftPointsAmountUnit"), 15, card);
    unit->setText(texts.pick("积分", "points"));
    setTextColor(unit, colors.secondaryText);
    amountRow->addWidget(amountInput_, 1);
    amountRow->addWidget(unit, 0, Qt::AlignVCenter);
    cardColumn->addLayout(amountRow);
    // The text is fixed here and refresh() only shows or hides the label. A hidden widget takes no
    // room in the layout, so the divider and note move up when the amount has no issue.
    issue_ = newLabel(QStringLiteral("giftPointsIssue"), 12, card);
    issue_->setText(texts.pick("积分不足", "Not enough points"));
    setTextColor(issue_, colors.error);
    cardColumn->addWidget(issue_);
    auto* divider = new QFrame(card);
    divider->setFixedHeight(1);
    setThemedStyleSheet(divider, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QFrame { background: %1; border: none; }").arg(themed.line.name());
    });
    cardColumn->addWidget(divider);
    noteInput_ = new QLineEdit(card);
    noteInput_->setObjectName(QStringLiteral("giftPointsNoteInput"));
    noteInput_->setMaxLength(kNoteLimit);
    noteInput_->setFont(appFont(15));
    noteInput_->setMinimumHeight(36);
    noteInput_->setPlaceholderText(texts.pick("添加备注", "Add note"));
    cardColumn->addWidget(noteInput_);
    column->addWidget(card);

    // 3. The send button.
    column->addSpacing(12);
    sendButton_ = new WalletPrimaryButton(QStringLiteral("giftPointsSendButton"), form);
    sendButton_->setText(texts.pick("积分转赠", "Gift points"));
    column->addWidget(sendButton_);

    // 4. The closing note.
    closingNote_ = newLabel(QStringLiteral("giftPointsClosingNote"), 12, form);
    closingNote_->setAlignment(Qt::AlignCenter);
    closingNote_->setWordWrap(true);
    // The group and direct cases differ in content: a group gift is seen by others, so the text
    // names the one member who can claim it.
    if (shown.group) {
        closingNote_->setText(texts
                                  .pick("积分转赠会显示在群聊中，只有 %1 可以领取。",
                                        "The points gift appears in the group chat. Only %1 can claim it.")
                                  .arg(shown.displayName));
    } else {
        closingNote_->setText(texts.pick("积分转赠发出后无法撤回。", "Points gifts can't be recalled once sent."));
    }
    setTextColor(closingNote_, colors.secondaryText);
    column->addWidget(closingNote_);
    column->addStretch(1);
    // The scroll area takes ownership of the content here. The content's layout is already in
    // place, as QScrollArea requires for the widget to be shown properly.
    scroll->setWidget(content);
    setThemedStyleSheet(scroll, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: %1; }")
            .arg(themed.pageBackground.name());
    });

    frame_ = new AppBackButton(texts.pick("积分转赠", "Gift points"), scroll, QStringLiteral("/wallet/transfer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    connect(amountInput_, &PointsAmountInput::amountEdited, this,
            [this](const QString& text) { viewModel_->setAmountText(text); });
    // textEdited fires for the user's edits but not for setText(), so text set by code would not
    // reach the view model through this connection.
    connect(noteInput_, &QLineEdit::textEdited, this, [this](const QString& text) { viewModel_->setNote(text); });
    // Return in the note only ends editing; it does not send the gift.
    connect(noteInput_, &QLineEdit::returnPressed, noteInput_, [this] { noteInput_->clearFocus(); });
    connect(sendButton_, &QAbstractButton::clicked, this, &GiftPointsPage::send);
    connect(viewModel_.get(), &ViewModelBase::changed, this, &GiftPointsPage::refresh);
    // Sets the first state of the issue line and button, which would otherwise wait for the view
    // model's first change.
    refresh();
}

GiftPointsPage::~GiftPointsPage()
{
    // The view model is held by a shared pointer, so releasing it need not end it; dispose() does
    // so explicitly. The child widgets still exist at this point, as Qt deletes them later in the
    // base destructor.
    viewModel_->dispose();
}

void GiftPointsPage::refresh()
{
    issue_->setVisible(viewModel_->issue().has_value());
    sendButton_->setEnabled(viewModel_->canSubmit() && !sending_);
}

// The checks are repeated here because this method is public and can be called without the button.
// Setting sending_ before submit() makes a second call return early, even one that arrives while
// submit() is running.
void GiftPointsPage::send()
{
    if (sending_ || !viewModel_->amount() || viewModel_->issue())
        return;
    sending_ = true;
    refresh();
    startDetached(runSend(QPointer<GiftPointsPage>(this), viewModel_->submit()), kTag, QStringLiteral("send"));
}

// Static, so the coroutine has no hidden use of the page's this pointer; after the await the page
// is reached only through the QPointer, which becomes null when the page is deleted.
QCoro::Task<void> GiftPointsPage::runSend(QPointer<GiftPointsPage> page,
                                          QCoro::Task<std::optional<GiftPointsResult>> sending)
{
    std::optional<GiftPointsResult> result;
    std::exception_ptr failure;
    try {
        result = co_await std::move(sending);
    } catch (...) {
        // The exception is stored rather than handled here, so success and failure both pass the
        // page check below first.
        failure = std::current_exception();
    }
    // The page went meanwhile: no toast, no navigation.
    if (!page || !page->isVisible()) {
        // A page that is hidden but alive still gets its flag lowered; otherwise send() would
        // refuse every later try once it is shown again.
        if (page) {
            page->sending_ = false;
            page->refresh();
        }
        co_return;
    }
    page->sending_ = false;
    page->refresh();
    if (failure) {
        const AppLocalizations texts = appTextsOf(page.data());
        const std::optional<QString> text = giftFailureText(texts, failure);
        if (text)
            showToast(*text);
        co_return;
    }
    // An empty result without an exception ends quietly, with the button restored. The page is not
    // used after this call, since closing pages may delete it.
    if (result)
        showGiftSent(result->request.pagesToClose);
}

}  // namespace quillo
