#include "lib/session/forgot_password_view_model.h"

#include "lib/base/logger.h"
#include "lib/transport/repositories/auth_repository.h"

namespace quillo {
namespace {

const QString kPhoneNumberField = QStringLiteral("phoneNumber");

}  // namespace

ForgotPasswordViewModel::ForgotPasswordViewModel(std::shared_ptr<PasswordRecoveryRepository> recovery,
                                                 std::shared_ptr<AuthRepository> auth)
    : recovery_(std::move(recovery)), auth_(std::move(auth)), selectedCountry_(chinaCountryOption())
{
}

QCoro::Task<bool> ForgotPasswordViewModel::sendResetCode(QString countryCode, QString languageCode, QString phoneNumber,
                                                         QString tenantCode)
{
    if (loading_)
        co_return false;
    const std::shared_ptr<ForgotPasswordViewModel> self = shared_from_this();
    loading_ = true;
    errorMessage_.reset();
    notifyIfActive();
    try {
        const std::optional<QString> country = countryCode;
        const std::optional<QString> lang = languageCode;
        const std::optional<QString> phone = phoneNumber;
        const std::optional<QString> tenant = tenantCode;
        co_await recovery_->forgotPassword(country, lang, phone, tenant);
        loading_ = false;
        notifyIfActive();
        co_return true;
    } catch (const AuthRequestError& error) {
        if (error.fieldErrors().contains(kPhoneNumberField))
            errorMessage_ = error.fieldErrors().value(kPhoneNumberField);
        else
            errorMessage_ = error.message();
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[ForgotPasswordViewModel] sendResetCode failed: %1").arg(describeError(error)));
        errorMessage_ = kUnableToSendCode;
    }
    loading_ = false;
    notifyIfActive();
    co_return false;
}

void ForgotPasswordViewModel::selectCountry(const CountryOption& country)
{
    selectedCountry_ = country;
    notifyIfActive();
}

QCoro::Task<void> ForgotPasswordViewModel::loadCountries(QString languageCode)
{
    const std::shared_ptr<ForgotPasswordViewModel> self = shared_from_this();
    try {
        const QList<CountryOption> answer = co_await countryOptions(*auth_, languageCode);
        if (answer.isEmpty() || isDisposed())
            co_return;
        countries_ = answer;
        selectedCountry_ = countryWithCode(answer, selectedCountry_.code).value_or(answer.first());
        notifyIfActive();
    } catch (const std::exception& error) {
        // The list the screen had stays; the failure never reaches the user.
        debugLog(QStringLiteral("[ForgotPasswordViewModel] country list failed: %1").arg(describeError(error)));
    }
}

}  // namespace quillo
