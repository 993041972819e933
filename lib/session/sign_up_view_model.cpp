/*
 * Runs the sign-up tab's two requests, the verification code and the country list, and publishes
 * their results through notifyIfActive. Both coroutines hold a shared pointer to their own view
 * model across the await, so it must be owned by a shared_ptr. They touch separate fields and can
 * overlap.
 */
#include "lib/session/sign_up_view_model.h"

#include "lib/base/logger.h"
#include "lib/transport/repositories/auth_repository.h"

namespace quillo {
namespace {

const QString kPhoneNumberField = QStringLiteral("phoneNumber");

}  // namespace

SignUpViewModel::SignUpViewModel(std::shared_ptr<AuthRepository> auth, QList<CountryOption> builtInCountries)
    : auth_(std::move(auth)), countries_(std::move(builtInCountries))
{
}

CountryOption SignUpViewModel::shownCountry() const
{
    return selectedCountry_.value_or(chinaCountryOption());
}

QCoro::Task<void> SignUpViewModel::sendOtp(QString countryCode, QString languageCode, QString phoneNumber,
                                           QString tenantCode)
{
    // The request runs to its end even when the tab that asked goes away.
    const std::shared_ptr<SignUpViewModel> self = shared_from_this();
    // The old outcome is cleared before the first notification, so the tab never shows a previous
    // error or challenge next to the busy state.
    sending_ = true;
    phoneError_.reset();
    message_.reset();
    challenge_.reset();
    notifyIfActive();
    try {
        const PhoneOtpRequest request{countryCode, phoneNumber, tenantCode};
        const std::optional<QString> lang = languageCode;
        challenge_ = co_await auth_->sendRegisterOtp(request, lang);
    } catch (const AuthRequestError& error) {
        // A refusal that names the phone number goes to that field even if it carries other field
        // errors; those are dropped, as is the general message.
        if (error.fieldErrors().contains(kPhoneNumberField))
            phoneError_ = error.fieldErrors().value(kPhoneNumberField);
        else
            message_ = error.message();
    } catch (const std::exception& error) {
        // An unreadable answer, or no answer at all.
        debugLog(QStringLiteral("[SignUpViewModel] sendOtp failed: %1").arg(describeError(error)));
        message_ = kUnableToSendCode;
    }
    sending_ = false;
    notifyIfActive();
}

void SignUpViewModel::selectCountry(const CountryOption& country)
{
    selectedCountry_ = country;
    notifyIfActive();
}

QCoro::Task<void> SignUpViewModel::loadCountries(QString languageCode)
{
    const std::shared_ptr<SignUpViewModel> self = shared_from_this();
    notifyIfActive();
    try {
        const QList<CountryOption> answer = co_await countryOptions(*auth_, languageCode);
        // The view model may have been disposed during the await, in which case the list is left
        // alone.
        if (!answer.isEmpty() && !isDisposed()) {
            countries_ = answer;
            // The selection is read after the answer arrives, so a choice made during loading
            // counts. With nothing selected the code is CN: an answer containing CN selects the
            // server's CN entry, and one without it selects defaultCountry.
            const QString code = selectedCountry_ ? selectedCountry_->code : QStringLiteral("CN");
            const std::optional<CountryOption> kept = countryWithCode(answer, code);
            selectedCountry_ = kept ? kept : defaultCountry(answer);
        }
    } catch (const std::exception& error) {
        // The list the tab had stays; the failure never reaches the user.
        debugLog(QStringLiteral("[SignUpViewModel] country list failed: %1").arg(describeError(error)));
    }
    notifyIfActive();
}

}  // namespace quillo
