#pragma once

#include "lib/session/organization_lookup_result.h"
#include "lib/transport/api/auth_records.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class AccountTypeCard;
class AuthFooterPrompt;
class AuthPrimaryButton;
class AuthTextField;
class CountryCodeButton;
class DeviceIdentityService;
class LegalConsentCheckbox;
class PasswordField;
class PhoneNumberField;
class SignUpViewModel;

// The sign-up tab of the auth tabs screen: what the account signs up to (an
// organization or the personal workspace, with "Change"), full name, phone
// number with its country (the built-in list until the server's arrives),
// password with its rule line, consent to the legal documents and "Send
// OTP", which asks for the one-time code and opens the code screen over the
// tab. The tab keeps what was typed while the code screen lies on top. It
// takes a SignUpViewModel from the service locator (without one the form
// shows its defaults and sends nothing).
class SignUpTab : public QWidget {
    Q_OBJECT

public:
    SignUpTab(std::optional<OrganizationLookupResult> organization, QString tenantCode, QWidget* parent = nullptr);
    ~SignUpTab() override;

    const std::optional<OrganizationLookupResult>& organization() const { return organization_; }
    const QString& tenantCode() const { return tenantCode_; }
    const std::shared_ptr<SignUpViewModel>& viewModel() const { return viewModel_; }

    // Null when the tab has neither an organization nor a tenant code.
    AccountTypeCard* accountCard() const { return card_; }
    AuthTextField* nameField() const { return name_; }
    PhoneNumberField* phoneField() const { return phone_; }
    CountryCodeButton* countryButton() const { return country_; }
    QLabel* phoneErrorLabel() const { return phoneError_; }
    PasswordField* passwordField() const { return password_; }
    QLabel* ruleLine() const { return rule_; }
    LegalConsentCheckbox* consent() const { return consent_; }
    AuthPrimaryButton* sendButton() const { return send_; }
    AuthFooterPrompt* footer() const { return footer_; }

    bool obscurePassword() const { return obscurePassword_; }
    bool consentAccepted() const { return consentAccepted_; }
    // A name and a phone that are not blank, a password that passes the
    // rule (as typed) and the consent ticked.
    bool canSubmitSignUp() const;
    // The rule line is red: a password is typed and fails the rule.
    bool ruleLineFailing() const;

    // "Send OTP": asks for the code and, with an answer, opens the code screen.
    void submitSignUp();
    void openCountryPicker();

    // Pushes "/otp-verification" with the query phone (the number as shown)
    // and, when not empty, tenantCode, and the pending registration with the
    // debug code as the route's extra.
    static void goToOtpVerification(const RegisterRequest& pending, const std::optional<QString>& debugCode,
                                    const QString& phoneDisplay, const QString& tenantCode);

private:
    void refresh();
    void retranslate();
    void applyColors();
    void loadCountriesIfLanguageChanged();
    std::optional<QString> legalTenantCode() const;
    QString requestTenantCode() const;
    static QCoro::Task<void> runCountryLoad(std::shared_ptr<SignUpViewModel> viewModel, QString languageCode);
    static QCoro::Task<void> runPicker(QPointer<SignUpTab> tab, std::shared_ptr<SignUpViewModel> viewModel);
    static QCoro::Task<void> runSubmit(QPointer<SignUpTab> tab, std::shared_ptr<SignUpViewModel> viewModel,
                                       std::shared_ptr<DeviceIdentityService> device, RegisterRequest pending,
                                       QString languageCode, QString dialCode);

    std::optional<OrganizationLookupResult> organization_;
    QString tenantCode_;
    std::shared_ptr<SignUpViewModel> viewModel_;
    std::shared_ptr<DeviceIdentityService> device_;
    std::optional<QString> lastLanguage_;
    bool obscurePassword_ = true;
    bool consentAccepted_ = false;

    AccountTypeCard* card_ = nullptr;
    AuthTextField* name_;
    CountryCodeButton* country_;
    PhoneNumberField* phone_;
    QLabel* phoneError_;
    PasswordField* password_;
    QLabel* rule_;
    LegalConsentCheckbox* consent_;
    AuthPrimaryButton* send_;
    AuthFooterPrompt* footer_;
};

}  // namespace quillo
