#pragma once

#include "lib/session/country_options.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AuthFooterPrompt;
class AuthPrimaryButton;
class AuthTitleBlock;
class CountryCodeButton;
class ForgotPasswordViewModel;
class PhoneNumberField;

// The screen of "/forgot-password": the phone number with its country
// (China until the server's list arrives), "Send OTP", which asks for a
// reset code and goes on to the reset-password screen, and "Log in" back to
// the previous route. The code goes to the organization of the company code
// the route names. The state is a ForgotPasswordViewModel of its own,
// disposed with the screen.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT

public:
    explicit ForgotPasswordScreen(std::optional<QString> tenantCode, QWidget* parent = nullptr);
    ~ForgotPasswordScreen() override;

    const std::optional<QString>& tenantCode() const { return tenantCode_; }
    const std::shared_ptr<ForgotPasswordViewModel>& viewModel() const { return viewModel_; }
    const std::optional<CountryLoad>& pendingCountryLoad() const { return pendingLoad_; }
    AuthTitleBlock* titleBlock() const { return title_; }
    PhoneNumberField* phoneField() const { return phone_; }
    CountryCodeButton* countryButton() const { return country_; }
    AuthPrimaryButton* sendButton() const { return send_; }
    AuthFooterPrompt* footer() const { return footer_; }

    // "Send OTP": asks for the code for the trimmed number (nothing for a blank one).
    void send();
    void openCountryPicker();

    // Pushes "/reset-password" with the query phone (the number as shown),
    // country, number and tenantCode, in this order.
    static void goToResetPassword(const QString& countryCode, const QString& number, const QString& shownPhone,
                                  const QString& tenantCode);

private:
    void refresh();
    void retranslate();
    void loadCountriesIfLanguageChanged();
    CountryLoad startCountryLoad(const QString& languageCode);
    static QCoro::Task<void> runCountryLoad(std::shared_ptr<ForgotPasswordViewModel> viewModel, QString languageCode,
                                            CountryLoad load);
    static QCoro::Task<void> runPicker(QPointer<ForgotPasswordScreen> screen, QList<CountryOption> countries,
                                       std::optional<CountryLoad> load);
    static QCoro::Task<void> runSend(QPointer<ForgotPasswordScreen> screen,
                                     std::shared_ptr<ForgotPasswordViewModel> viewModel, CountryOption country,
                                     QString languageCode, QString number, QString tenantCode);

    std::optional<QString> tenantCode_;
    std::shared_ptr<ForgotPasswordViewModel> viewModel_;
    std::optional<QString> lastLanguage_;
    std::optional<CountryLoad> pendingLoad_;

    AuthTitleBlock* title_;
    CountryCodeButton* country_;
    PhoneNumberField* phone_;
    AuthPrimaryButton* send_;
    AuthFooterPrompt* footer_;
};

}  // namespace quillo
