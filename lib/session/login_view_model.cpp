#include "lib/session/login_view_model.h"

#include "lib/app/app_localizations.h"
#include "lib/base/logger.h"
#include "lib/session/device_identity_service.h"
#include "lib/transport/repositories/auth_repository.h"

namespace quillo {
namespace {

const QString kPhoneNumberField = QStringLiteral("phoneNumber");

}  // namespace

LoginViewModel::LoginViewModel(std::shared_ptr<AuthRepository> auth, std::shared_ptr<DeviceIdentityService> device,
                               SignInServices services)
    : auth_(std::move(auth)), device_(std::move(device)), services_(std::move(services))
{
}

QCoro::Task<bool> LoginViewModel::login(QString countryCode, QString phoneNumber, QString password, QString tenantCode)
{
    // The sign-in runs to its end even when the tab that asked goes away.
    const std::shared_ptr<LoginViewModel> self = shared_from_this();
    busy_ = true;
    errorText_.reset();
    notifyIfActive();
    try {
        const DeviceInfo device = co_await device_->deviceInfo();
        const LoginRequest request{countryCode, phoneNumber, password, device, tenantCode};
        const AuthSession session = co_await auth_->login(request);
        co_await finishSignIn(session, services_);
        busy_ = false;
        notifyIfActive();
        co_return true;
    } catch (const AuthRequestError& error) {
        const QString fieldError = error.fieldErrors().value(kPhoneNumberField);
        errorText_ = fieldError.isEmpty() ? error.message() : fieldError;
    } catch (const std::exception& error) {
        // The error's own text only: never the request, its headers or the session.
        debugLog(QStringLiteral("[LoginViewModel] Login failed after a successful HTTP response: %1")
                     .arg(describeError(error)));
        errorText_ = kUnableToSignIn;
    }
    busy_ = false;
    notifyIfActive();
    co_return false;
}

void LoginViewModel::updateInputs(const QString& phone, const QString& password)
{
    const bool before = canSubmit();
    inputsFilled_ = !phone.trimmed().isEmpty() && !password.trimmed().isEmpty();
    if (canSubmit() != before)
        notifyIfActive();
}

void LoginViewModel::selectCountry(const CountryOption& country)
{
    selectedCountry_ = country;
    notifyIfActive();
}

void LoginViewModel::togglePasswordVisibility()
{
    obscurePassword_ = !obscurePassword_;
    notifyIfActive();
}

QCoro::Task<void> LoginViewModel::loadCountries(QString languageCode)
{
    const std::shared_ptr<LoginViewModel> self = shared_from_this();
    countriesLoading_ = true;
    notifyIfActive();
    try {
        const QList<CountryOption> answer = co_await countryOptions(*auth_, languageCode);
        if (!answer.isEmpty() && !isDisposed()) {
            countries_ = answer;
            std::optional<CountryOption> kept;
            if (selectedCountry_)
                kept = countryWithCode(answer, selectedCountry_->code);
            selectedCountry_ = kept ? kept : defaultCountry(answer);
        }
    } catch (const std::exception& error) {
        // The list the tab had stays; the failure never reaches the user.
        debugLog(QStringLiteral("[LoginViewModel] country list failed: %1").arg(describeError(error)));
    }
    countriesLoading_ = false;
    notifyIfActive();
}

QString loginErrorText(const QString& message, const AppLocalizations& texts)
{
    const QString normalized = message.trimmed().toLower();
    if (normalized.contains(QLatin1String("invalid phone number or password")) ||
        normalized == QLatin1String("invalid credentials") ||
        normalized == QLatin1String("invalid phone number/password"))
        return texts.pick("手机号或密码错误", "Invalid phone number or password");
    return message;
}

}  // namespace quillo
