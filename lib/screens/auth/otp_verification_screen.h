#pragma once

#include "lib/transport/api/auth_records.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace quillo {

class AuthPageScaffold;
class AuthPrimaryButton;
class AuthRepository;
class AuthTitleBlock;
class ClockTimer;
class OtpDigitBox;
class RegistrationViewModel;

// The screen of "/otp-verification" after the sign-up code request: six
// one-digit boxes, "Resend in 01:00" counting down to the "Resend code"
// link, "Change phone number" (back to the sign-up tab as it was) and
// "Confirm", which registers the account with the code and, once signed in,
// runs the success action (the route's: signed in, then the chats). The
// screen owns a RegistrationViewModel and the countdown's timer (on the
// app's clock); both end with it, while a registration already sent still
// runs to its end without reaching the screen.
class OtpVerificationScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kCodeLength = 6;
    static constexpr int kCountdownSeconds = 60;

    OtpVerificationScreen(QString phoneDisplay, std::optional<RegisterRequest> pending, QString tenantCode,
                          std::optional<QString> debugCode, std::function<void()> onSuccess, QWidget* parent = nullptr);
    ~OtpVerificationScreen() override;

    const QString& phoneDisplay() const { return phoneDisplay_; }
    const std::optional<RegisterRequest>& pending() const { return pending_; }
    const QString& tenantCode() const { return tenantCode_; }
    const std::optional<QString>& debugCode() const { return debugCode_; }
    const std::shared_ptr<RegistrationViewModel>& viewModel() const { return viewModel_; }
    int countdown() const { return countdown_; }
    bool resending() const { return resending_; }

    OtpDigitBox* box(int index) const { return boxes_.value(index); }
    // The six boxes' texts joined in order.
    QString code() const;
    bool allBoxesFilled() const;
    QAbstractButton* backButton() const;
    QLabel* phoneLine() const { return line_; }
    // "Resend in mm:ss" while the countdown runs; the link at 0.
    QLabel* countdownLabel() const { return countdownLabel_; }
    QPushButton* resendLink() const { return resendLink_; }
    QPushButton* changePhoneButton() const { return changePhone_; }
    AuthPrimaryButton* confirmButton() const { return confirm_; }

    // The countdown back at 60 and its one-second timer started again.
    void startResendCountdown();
    // Exactly six digits fill the boxes, one each, without moving the focus
    // or sending anything; any other code is ignored.
    void prefillDebugCode();
    // "Resend code": asks for a new code once the countdown is over (nothing
    // while one is on its way or without a pending registration).
    void resend();
    // "Confirm": registers with the six digits.
    void submitRegistration();

private:
    void tick();
    void onBoxEdited(int index, const QString& text);
    void refresh();
    void retranslate();
    void applyColors();
    static QCoro::Task<void> runResend(QPointer<OtpVerificationScreen> screen, std::shared_ptr<AuthRepository> auth,
                                       PhoneOtpRequest request, QString languageCode);
    static QCoro::Task<void> runRegistration(QPointer<OtpVerificationScreen> screen,
                                             std::shared_ptr<RegistrationViewModel> viewModel, RegisterRequest request,
                                             QString languageCode);

    QString phoneDisplay_;
    std::optional<RegisterRequest> pending_;
    QString tenantCode_;
    std::optional<QString> debugCode_;
    std::function<void()> onSuccess_;
    std::shared_ptr<RegistrationViewModel> viewModel_;
    int countdown_ = kCountdownSeconds;
    std::unique_ptr<ClockTimer> countdownTimer_;
    bool resending_ = false;

    AuthPageScaffold* scaffold_;
    AuthTitleBlock* title_;
    QLabel* line_;
    QList<OtpDigitBox*> boxes_;
    QLabel* question_;
    QLabel* countdownLabel_;
    QPushButton* resendLink_;
    QPushButton* changePhone_;
    AuthPrimaryButton* confirm_;
};

}  // namespace quillo
