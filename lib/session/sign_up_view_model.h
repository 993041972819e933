#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/session/country_options.h"
#include "lib/transport/api/auth_records.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AuthRepository;

// The sign-up tab's state: the countries of its picker (the built-in list
// until the server's arrives) and the selection, and the sign-up code
// request with its outcome: the answer, the server's field error for the
// phone number, or any other failure text. One per sign-up tab (a factory
// of the service locator); silent once disposed, while a running request
// still runs to its end.
class SignUpViewModel : public ViewModelBase, public std::enable_shared_from_this<SignUpViewModel> {
    Q_OBJECT

public:
    // The text of a failure that is no refusal of the server (English only).
    static inline const QString kUnableToSendCode = QStringLiteral("Unable to send verification code");

    SignUpViewModel(std::shared_ptr<AuthRepository> auth, QList<CountryOption> builtInCountries);

    const QList<CountryOption>& countries() const { return countries_; }
    // None means the built-in China entry.
    const std::optional<CountryOption>& selectedCountry() const { return selectedCountry_; }
    // The selection, else the China entry.
    CountryOption shownCountry() const;
    bool sending() const { return sending_; }
    const std::optional<QString>& phoneError() const { return phoneError_; }
    const std::optional<QString>& message() const { return message_; }
    const std::optional<OtpChallenge>& challenge() const { return challenge_; }

    // Asks the server to send the code. Afterwards exactly one of challenge
    // (the answer), phoneError (the server's field error for `phoneNumber`)
    // and message (the server's message, else "Unable to send verification
    // code") is set; all three are cleared when the request starts.
    QCoro::Task<void> sendOtp(QString countryCode, QString languageCode, QString phoneNumber, QString tenantCode);
    void selectCountry(const CountryOption& country);
    // A non-empty server list replaces the countries; the selected code (CN
    // when none is selected) stays selected when the list has it, else the
    // default country. A failed or empty answer changes nothing.
    QCoro::Task<void> loadCountries(QString languageCode);

private:
    std::shared_ptr<AuthRepository> auth_;
    QList<CountryOption> countries_;
    std::optional<CountryOption> selectedCountry_;
    bool sending_ = false;
    std::optional<QString> phoneError_;
    std::optional<QString> message_;
    std::optional<OtpChallenge> challenge_;
};

}  // namespace quillo
