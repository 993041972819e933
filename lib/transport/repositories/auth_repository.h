#pragma once

#include "lib/transport/api/auth_records.h"
#include "lib/transport/http/api_error.h"

#include <QList>
#include <QMap>
#include <QString>
#include <qcorotask.h>

#include <exception>
#include <memory>
#include <string>

namespace quillo {

class ApiClient;
class HttpError;

// A failed sign-in, sign-up or password-recovery call as its screens show it:
// the server's error, its message (else the repository's fallback text) and
// its field errors.
class AuthRequestError : public std::exception, public ApiErrorCarrier {
public:
    AuthRequestError(ApiError apiError, QString message, QMap<QString, QString> fieldErrors);
    static AuthRequestError fromHttpError(const HttpError& error, const QString& fallbackMessage);

    const char* what() const noexcept override { return what_.c_str(); }
    std::optional<ApiError> apiError() const override { return apiError_; }
    const QString& message() const { return message_; }
    const QMap<QString, QString>& fieldErrors() const { return fieldErrors_; }

private:
    ApiError apiError_;
    QString message_;
    QMap<QString, QString> fieldErrors_;
    std::string what_;
};

// Sign-in, sign-up and the country list.
class AuthRepository {
public:
    // What a refused call shows when the answer has no message of its own:
    // sign-in and registration, and the sign-up code request.
    static inline const QString kFallbackMessage = QStringLiteral("Sign-in request failed");
    static inline const QString kSendOtpFallbackMessage = QStringLiteral("Unable to send verification code");

    explicit AuthRepository(std::shared_ptr<ApiClient> api);

    QCoro::Task<AuthSession> login(LoginRequest request);
    QCoro::Task<AuthSession> registerAccount(RegisterRequest request, std::optional<QString> lang);
    QCoro::Task<OtpChallenge> sendRegisterOtp(PhoneOtpRequest request, std::optional<QString> lang);
    // Up to three calls while the failures are time-outs (connect, send,
    // receive); any other failure, and the third time-out, passes unchanged.
    QCoro::Task<QList<CountryDto>> listCountries(std::optional<QString> lang);

private:
    std::shared_ptr<ApiClient> api_;
};

// The code request and the reset of a forgotten password.
class PasswordRecoveryRepository {
public:
    static inline const QString kFallbackMessage = QStringLiteral("Request failed");

    explicit PasswordRecoveryRepository(std::shared_ptr<ApiClient> api);

    QCoro::Task<PasswordOtpChallenge> forgotPassword(std::optional<QString> country, std::optional<QString> lang,
                                                     std::optional<QString> phoneNumber,
                                                     std::optional<QString> tenantCode);
    QCoro::Task<PasswordResetResult> resetPassword(ResetPasswordRequest request);

private:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace quillo
