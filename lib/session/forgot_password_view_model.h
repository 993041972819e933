#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/session/country_options.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AuthRepository;
class PasswordRecoveryRepository;

// The forgot-password screen's state: the countries (China chosen until the
// server's list arrives) and the code request for a forgotten password. One
// per screen (a factory of the service locator); silent once disposed.
class ForgotPasswordViewModel : public ViewModelBase, public std::enable_shared_from_this<ForgotPasswordViewModel> {
    Q_OBJECT

public:
    // The text of a failure that is no refusal of the server (English only).
    static inline const QString kUnableToSendCode = QStringLiteral("Unable to send verification code");

    ForgotPasswordViewModel(std::shared_ptr<PasswordRecoveryRepository> recovery, std::shared_ptr<AuthRepository> auth);

    bool loading() const { return loading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    const QList<CountryOption>& countries() const { return countries_; }
    const CountryOption& selectedCountry() const { return selectedCountry_; }

    // Asks for the code with `lang` set to the language code. False at once
    // while a request runs; on a failure errorMessage is the server's field
    // error for `phoneNumber`, else its message ("Request failed" when it
    // has none), else "Unable to send verification code".
    QCoro::Task<bool> sendResetCode(QString countryCode, QString languageCode, QString phoneNumber, QString tenantCode);
    void selectCountry(const CountryOption& country);
    // A non-empty server list replaces the countries and the selection keeps
    // its code when the list has it, else becomes the list's first entry. A
    // failed or empty answer changes nothing.
    QCoro::Task<void> loadCountries(QString languageCode);

private:
    std::shared_ptr<PasswordRecoveryRepository> recovery_;
    std::shared_ptr<AuthRepository> auth_;

    bool loading_ = false;
    std::optional<QString> errorMessage_;
    QList<CountryOption> countries_;
    CountryOption selectedCountry_;
};

}  // namespace quillo
