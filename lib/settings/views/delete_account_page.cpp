/*
 * Shows what deleting the account means, asks for the password and a ticked acknowledgement, and
 * runs the deletion. Text edits, the tick, the eye and setDeleting() all end in refresh(), which
 * derives the button's state from canSubmit() and deleting_. submit() starts a detached coroutine
 * that asks for confirmation, calls the repository and then signs out or reports the failure. That
 * coroutine holds the page weakly and checks it after each wait before touching it. The small
 * widgets before the page paint the notice and the acknowledgement themselves.
 */
#include "lib/settings/views/delete_account_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/activity_spinner.h"
#include "lib/app/widgets/components/app_back_button.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/session/sign_out.h"
#include "lib/settings/account_repository.h"
#include "lib/settings/account_security_rules.h"
#include "lib/settings/views/account_security_symbols.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("DeleteAccountPage");

// Used for the notice card and for the icon's background in the confirmation dialog, so the two
// match in both themes.
QColor noticeTint(bool dark)
{
    return dark ? QColor(0x45, 0x16, 0x16) : QColor(0xFE, 0xF2, 0xF2);
}

// The symbol at a fixed size in a colour, taking no clicks.
class SymbolMark : public QWidget {
public:
    SymbolMark(SecuritySymbol symbol, int size, QWidget* parent) : QWidget(parent), symbol_(symbol)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor& color)
    {
        color_ = color;
        // paintEvent() reads color_, so a new colour shows only after a repaint.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        drawSecuritySymbol(painter, symbol_, QRectF(rect()), color_);
    }

private:
    SecuritySymbol symbol_;
    QColor color_;
};

// A rounded card of one colour.
class TintedCard : public QWidget {
public:
    explicit TintedCard(QWidget* parent) : QWidget(parent) {}
    void setTint(const QColor& tint)
    {
        tint_ = tint;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint_);
        painter.drawRoundedRect(QRectF(rect()), 16, 16);
    }

private:
    QColor tint_;
};

QIcon binIcon(const QColor& color)
{
    QPixmap pixmap(QSize(56, 56));
    // A new pixmap's contents are undefined until it is filled; transparent lets the dialog's icon
    // background show around the symbol.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A margin of 6 on each side: 6 + 44 + 6 = 56.
    drawSecuritySymbol(painter, SecuritySymbol::Bin, QRectF(6, 6, 44, 44), color);
    return QIcon(pixmap);
}

void setLabelColor(QLabel* label, const QColor& color)
{
    // Works on a copy of the label's own palette, so its other roles keep their colours.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

// ---------------------------------------------------------------- notice item

DeletionNoticeItem::DeletionNoticeItem(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deletionNoticeItem"));
    auto* layout = new QHBoxLayout(this);
    // The left margin keeps the text clear of the marker, which paintEvent() draws from x = 2 to x
    // = 7.
    layout->setContentsMargins(15, 0, 0, 0);
    label_ = new QLabel(this);
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    label_->setFont(appFont(14));
    layout->addWidget(label_, 1);
}

void DeletionNoticeItem::setText(const QString& text)
{
    label_->setText(text);
    // Sets the colour along with the text; restyle() sets it again when the theme changes.
    setLabelColor(label_, themeColorsOf(this).appBarText);
}

void DeletionNoticeItem::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(themeColorsOf(this).error);
    // Level with the middle of the first line.
    const qreal middle = label_->geometry().top() + QFontMetricsF(label_->font()).height() / 2.0;
    // Half the marker's size above the middle. With the label at the top and a font height of 18,
    // the middle is 9 and the marker spans 6.5 to 11.5, beside the first line even when the text
    // wraps.
    painter.drawRoundedRect(QRectF(2, middle - 2.5, 5, 5), 1.5, 1.5);
}

// ---------------------------------------------------------------- acknowledgement

