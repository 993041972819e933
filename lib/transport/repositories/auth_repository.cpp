/*
 * Wraps the API client's sign-in, sign-up and password-recovery calls so that their HTTP errors
 * come out as one type that screens can show. Such a call creates the client's task and hands it
 * to asAuthRequest, which awaits it and converts an HttpError using the fallback text it was
 * given. The country list takes another path: it awaits the client directly, repeats after
 * time-outs and lets the HttpError itself out.
 */
#include "lib/transport/repositories/auth_repository.h"

#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_error.h"

namespace quillo {

namespace {

// The call's HTTP-client error as an AuthRequestError; any other failure
// passes as it is.
template <typename T> QCoro::Task<T> asAuthRequest(QCoro::Task<T> call, QString fallbackMessage)
{
    std::optional<AuthRequestError> failure;
    try {
        // The task was taken by value, so it lives in this coroutine's frame for the whole await.
        co_return co_await std::move(call);
    } catch (const HttpError& error) {
        failure = AuthRequestError::fromHttpError(error, fallbackMessage);
    }
    // Reached only after the handler has filled failure, because success returns from inside the
    // try block.
    throw *failure;
}

bool isTimeout(const HttpError& error)
{
    switch (error.kind()) {
    case HttpFailureKind::ConnectionTimeout:
    case HttpFailureKind::SendTimeout:
    case HttpFailureKind::ReceiveTimeout: return true;
    default: return false;
    }
}

}  // namespace

// what_ reads the member message_, as the parameter has been moved from by then. This relies on
// message_ being declared before what_, since members are initialised in declaration order.
AuthRequestError::AuthRequestError(ApiError apiError, QString message, QMap<QString, QString> fieldErrors)
    : apiError_(std::move(apiError)), message_(std::move(message)), fieldErrors_(std::move(fieldErrors)),
      what_(message_.toStdString())
{
}

AuthRequestError AuthRequestError::fromHttpError(const HttpError& error, const QString& fallbackMessage)
{
    const ApiError apiError = ApiError::fromHttpError(error);
    // The fallback applies only when the message is absent; one that is present but empty is kept.
    return AuthRequestError(apiError, apiError.message().value_or(fallbackMessage), apiError.fieldErrors());
}

AuthRepository::AuthRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<AuthSession> AuthRepository::login(LoginRequest request)
{
    // The request is a parameter of this coroutine, so it stays in the frame until the awaited
    // call has ended.
    auto call = asAuthRequest(api_->login(request), kFallbackMessage);
    co_return co_await std::move(call);
}

QCoro::Task<AuthSession> AuthRepository::registerAccount(RegisterRequest request, std::optional<QString> lang)
{
    auto call = asAuthRequest(api_->registerAccount(request, lang), kFallbackMessage);
    co_return co_await std::move(call);
}

QCoro::Task<OtpChallenge> AuthRepository::sendRegisterOtp(PhoneOtpRequest request, std::optional<QString> lang)
{
    auto call = asAuthRequest(api_->sendRegisterOtp(request, lang), kSendOtpFallbackMessage);
    co_return co_await std::move(call);
}

QCoro::Task<QList<CountryDto>> AuthRepository::listCountries(std::optional<QString> lang)
{
    constexpr int kCalls = 3;
    // The loop needs no end condition, since a pass returns, throws or goes round. Time-outs on
    // attempts 1 and 2 lead to another call; on attempt 3, equal to kCalls, the error is rethrown.
    for (int attempt = 1;; ++attempt) {
        try {
            // A new task is made for each attempt, because a finished coroutine cannot be run
            // again.
            auto call = api_->listCountries(lang);
            co_return co_await std::move(call);
        } catch (const HttpError& error) {
            // A time-out is tried again at once; anything else ends here.
            if (!isTimeout(error) || attempt == kCalls)
                throw;
        }
    }
}

PasswordRecoveryRepository::PasswordRecoveryRepository(std::shared_ptr<ApiClient> api) : api_(std::move(api)) {}

QCoro::Task<PasswordOtpChallenge> PasswordRecoveryRepository::forgotPassword(std::optional<QString> country,
                                                                             std::optional<QString> lang,
                                                                             std::optional<QString> phoneNumber,
                                                                             std::optional<QString> tenantCode)
{
    // The order here differs from the parameter list, and the values share one type, so the
    // compiler would not notice a swap. The language travels beside the request, not in it.
    const PhoneOtpRequest request{country, phoneNumber, tenantCode};
    auto call = asAuthRequest(api_->forgotPassword(request, lang), kFallbackMessage);
    co_return co_await std::move(call);
}

QCoro::Task<PasswordResetResult> PasswordRecoveryRepository::resetPassword(ResetPasswordRequest request)
{
    auto call = asAuthRequest(api_->resetPassword(request), kFallbackMessage);
    co_return co_await std::move(call);
}

}  // namespace quillo
