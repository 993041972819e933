#include "lib/session/registration_view_model.h"

#include "lib/base/logger.h"
#include "lib/transport/repositories/auth_repository.h"

namespace quillo {
namespace {

std::optional<QString> fieldError(const AuthRequestError& error, const QString& field)
{
    if (!error.fieldErrors().contains(field))
        return std::nullopt;
    return error.fieldErrors().value(field);
}

}  // namespace

RegistrationViewModel::RegistrationViewModel(std::shared_ptr<AuthRepository> auth, SignInServices services)
    : auth_(std::move(auth)), services_(std::move(services))
{
}

QCoro::Task<bool> RegistrationViewModel::registerAccount(RegisterRequest request, QString languageCode)
{
    // The registration runs to its end even when the screen that asked goes away.
    const std::shared_ptr<RegistrationViewModel> self = shared_from_this();
    if (request.country.value_or(QString()).trimmed().isEmpty())
        request.country = QStringLiteral("CN");
    loading_ = true;
    message_.reset();
    passwordError_.reset();
    notifyIfActive();
    try {
        const std::optional<QString> lang = languageCode;
        const AuthSession session = co_await auth_->registerAccount(request, lang);
        co_await finishSignIn(session, services_);
        loading_ = false;
        notifyIfActive();
        co_return true;
    } catch (const AuthRequestError& error) {
        passwordError_ = fieldError(error, QStringLiteral("password"));
        const std::optional<QString> otpError = fieldError(error, QStringLiteral("otp"));
        if (otpError)
            message_ = otpError;
        else if (passwordError_)
            message_ = passwordError_;
        else
            message_ = error.message();
    } catch (const std::exception& error) {
        // The error's own text only: never the request, its code or the session.
        debugLog(QStringLiteral("[RegistrationViewModel] register failed: %1").arg(describeError(error)));
        message_ = kUnableToVerifyCode;
    }
    loading_ = false;
    notifyIfActive();
    co_return false;
}

}  // namespace quillo
