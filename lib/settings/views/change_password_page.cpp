/*
 * Builds the password form from the auth widgets and keeps it in step with its inputs. Edits, the
 * eyes and the view model's change signal lead to refresh(), which sets the fields' masking and
 * the button's state from obscured_, the three texts and saving(). submit() checks the same
 * conditions again and starts a detached coroutine that owns a share of the view model but holds
 * the page weakly, so the request can outlive the page. Success ends in sign-out, failure in a
 * toast if the page is still visible.
 */
#include "lib/settings/views/change_password_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_symbols.h"
#include "lib/screens/auth/auth_text_field.h"
#include "lib/session/sign_out.h"
#include "lib/settings/account_security_rules.h"
#include "lib/settings/profile_view_model.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("ChangePasswordPage");

}  // namespace

ChangePasswordPage::ChangePasswordPage(std::shared_ptr<ProfileViewModel> viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(std::move(viewModel))
{
    setObjectName(QStringLiteral("changePasswordPage"));
    // As a child widget the page paints its Window palette colour only with this set, and
    // applyColors() relies on that.
    setAutoFillBackground(true);
    auto* badge = new AuthIconBadge(symbolIcon(&drawLockSymbol));
    // The title, hints, rule and button label start empty and get their words from retranslate()
    // at the end of the constructor.
    title_ = new AuthTitleBlock(QString(), QString());
    // One flag for the three fields: any eye shows or hides them all.
    const auto flip = [this] {
        obscured_ = !obscured_;
        refresh();
    };
    current_ = new PasswordField(QString(), true, flip);
    current_->setObjectName(QStringLiteral("currentPasswordField"));
    newPassword_ = new PasswordField(QString(), true, flip);
    newPassword_->setObjectName(QStringLiteral("newPasswordField"));
    confirmation_ = new PasswordField(QString(), true, flip);
    confirmation_->setObjectName(QStringLiteral("confirmPasswordField"));
    rule_ = new QLabel();
    rule_->setObjectName(QStringLiteral("passwordRule"));
    rule_->setTextFormat(Qt::PlainText);
    rule_->setWordWrap(true);
    rule_->setFont(appFont(13));
    // The button starts without an action; refresh() gives it one once the form can be sent.
    submit_ = new AuthPrimaryButton(QString(), {});
    submit_->setObjectName(QStringLiteral("updatePasswordButton"));

    scaffold_ = new AuthPageScaffold({badge, title_, current_, newPassword_, confirmation_, rule_, submit_}, nullptr);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold_);

    // Typing in one of the fields runs the check again, so the button needs no stored validity
    // flag that could go stale.
    for (PasswordField* field : {current_, newPassword_, confirmation_})
        connect(field->lineEdit(), &QLineEdit::textChanged, this, &ChangePasswordPage::refresh);
    // Return comes straight here whether or not the button is enabled, which is why submit() makes
    // its own check.
    connect(confirmation_->lineEdit(), &QLineEdit::returnPressed, this, &ChangePasswordPage::submit);
    if (viewModel_)
        connect(viewModel_.get(), &ViewModelBase::changed, this, &ChangePasswordPage::refresh);
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &ChangePasswordPage::applyColors);
    // These three use the widgets without null checks, so they must run after the whole form is
    // built.
    retranslate();
    applyColors();
    refresh();
}

ChangePasswordPage::~ChangePasswordPage()
{
    // The view model lives on with the Account page: only stop listening.
    if (viewModel_)
        disconnect(viewModel_.get(), nullptr, this, nullptr);
    // The line edits are children and die in QWidget's destructor, after this class's own members.
    // Cutting the connections here keeps a late text signal from running refresh() on a
    // half-destroyed page.
    for (PasswordField* field : {current_, newPassword_, confirmation_})
        disconnect(field->lineEdit(), nullptr, this, nullptr);
}

void ChangePasswordPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setTexts(texts.pick("设置新密码", "Set a new password"),
                     texts.pick("请输入当前密码，然后设置新密码以保护您的账号。",
                                "Enter your current password, then choose a new one to secure your account."));
    current_->setHint(texts.pick("当前密码", "Current password"));
    newPassword_->setHint(texts.pick("新密码", "New password"));
    confirmation_->setHint(texts.pick("再次输入新密码", "Re-enter new password"));
    rule_->setText(texts.pick("至少8个字符，包含字母和数字", "At least 8 characters, with letters and numbers"));
    submit_->setLabel(texts.pick("更新密码", "Update password"));
}

void ChangePasswordPage::applyColors()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(rule_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("color: %1;").arg(themed.secondaryText.name());
    });
    // Starts from the current palette so that only the Window role changes.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colors.pageBackground);
    setPalette(palette);
}

void ChangePasswordPage::refresh()
{
    for (PasswordField* field : {current_, newPassword_, confirmation_})
        field->setObscured(obscured_);
    // Without a view model the page counts as not saving, but the button still stays disabled
    // through the check below.
    const bool saving = viewModel_ && viewModel_->saving();
    submit_->setBusy(saving);
    const bool enabled =
        viewModel_ && !saving && canSubmitPasswordChange(current_->text(), newPassword_->text(), confirmation_->text());
    // An empty function takes the action away while a save runs, while the texts fail the rule or
    // when there is no view model.
    submit_->setAction(enabled ? std::function<void()>([this] { submit(); }) : std::function<void()>());
}

void ChangePasswordPage::submit()
{
    if (!viewModel_ || viewModel_->saving() ||
        !canSubmitPasswordChange(current_->text(), newPassword_->text(), confirmation_->text()))
        return;
    // The texts are copied into the coroutine here, so typing during the request doesn't alter
    // what is sent.
    startDetached(runSubmit(QPointer<ChangePasswordPage>(this), viewModel_, current_->text(), newPassword_->text()),
                  kTag, QStringLiteral("password change"));
}

// Static, with its parameters by value: the coroutine may resume after the page is destroyed, so
// it must not touch `this` or references to the page's fields.
QCoro::Task<void> ChangePasswordPage::runSubmit(QPointer<ChangePasswordPage> page,
                                                std::shared_ptr<ProfileViewModel> viewModel, QString currentPassword,
                                                QString newPassword)
{
    // Taken before the first suspension, while the page still exists; the toasts below can then
    // use these texts whatever happens to it.
    const AppLocalizations texts = appTextsOf(page);
    const bool changed = co_await viewModel->changePassword(currentPassword, newPassword);
    // The pointer turns null when the page is destroyed during the request, and a page that is
    // merely hidden counts as not shown either.
    const bool shown = page && page->isVisible();
    if (changed) {
        // The server has ended the other sessions; this one ends too, even
        // when the page was closed meanwhile (only its toast is skipped).
        if (shown)
            showToast(texts.pick("密码修改成功", "Password changed successfully"));
        co_await signOut();
        co_return;
    }
    if (!shown)
        co_return;
    const QString fallback = texts.pick("密码更新失败，请检查当前密码后重试。",
                                        "Couldn't update password. Check your current password and try again.");
    // The fallback serves twice: errorMessageOf() receives it, and it also stands in when that
    // call returns no text, so a visible page gets a toast on failure.
    showToast(errorMessageOf(viewModel->lastError(), fallback).value_or(fallback));
}

}  // namespace quillo
