/*
 * Builds the form for a new password and runs its two requests, reset and resend, as detached
 * coroutines over one view model. Edits in the three inputs, changes of the view model and the eye
 * toggle all end in refresh(), which works out the state of the buttons afresh. A request holds
 * the view model by shared pointer and the screen by QPointer, so it can finish after the screen
 * is gone, and then shows nothing. A failure leaves the user on the form with a toast, while a
 * successful reset moves on to sign-in.
 */
#include "lib/screens/auth/reset_password/reset_password_screen.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/screens/auth/auth_navigation.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/screens/auth/otp_code_field.h"
#include "lib/session/password_rules.h"
#include "lib/session/reset_password_view_model.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ResetPasswordScreen");

}  // namespace

// The four values are kept as given, without a check; the route builder passes an empty string for
// a query value that is absent.
ResetPasswordScreen::ResetPasswordScreen(QString phone, QString country, QString number, QString tenantCode,
                                         QWidget* parent)
    : QWidget(parent), phone_(std::move(phone)), country_(std::move(country)), number_(std::move(number)),
      tenantCode_(std::move(tenantCode))
{
    setObjectName(QStringLiteral("resetPasswordScreen"));
    auto& locator = ServiceLocator::instance();
    // Without a registered view model the pointer stays null. The form still appears, but
    // refresh() leaves both buttons inactive, and submitReset() and resendCode() return at once.
    if (locator.isRegistered<ResetPasswordViewModel>())
        viewModel_ = locator.get<ResetPasswordViewModel>();

    auto* badge = new AuthIconBadge(symbolIcon(&drawLockSymbol));
    title_ = new AuthTitleBlock(QString(), QString());
    code_ = new OtpCodeField();

    auto* codeRow = new QWidget();
    auto* codeRowLayout = new QHBoxLayout(codeRow);
    codeRowLayout->setContentsMargins(0, 0, 0, 0);
    expiry_ = new QLabel();
    expiry_->setObjectName(QStringLiteral("resetCodeExpiry"));
    expiry_->setTextFormat(Qt::PlainText);
    expiry_->setFont(appFont(13));
    resend_ = new QPushButton();
    resend_->setObjectName(QStringLiteral("resetResendButton"));
    resend_->setFlat(true);
    resend_->setCursor(Qt::PointingHandCursor);
    connect(resend_, &QPushButton::clicked, this, &ResetPasswordScreen::resendCode);
    codeRowLayout->addWidget(expiry_);
    codeRowLayout->addStretch(1);
    codeRowLayout->addWidget(resend_);

    // Both password fields share this callback and the one flag obscured_, so either eye shows or
    // hides both. The callback changes only the flag; refresh() carries it to the fields.
    const auto flip = [this] {
        obscured_ = !obscured_;
        refresh();
    };
    newPassword_ = new PasswordField(QString(), true, flip);
    newPassword_->setObjectName(QStringLiteral("resetNewPassword"));
    confirmation_ = new PasswordField(QString(), true, flip);
    confirmation_->setObjectName(QStringLiteral("resetConfirmation"));
    hint_ = new QLabel();
    hint_->setObjectName(QStringLiteral("resetPasswordHint"));
    hint_->setTextFormat(Qt::PlainText);
    hint_->setWordWrap(true);
    hint_->setFont(appFont(13));
    // Starts with no action; refresh() supplies one once the input can be submitted.
    reset_ = new AuthPrimaryButton(QString(), {});
    reset_->setObjectName(QStringLiteral("resetPasswordButton"));

    auto* scaffold =
        new AuthPageScaffold({badge, title_, code_, codeRow, newPassword_, confirmation_, hint_, reset_}, nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    // The button follows the code, both passwords, the focus and the view model.
    connect(code_->lineEdit(), &QLineEdit::textChanged, this, &ResetPasswordScreen::refresh);
    connect(newPassword_->lineEdit(), &QLineEdit::textChanged, this, &ResetPasswordScreen::refresh);
    connect(confirmation_->lineEdit(), &QLineEdit::textChanged, this, &ResetPasswordScreen::refresh);
    // Return reaches submitReset() without passing through the button, which is why that method
    // repeats the button's conditions.
    connect(confirmation_->lineEdit(), &QLineEdit::returnPressed, this, &ResetPasswordScreen::submitReset);
    if (viewModel_)
        connect(viewModel_.get(), &ViewModelBase::changed, this, &ResetPasswordScreen::refresh);
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &ResetPasswordScreen::applyColors);
    // The widgets were created with empty texts, so this first pass fills them. All three calls
    // use the members directly and must come after every widget exists.
    retranslate();
    applyColors();
    refresh();
}

ResetPasswordScreen::~ResetPasswordScreen()
{
    // A running request may still share the view model, so letting go of the pointer would not be
    // enough to end its use; it is disposed explicitly.
    if (viewModel_)
        viewModel_->dispose();
    // Child widgets are deleted by the QWidget base destructor, after this class's own members are
    // gone. Cutting the connections here keeps a late signal from a line edit from calling
    // refresh() or submitReset() on a half-destroyed screen.
    for (QLineEdit* edit : {code_->lineEdit(), newPassword_->lineEdit(), confirmation_->lineEdit()})
        disconnect(edit, nullptr, this, nullptr);
}

