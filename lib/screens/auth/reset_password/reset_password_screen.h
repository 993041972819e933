#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>

class QLabel;
class QPushButton;

namespace quillo {

class AuthPrimaryButton;
class AuthTitleBlock;
class OtpCodeField;
class PasswordField;
class ResetPasswordViewModel;

// The screen of "/reset-password": the six-character code sent to the
// phone, "Resend code", the new password twice (one eye shows or hides
// both) and "Reset password", which sets the new password and goes to
// sign-in for the same company code. The route gives the number as shown,
// the country code, the national number and the company code. The state is
// a ResetPasswordViewModel of its own, disposed with the screen.
class ResetPasswordScreen : public QWidget {
    Q_OBJECT

public:
    ResetPasswordScreen(QString phone, QString country, QString number, QString tenantCode, QWidget* parent = nullptr);
    ~ResetPasswordScreen() override;

    const QString& phone() const { return phone_; }
    const QString& country() const { return country_; }
    const QString& number() const { return number_; }
    const QString& tenantCode() const { return tenantCode_; }
    const std::shared_ptr<ResetPasswordViewModel>& viewModel() const { return viewModel_; }
    bool obscured() const { return obscured_; }

    AuthTitleBlock* titleBlock() const { return title_; }
    OtpCodeField* codeField() const { return code_; }
    QLabel* expiryLabel() const { return expiry_; }
    QPushButton* resendButton() const { return resend_; }
    PasswordField* newPasswordField() const { return newPassword_; }
    PasswordField* confirmationField() const { return confirmation_; }
    QLabel* hintLabel() const { return hint_; }
    AuthPrimaryButton* resetButton() const { return reset_; }

    // "Reset password": sends the code and the new password as typed.
    void submitReset();
    // "Resend code": asks for the code again.
    void resendCode();

private:
    void refresh();
    void retranslate();
    void applyColors();
    static QCoro::Task<void> runReset(QPointer<ResetPasswordScreen> screen,
                                      std::shared_ptr<ResetPasswordViewModel> viewModel, QString country,
                                      QString number, QString tenantCode, QString code, QString newPassword);
    static QCoro::Task<void> runResend(QPointer<ResetPasswordScreen> screen,
                                       std::shared_ptr<ResetPasswordViewModel> viewModel, QString country,
                                       QString number, QString tenantCode);

    QString phone_;
    QString country_;
    QString number_;
    QString tenantCode_;
    std::shared_ptr<ResetPasswordViewModel> viewModel_;
    bool obscured_ = true;

    AuthTitleBlock* title_;
    OtpCodeField* code_;
    QLabel* expiry_;
    QPushButton* resend_;
    PasswordField* newPassword_;
    PasswordField* confirmation_;
    QLabel* hint_;
    AuthPrimaryButton* reset_;
};

}  // namespace quillo