AcknowledgementBox::AcknowledgementBox(QWidget* parent) : QCheckBox(parent)
{
    setObjectName(QStringLiteral("deletionAcknowledgement"));
    setCursor(Qt::PointingHandCursor);
    setFont(appFont(14));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The text wraps, so a narrower box needs more height. The layout asks heightForWidth() only
    // when the size policy says so.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QRect AcknowledgementBox::boxRect() const
{
    return QRect(0, 0, kBox, kBox);
}

// Measures the wrapped text for a given width. Both heightForWidth() and paintEvent() use it, so
// the height reserved and the text drawn follow the same wrapping.
QRect AcknowledgementBox::textRect(int width) const
{
    const int left = kBox + 10;
    const QFontMetrics metrics(font());
    // The great height keeps the measurement from being limited vertically, and the width is held
    // to at least 1 when the widget is narrower than the box and its gap.
    const QRect bounds =
        metrics.boundingRect(QRect(left, 0, std::max(1, width - left), 10000), Qt::TextWordWrap, text());
    // The first line sits level with the box.
    const int top = std::max(0, (kBox - metrics.height()) / 2);
    // Returns the full available width, not the measured one, so that drawing breaks the lines
    // where measuring did.
    return QRect(left, top, std::max(1, width - left), bounds.height());
}

int AcknowledgementBox::heightForWidth(int width) const
{
    const QRect text = textRect(width);
    // QRect::bottom() is the last row inside, hence the + 1: a text at top 3 with height 40 has
    // bottom 42 and needs 43 rows. Short text still leaves room for the box.
    return std::max(kBox, text.bottom() + 1);
}

QSize AcknowledgementBox::sizeHint() const
{
    // Only a starting width for the hint; the layout asks for the height again with the width it
    // really gives.
    const int width = 320;
    return QSize(width, heightForWidth(width));
}

QSize AcknowledgementBox::minimumSizeHint() const
{
    return QSize(kBox + 60, kBox);
}

bool AcknowledgementBox::hitButton(const QPoint& position) const
{
    // A click on the text toggles as well as one on the box. The widget paints its own layout, so
    // the style's idea of the clickable area wouldn't match it.
    return rect().contains(position);
}

void AcknowledgementBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppThemeColors& colors = themeColorsOf(this);
    // Leaves room for the outline: half of the 1.6 pen is 0.8, which fits within the 1 pixel
    // inset.
    const QRectF box = QRectF(boxRect()).adjusted(1, 1, -1, -1);
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.primary);
        painter.drawRoundedRect(box, 6, 6);
        drawCheckMarkSymbol(painter, box.adjusted(4, 4, -4, -4), colors.onPrimary);
    } else {
        painter.setPen(QPen(colors.secondaryText, 1.6));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(box, 6, 6);
    }
    painter.setPen(colors.appBarText);
    painter.setFont(font());
    // Must wrap as textRect() measured, or the text could outgrow the height the layout reserved.
    painter.drawText(textRect(width()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text());
}

// ---------------------------------------------------------------- page

