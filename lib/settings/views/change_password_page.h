#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QLabel;

namespace quillo {

class AuthPrimaryButton;
class AuthTitleBlock;
class PasswordField;
class ProfileViewModel;

// "Set a new password": the current password and the new one twice (one
// eye shows or hides all three), the rule, and "Update password", which
// changes it and then signs the app out. The view model is the Account
// page's: this page listens to it while it lives and never disposes it.
class ChangePasswordPage : public QWidget {
    Q_OBJECT
public:
    explicit ChangePasswordPage(std::shared_ptr<ProfileViewModel> viewModel, QWidget* parent = nullptr);
    ~ChangePasswordPage() override;

    const std::shared_ptr<ProfileViewModel>& viewModel() const { return viewModel_; }
    bool obscured() const { return obscured_; }
    AuthTitleBlock* titleBlock() const { return title_; }
    PasswordField* currentField() const { return current_; }
    PasswordField* newPasswordField() const { return newPassword_; }
    PasswordField* confirmationField() const { return confirmation_; }
    QLabel* ruleLabel() const { return rule_; }
    AuthPrimaryButton* submitButton() const { return submit_; }
    QWidget* scaffold() const { return scaffold_; }

    // "Update password": the change with the texts as typed.
    void submit();

private:
    static QCoro::Task<void> runSubmit(QPointer<ChangePasswordPage> page, std::shared_ptr<ProfileViewModel> viewModel,
                                       QString currentPassword, QString newPassword);
    void refresh();
    void retranslate();
    void applyColors();

    std::shared_ptr<ProfileViewModel> viewModel_;
    bool obscured_ = true;
    QWidget* scaffold_ = nullptr;
    AuthTitleBlock* title_ = nullptr;
    PasswordField* current_ = nullptr;
    PasswordField* newPassword_ = nullptr;
    PasswordField* confirmation_ = nullptr;
    QLabel* rule_ = nullptr;
    AuthPrimaryButton* submit_ = nullptr;
};

}  // namespace quillo