void ResetPasswordScreen::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    // The number sits between two translated pieces whose edge spaces matter: with phone_ "12345"
    // the English text reads "Enter the OTP sent to 12345 and create a new password."
    title_->setTexts(texts.pick("重置密码", "Reset password"),
                     texts.pick("输入发送至 ", "Enter the OTP sent to ") + phone_ +
                         texts.pick(" 的验证码并创建新密码。", " and create a new password."));
    // A fixed text, not a countdown: no timer in this class updates it.
    expiry_->setText(texts.pick("验证码将在 5 分钟后过期", "Code expires in 5 minutes"));
    resend_->setText(texts.pick("重新发送验证码", "Resend code"));
    newPassword_->setHint(texts.pick("创建密码", "Create a password"));
    confirmation_->setHint(texts.pick("再次输入新密码", "Re-enter new password"));
    hint_->setText(texts.pick("至少8个字符，包含字母和数字", "At least 8 characters, with letters and numbers"));
    reset_->setLabel(texts.pick("重置密码", "Reset password"));
}

void ResetPasswordScreen::applyColors()
{
    setThemedStyleSheet(expiry_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    setThemedStyleSheet(hint_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    // The first colour is for the enabled button, the second for the disabled one, as during a
    // resend.
    setThemedStyleSheet(resend_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPushButton { background: transparent; border: none; color: %1;"
                              " font-size: 14px; font-weight: 600; min-height: 32px; padding: 0 4px; }"
                              " QPushButton:disabled { color: %2; }")
            .arg(themed.primary.name(), themed.secondaryText.name());
    });
}

// Safe to call at any time after construction, since it derives everything from the current
// fields, flag and view model. It runs on textChanged, so setting the text of an input here would
// make it call itself again.
void ResetPasswordScreen::refresh()
{
    newPassword_->setObscured(obscured_);
    confirmation_->setObscured(obscured_);
    const ResetPasswordViewModel* model = viewModel_.get();
    resend_->setEnabled(model && !model->resending());
    const bool submitting = model && model->submitting();
    reset_->setBusy(submitting);
    const bool enabled =
        model && !submitting && canSubmitPasswordReset(code_->text(), newPassword_->text(), confirmation_->text());
    // The button is switched off by an empty function rather than by setEnabled(). For example,
    // valid input while a request is running gives enabled == false, so the button is busy and has
    // no action.
    reset_->setAction(enabled ? std::function<void()>([this] { submitReset(); }) : std::function<void()>());
}

void ResetPasswordScreen::submitReset()
{
    // The submitting() test keeps a second Return from starting another request while the first is
    // under way.
    if (!viewModel_ || viewModel_->submitting() ||
        !canSubmitPasswordReset(code_->text(), newPassword_->text(), confirmation_->text()))
        return;
    // The inputs are read now and passed by value, so later typing does not alter the request.
    // Only the first password is sent; the confirmation serves the check alone.
    startDetached(runReset(QPointer<ResetPasswordScreen>(this), viewModel_, country_, number_, tenantCode_,
                           code_->text(), newPassword_->text()),
                  kTag, QStringLiteral("reset"));
}

// Static, with every value held in the coroutine's own frame, because the screen may be deleted
// during the wait. Nothing may be read through the screen before it is tested again.
QCoro::Task<void> ResetPasswordScreen::runReset(QPointer<ResetPasswordScreen> screen,
                                                std::shared_ptr<ResetPasswordViewModel> viewModel, QString country,
                                                QString number, QString tenantCode, QString code, QString newPassword)
{
    const bool reset = co_await viewModel->submitPasswordReset(country, number, tenantCode, code, newPassword);
    // Left meanwhile: nothing more happens here.
    if (!screen)
        co_return;
    if (!reset) {
        showToast(viewModel->errorMessage().value_or(QString()));
        co_return;
    }
    // The language is looked up through the screen, so this comes before the navigation, which can
    // remove it.
    showToast(appTextsOf(screen).pick("密码已更新，请重新登录。", "Password updated. Please sign in again."));
    goToLogin(tenantCode);
}

void ResetPasswordScreen::resendCode()
{
    // Separate from the submitting() guard: a resend needs neither a code nor passwords typed in.
    if (!viewModel_ || viewModel_->resending())
        return;
    startDetached(runResend(QPointer<ResetPasswordScreen>(this), viewModel_, country_, number_, tenantCode_), kTag,
                  QStringLiteral("resend"));
}

QCoro::Task<void> ResetPasswordScreen::runResend(QPointer<ResetPasswordScreen> screen,
                                                 std::shared_ptr<ResetPasswordViewModel> viewModel, QString country,
                                                 QString number, QString tenantCode)
{
    const bool sent = co_await viewModel->resendCode(country, number, tenantCode);
    if (!screen)
        co_return;
    if (!sent) {
        showToast(viewModel->errorMessage().value_or(QString()));
        co_return;
    }
    // The wording is conditional, so a successful request does not tell the user whether the
    // number has an account.
    showToast(appTextsOf(screen).pick("如果该号码已注册，我们已发送验证码。",
                                      "If that number is registered, we have sent a code."));
}

}  // namespace quillo
