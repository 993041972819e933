#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/session/country_options.h"
#include "lib/session/sign_in_completion.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AppLocalizations;
class AuthRepository;
class DeviceIdentityService;

// The sign-in tab's state: the country list and its selection, whether the
// form may be sent, the password's visibility, and the sign-in itself. One
// per sign-in tab (a factory of the service locator); silent once disposed,
// while a running sign-in still runs to its end.
class LoginViewModel : public ViewModelBase, public std::enable_shared_from_this<LoginViewModel> {
    Q_OBJECT

public:
    static inline const QString kUnableToSignIn = QStringLiteral("Unable to sign in");

    LoginViewModel(std::shared_ptr<AuthRepository> auth, std::shared_ptr<DeviceIdentityService> device,
                   SignInServices services);

    bool busy() const { return busy_; }
    const std::optional<QString>& errorText() const { return errorText_; }
    const QList<CountryOption>& countries() const { return countries_; }
    const std::optional<CountryOption>& selectedCountry() const { return selectedCountry_; }
    bool inputsFilled() const { return inputsFilled_; }
    bool obscurePassword() const { return obscurePassword_; }
    bool countriesLoading() const { return countriesLoading_; }
    // Both fields filled, a country chosen and the list not loading.
    bool canSubmit() const { return inputsFilled_ && selectedCountry_ && !countriesLoading_; }

    // Sends the sign-in and, on an answer, keeps the session and starts the
    // signed-in services. True on success; on failure errorText says why
    // (the phone number's field error, the server's message, or "Unable to
    // sign in" for a failure after the answer, which is logged).
    QCoro::Task<bool> login(QString countryCode, QString phoneNumber, QString password, QString tenantCode);
    // Notifies only when canSubmit changes.
    void updateInputs(const QString& phone, const QString& password);
    void selectCountry(const CountryOption& country);
    void togglePasswordVisibility();
    // The server's list for the language; the selection keeps its code when
    // the new list has it, else the default country. A failed or empty
    // answer changes nothing.
    QCoro::Task<void> loadCountries(QString languageCode);

private:
    std::shared_ptr<AuthRepository> auth_;
    std::shared_ptr<DeviceIdentityService> device_;
    SignInServices services_;

    bool busy_ = false;
    std::optional<QString> errorText_;
    QList<CountryOption> countries_;
    std::optional<CountryOption> selectedCountry_;
    bool inputsFilled_ = false;
    bool obscurePassword_ = true;
    bool countriesLoading_ = false;
};

// The text of the "Sign in failed" dialog: "Invalid phone number or
// password" for the server's ways of saying so (any letter case, blanks
// around), else the message as it is.
QString loginErrorText(const QString& message, const AppLocalizations& texts);

}  // namespace quillo
