#include "lib/session/reset_password_view_model.h"

#include "lib/base/logger.h"
#include "lib/transport/repositories/auth_repository.h"

namespace quillo {

ResetPasswordViewModel::ResetPasswordViewModel(std::shared_ptr<PasswordRecoveryRepository> recovery)
    : recovery_(std::move(recovery))
{
}

QCoro::Task<bool> ResetPasswordViewModel::submitPasswordReset(QString countryCode, QString phoneNumber,
                                                              QString tenantCode, QString code, QString newPassword)
{
    if (submitting_)
        co_return false;
    const std::shared_ptr<ResetPasswordViewModel> self = shared_from_this();
    submitting_ = true;
    errorMessage_.reset();
    notifyIfActive();
    try {
        const ResetPasswordRequest request{countryCode, phoneNumber, tenantCode, code, newPassword};
        co_await recovery_->resetPassword(request);
        submitting_ = false;
        notifyIfActive();
        co_return true;
    } catch (const AuthRequestError& error) {
        const QMap<QString, QString>& fields = error.fieldErrors();
        if (fields.contains(QStringLiteral("otp")))
            errorMessage_ = fields.value(QStringLiteral("otp"));
        else if (fields.contains(QStringLiteral("newPassword")))
            errorMessage_ = fields.value(QStringLiteral("newPassword"));
        else
            errorMessage_ = error.message();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[ResetPasswordViewModel] submitPasswordReset failed: %1").arg(describeError(error)));
        errorMessage_ = kUnableToReset;
    }
    submitting_ = false;
    notifyIfActive();
    co_return false;
}

QCoro::Task<bool> ResetPasswordViewModel::resendCode(QString countryCode, QString phoneNumber, QString tenantCode)
{
    if (resending_)
        co_return false;
    const std::shared_ptr<ResetPasswordViewModel> self = shared_from_this();
    resending_ = true;
    errorMessage_.reset();
    notifyIfActive();
    try {
        const std::optional<QString> country = countryCode;
        const std::optional<QString> lang = QStringLiteral("en");
        const std::optional<QString> phone = phoneNumber;
        const std::optional<QString> tenant = tenantCode;
        co_await recovery_->forgotPassword(country, lang, phone, tenant);
        resending_ = false;
        notifyIfActive();
        co_return true;
    } catch (const AuthRequestError& error) {
        errorMessage_ = error.message();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[ResetPasswordViewModel] resendCode failed: %1").arg(describeError(error)));
        errorMessage_ = kUnableToSendCode;
    }
    resending_ = false;
    notifyIfActive();
    co_return false;
}

}  // namespace quillo
