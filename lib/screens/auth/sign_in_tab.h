#pragma once

#include "lib/session/country_options.h"

#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QAbstractButton;
class QLabel;
class QPushButton;

namespace quillo {

class ActivitySpinner;
class AuthFooterPrompt;
class AuthPrimaryButton;
class CountryCodeButton;
class LoginViewModel;
class PasswordField;
class PhoneNumberField;

// Before the phone number: a small ring while the countries load, a globe
// that opens the picker while no country is chosen, else a phone symbol and
// the chosen dial code, which opens the picker too.
class SignInCountryPrefix : public QStackedWidget {
    Q_OBJECT

public:
    enum class Shows { Loading, Globe, DialCode };

    SignInCountryPrefix(std::function<void()> openPicker, QWidget* parent = nullptr);

    void present(bool loading, const std::optional<CountryOption>& selected);
    Shows shows() const { return shows_; }
    QAbstractButton* globeButton() const { return globe_; }
    CountryCodeButton* codeButton() const { return code_; }

private:
    Shows shows_ = Shows::Globe;
    ActivitySpinner* spinner_;
    QAbstractButton* globe_;
    CountryCodeButton* code_;
};

// The sign-in tab of the auth tabs screen: phone number with its country,
// password, "Log in", "Forgot password?" and the footer that moves to
// sign-up. It takes a LoginViewModel from the service locator (without one
// the form shows its defaults and sends nothing), loads the countries for
// each new UI language, and keeps what was typed while the sign-up tab shows.
class SignInTab : public QWidget {
    Q_OBJECT

public:
    explicit SignInTab(QString tenantCode, QWidget* parent = nullptr);
    ~SignInTab() override;

    const QString& tenantCode() const { return tenantCode_; }
    const std::shared_ptr<LoginViewModel>& viewModel() const { return viewModel_; }
    PhoneNumberField* phoneField() const { return phone_; }
    PasswordField* passwordField() const { return password_; }
    AuthPrimaryButton* loginButton() const { return login_; }
    SignInCountryPrefix* countryPrefix() const { return prefix_; }
    QPushButton* forgotPasswordButton() const { return forgot_; }
    AuthFooterPrompt* footer() const { return footer_; }
    const std::optional<CountryLoad>& pendingCountryLoad() const { return pendingLoad_; }

    // The "Log in" action: signs in when the form may be sent.
    void submitLogin();
    void openCountryPicker();

private:
    void refresh();
    void retranslate();
    void applyColors();
    void loadCountriesIfLanguageChanged();
    CountryLoad startCountryLoad(const QString& languageCode);
    static QCoro::Task<void> runCountryLoad(std::shared_ptr<LoginViewModel> viewModel, QString languageCode,
                                            CountryLoad load);
    static QCoro::Task<void> runSubmit(QPointer<SignInTab> tab, std::shared_ptr<LoginViewModel> viewModel,
                                       QString countryCode, QString phone, QString password, QString tenantCode);
    static QCoro::Task<void> runPicker(QPointer<SignInTab> tab, QList<CountryOption> countries,
                                       std::optional<CountryLoad> load);

    QString tenantCode_;
    std::shared_ptr<LoginViewModel> viewModel_;
    std::optional<QString> lastLanguage_;
    std::optional<CountryLoad> pendingLoad_;

    QLabel* intro_;
    SignInCountryPrefix* prefix_;
    PhoneNumberField* phone_;
    PasswordField* password_;
    AuthPrimaryButton* login_;
    QPushButton* forgot_;
    AuthFooterPrompt* footer_;
};

// After a sign-in has landed on the chats: asks, where the system has them,
// for showing calls over other apps and then for background activity. This
// desktop has neither, so nothing is ever shown.
QCoro::Task<void> promptCallPermissions();

}  // namespace quillo