DeleteAccountPage::DeleteAccountPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("deleteAccountPage"));
    auto* body = new QWidget(this);
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    bodyLayout->setSpacing(0);

    auto* scroll = new QScrollArea(body);
    scroll->setObjectName(QStringLiteral("deletionScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The column takes the viewport's width, so its labels wrap instead of running sideways, where
    // no scroll bar is offered.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollColumn_ = new QWidget(scroll);
    scrollColumn_->setObjectName(QStringLiteral("deletionColumn"));
    auto* column = new QVBoxLayout(scrollColumn_);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(0);

    auto* card = new TintedCard(scrollColumn_);
    // restyle() casts this back to TintedCard without a check, so the widget stored here must be
    // one. The same holds for noticeIcon_ and SymbolMark.
    notice_ = card;
    notice_->setObjectName(QStringLiteral("deletionNotice"));
    auto* cardLayout = new QVBoxLayout(notice_);
    cardLayout->setContentsMargins(16, 16, 16, 16);
    cardLayout->setSpacing(10);
    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    noticeIcon_ = new SymbolMark(SecuritySymbol::Warning, 20, notice_);
    noticeTitle_ = new QLabel(notice_);
    noticeTitle_->setObjectName(QStringLiteral("deletionNoticeTitle"));
    noticeTitle_->setTextFormat(Qt::PlainText);
    noticeTitle_->setFont(appFont(15, QFont::DemiBold));
    header->addWidget(noticeIcon_);
    header->addWidget(noticeTitle_, 1);
    cardLayout->addLayout(header);
    // One item for each row of the notices table in retranslate(), which is indexed by this list's
    // size. More items than rows would read past the table's end.
    for (int index = 0; index < 4; ++index) {
        auto* item = new DeletionNoticeItem(notice_);
        items_ << item;
        cardLayout->addWidget(item);
    }
    column->addWidget(notice_);
    column->addSpacing(28);

    section_ = new QLabel(scrollColumn_);
    section_->setObjectName(QStringLiteral("deletionSectionLabel"));
    section_->setTextFormat(Qt::PlainText);
    section_->setFont(appFont(12, QFont::DemiBold));
    section_->setContentsMargins(4, 0, 0, 0);
    column->addWidget(section_);
    column->addSpacing(12);
    fieldLabel_ = new QLabel(scrollColumn_);
    fieldLabel_->setObjectName(QStringLiteral("deletionFieldLabel"));
    fieldLabel_->setTextFormat(Qt::PlainText);
    fieldLabel_->setFont(appFont(14, QFont::DemiBold));
    fieldLabel_->setContentsMargins(4, 0, 0, 0);
    column->addWidget(fieldLabel_);
    column->addSpacing(8);
    // The field reports a click on its eye; the page owns the flag, and refresh() applies it.
    password_ = new PasswordField(QString(), true, [this] {
        obscured_ = !obscured_;
        refresh();
    });
    password_->setParent(scrollColumn_);
    password_->setObjectName(QStringLiteral("deletionPasswordField"));
    column->addWidget(password_);
    column->addSpacing(20);
    acknowledgement_ = new AcknowledgementBox(scrollColumn_);
    column->addWidget(acknowledgement_);
    column->addStretch(1);
    scroll->setWidget(scrollColumn_);
    // The stretch gives the scroll area the spare height, so the button bar added later stays at
    // the bottom while the notice scrolls.
    bodyLayout->addWidget(scroll, 1);

    auto* pinned = new QWidget(body);
    pinned->setObjectName(QStringLiteral("deletionButtonBar"));
    auto* pinnedLayout = new QVBoxLayout(pinned);
    pinnedLayout->setContentsMargins(16, 8, 16, 16);
    delete_ = new QPushButton(pinned);
    delete_->setObjectName(QStringLiteral("deleteAccountButton"));
    delete_->setCursor(Qt::PointingHandCursor);
    delete_->setFixedHeight(kButtonHeight);
    delete_->setFont(appFont(16, QFont::Bold));
    // The button owns the effect. refresh() casts it back and uses it without a null check, so it
    // must be in place before the first refresh.
    delete_->setGraphicsEffect(new QGraphicsOpacityEffect(delete_));
    // A child of the button but in no layout, so refresh() has to place it.
    spinner_ = new ActivitySpinner(20, 2.4, delete_);
    spinner_->setColor(QColor(Qt::white));
    spinner_->hide();
    connect(delete_, &QPushButton::clicked, this, &DeleteAccountPage::submit);
    pinnedLayout->addWidget(delete_);
    bodyLayout->addWidget(pinned);

    const AppLocalizations texts = appTextsOf(this);
    frame_ = new AppBackButton(texts.pick("注销账号", "Delete account"), body, QStringLiteral("/"));
    frame_->backButton()->setToolTip(texts.pick("返回", "Back"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);

    connect(password_->lineEdit(), &QLineEdit::textChanged, this, &DeleteAccountPage::refresh);
    connect(acknowledgement_, &QCheckBox::toggled, this, &DeleteAccountPage::refresh);
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &DeleteAccountPage::restyle);
    // These run once everything above exists. retranslate() already calls refresh(), which reaches
    // into the field, the button and its spinner.
    retranslate();
    restyle();
    refresh();
}

DeleteAccountPage::~DeleteAccountPage()
{
    // Both senders are children, destroyed in QWidget's destructor after this class's members. A
    // signal sent then must no longer reach refresh().
    disconnect(password_->lineEdit(), nullptr, this, nullptr);
    disconnect(acknowledgement_, nullptr, this, nullptr);
}

QAbstractButton* DeleteAccountPage::visibilityButton() const
{
    return password_->eyeButton();
}

bool DeleteAccountPage::canSubmit() const
{
    // deleting_ goes into the rule along with the two inputs, so the button and submit() share one
    // answer.
    return canSubmitAccountDeletion(password_->text(), acknowledgement_->isChecked(), deleting_);
}

void DeleteAccountPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    noticeTitle_->setText(texts.pick("注销前请注意", "Please note before deleting"));
    // Each row holds the Chinese text and then the English one, in the order texts.pick() takes
    // them; the rows follow the order of items_.
    const char* notices[][2] = {
        {"账号注销后无法恢复。", "Once deleted, your account cannot be restored."},
        {"你的个人资料、聊天记录、好友和群组关系将被删除。",
         "Your profile, chat history, friends, and group relationships will be deleted."},
        {"注销后，你将退出所有设备，并且无法再使用该手机号登录此账号。",
         "After deletion, you'll be signed out on all devices and won't be able to use this phone number to log in "
         "to this account."},
        {"如果你是群主，请先转让或解散群组。", "If you own any groups, transfer ownership or dissolve them first."},
    };
    for (int index = 0; index < items_.size(); ++index)
        items_[index]->setText(texts.pick(notices[index][0], notices[index][1]));
    section_->setText(texts.pick("验证身份", "Verify your identity"));
    fieldLabel_->setText(texts.pick("登录密码", "Login password"));
    password_->setHint(texts.pick("请输入登录密码", "Enter your login password"));
    const QString acknowledgement =
        texts.pick("我已阅读并了解以上内容", "I have read and understood the information above");
    acknowledgement_->setText(acknowledgement);
    acknowledgement_->setAccessibleName(acknowledgement);
    // The new text may wrap to a different number of lines, so the layout has to ask for the
    // height again.
    acknowledgement_->updateGeometry();
    // Empty during the deletion, since the spinner stands in the label's place.
    delete_->setText(deleting_ ? QString() : texts.pick("注销账号", "Delete account"));
    refresh();
}

void DeleteAccountPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    const bool dark = isDarkTheme(this);
    // Sound only because the constructor stores exactly these two types in notice_ and
    // noticeIcon_.
    static_cast<TintedCard*>(notice_)->setTint(noticeTint(dark));
    static_cast<SymbolMark*>(noticeIcon_)->setColor(colors.error);
    setThemedStyleSheet(noticeTitle_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.error.name());
    });
    for (DeletionNoticeItem* item : std::as_const(items_))
        setLabelColor(item->label(), colors.appBarText);
    setThemedStyleSheet(section_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    setLabelColor(fieldLabel_, colors.appBarText);
    setThemedStyleSheet(delete_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: %1; color: white; border: none; "
                              "border-radius: 14px; min-height: 52px; max-height: 52px; }")
            .arg(themed.error.name());
    });
    const QString background = colors.pageBackground.name();
    // The name selector keeps the background on the column itself, not on the labels and fields
    // inside it. The colour is captured now, so it changes when restyle() runs for a new theme.
    setThemedStyleSheet(scrollColumn_, [=, this](const AppThemeColors&) {
        return QStringLiteral("#deletionColumn { background: %1; }").arg(background);
    });
    update();
}

void DeleteAccountPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Gives the page its background where the child widgets paint none.
    painter.fillRect(rect(), themeColorsOf(this).pageBackground);
}

void DeleteAccountPage::refresh()
{
    password_->setObscured(obscured_);
    const AppLocalizations texts = appTextsOf(this);
    password_->eyeButton()->setToolTip(obscured_ ? texts.pick("显示密码", "Show password")
                                                 : texts.pick("隐藏密码", "Hide password"));
    const bool enabled = canSubmit();
    delete_->setEnabled(enabled);
    // While deleting, the button is disabled but stays at full opacity: the effect covers its
    // children too and would fade the spinner.
    static_cast<QGraphicsOpacityEffect*>(delete_->graphicsEffect())
        ->setOpacity(enabled || deleting_ ? 1.0 : kDisabledOpacity);
    delete_->setText(deleting_ ? QString() : texts.pick("注销账号", "Delete account"));
    spinner_->setVisible(deleting_);
    // Centres the spinner by hand from the button's present size: 20 wide in a button of 328 gives
    // x = 154.
    spinner_->move((delete_->width() - spinner_->width()) / 2, (delete_->height() - spinner_->height()) / 2);
}

