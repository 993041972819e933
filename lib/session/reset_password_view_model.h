#pragma once

#include "lib/app/view_model/view_model_base.h"

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class PasswordRecoveryRepository;

// The reset-password screen's state: the reset with the code and the new
// password, and sending the code again. Each has its own busy flag (a second
// call while one runs answers false at once); the two may run side by side.
// One per screen (a factory of the service locator); silent once disposed.
class ResetPasswordViewModel : public ViewModelBase, public std::enable_shared_from_this<ResetPasswordViewModel> {
    Q_OBJECT

public:
    // The texts of failures that are no refusal of the server (English only).
    static inline const QString kUnableToReset = QStringLiteral("Unable to reset password");
    static inline const QString kUnableToSendCode = QStringLiteral("Unable to send verification code");

    explicit ResetPasswordViewModel(std::shared_ptr<PasswordRecoveryRepository> recovery);

    bool submitting() const { return submitting_; }
    bool resending() const { return resending_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }

    // Sends the reset (`lang` "en"). On a refusal errorMessage is the
    // server's field error for `otp`, else for `newPassword`, else its
    // message; any other failure is "Unable to reset password".
    QCoro::Task<bool> submitPasswordReset(QString countryCode, QString phoneNumber, QString tenantCode, QString code,
                                          QString newPassword);
    // Asks for the code again (`lang` "en"). On a refusal errorMessage is
    // the server's message (field errors are not consulted); any other
    // failure is "Unable to send verification code".
    QCoro::Task<bool> resendCode(QString countryCode, QString phoneNumber, QString tenantCode);

private:
    std::shared_ptr<PasswordRecoveryRepository> recovery_;

    bool submitting_ = false;
    bool resending_ = false;
    std::optional<QString> errorMessage_;
};

}  // namespace quillo