void DeleteAccountPage::setDeleting(bool deleting)
{
    deleting_ = deleting;
    // The label, the spinner, the opacity and the enabled state all depend on the flag, so a
    // change has to go through here to show.
    refresh();
}

void DeleteAccountPage::submit()
{
    if (!canSubmit())
        return;
    // The repository gets a language code, not the texts object: "zh" for Chinese and "en" for
    // anything else.
    const QString languageCode = appTextsOf(this).isChinese() ? QStringLiteral("zh") : QStringLiteral("en");
    // The password is copied here, so later edits to the field don't change what is sent.
    startDetached(runDelete(QPointer<DeleteAccountPage>(this), languageCode, password_->text()), kTag,
                  QStringLiteral("account deletion"));
}

// Picks the words for a failure. Status 400 gives the wrong-password text and 429 the
// too-many-attempts text; other statuses, and failures that aren't API errors, leave the override
// unset and go to errorMessageOf() with the general fallback. The result may be none, and then no
// toast is shown.
std::optional<QString> DeleteAccountPage::failureText(std::exception_ptr failure, bool chinese)
{
    const AppLocalizations texts = chinese ? AppLocalizations::chinese() : AppLocalizations::english();
    const std::optional<ApiError> error = toApiError(failure);
    ErrorMessageOptions options;
    if (error && error->statusCode() == 400)
        options.override = texts.pick("密码错误，请重新输入。", "Incorrect password. Please try again.");
    else if (error && error->statusCode() == 429)
        options.override = texts.pick("操作过于频繁，请稍后再试。", "Too many attempts. Please try again later.");
    const QString fallback =
        texts.pick("注销账号失败，请稍后重试。", "Couldn't delete your account. Please try again later.");
    return errorMessageOf(error, fallback, options);
}

// Static, with its parameters by value, since the dialog, the request and the sign-out can each
// outlast the page.
QCoro::Task<void> DeleteAccountPage::runDelete(QPointer<DeleteAccountPage> page, QString languageCode, QString password)
{
    // The texts and colours are read before the first suspension, while the page is still there.
    // The dialog is built from them, and `texts` also serves the failure path later.
    const AppLocalizations texts = appTextsOf(page);
    const bool dark = page && isDarkTheme(page);
    const AppThemeColors& colors = themeColorsOf(page);
    ConfirmDialogRequest request(
        texts.pick("确认注销账号？", "Confirm account deletion?"),
        texts.pick("账号和数据将被删除，无法恢复。", "Your account and data will be deleted and cannot be recovered."),
        texts.pick("确认注销", "Confirm deletion"));
    request.destructive = true;
    request.icon = binIcon(colors.error);
    request.iconBackground = noticeTint(dark);
    request.spacing = 32;
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    // The page may have closed while the dialog was open. In that case nothing is deleted, even if
    // the answer was yes.
    if (!confirmed || !page || !page->isVisible())
        co_return;
    // Set only after the confirmation, so a cancelled dialog leaves the form as it was.
    page->setDeleting(true);
    const std::shared_ptr<AccountRepository> account = ServiceLocator::instance().get<AccountRepository>();
    std::exception_ptr failure;
    try {
        auto call = account->deleteAccount(languageCode, password);
        co_await std::move(call);
    } catch (...) {
        // Kept for after the block, because C++ allows no co_await inside a catch handler. A null
        // pointer afterwards means the call succeeded.
        failure = std::current_exception();
    }
    if (!failure) {
        // The account is gone: its session must end even when the page was
        // left meanwhile, else the app stays on a dead session.
        co_await signOut();
        // The sign-out can destroy the page, so the pointer is checked again after that wait.
        if (page)
            page->setDeleting(false);
        co_return;
    }
    // Logged before the page is checked, so a failure leaves a trace even when nobody is there to
    // see a toast.
    debugLog(QStringLiteral("[%1] Account deletion failed: %2").arg(kTag, describeError(failure)));
    if (!page || !page->isVisible())
        co_return;
    const std::optional<QString> text = failureText(failure, texts.isChinese());
    if (text)
        showToast(*text);
    // Brings the button back for another try, whether or not there was a text to show.
    page->setDeleting(false);
}

}  // namespace quillo
