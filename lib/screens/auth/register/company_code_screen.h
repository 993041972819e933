#pragma once

#include "lib/session/organization_lookup_result.h"

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class ActivitySpinner;
class AppLocalizations;
class AuthPageScaffold;
class AuthPrimaryButton;
class AuthTextField;
class AuthTitleBlock;
class CompanyCodeViewModel;

// The card of the organization found: its initials on a tile, its name in
// bold, its code below and a check mark.
class OrganizationCard : public QWidget {
    Q_OBJECT

public:
    explicit OrganizationCard(QWidget* parent = nullptr);

    void setOrganization(const OrganizationLookupResult& organization);
    QLabel* initialsLabel() const { return initials_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* codeLabel() const { return code_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyColors();

    QLabel* initials_;
    QLabel* name_;
    QLabel* code_;
};

// The step at "/organization-code" that a signed-out user starts from: the
// company code looked up as it is typed (the organization's card, or why
// not), "Scan invite QR code", "Continue without a company" (the personal
// workspace) and Continue, which goes on to sign-in (the stack replaced) or
// to sign-up (pushed, so that back returns here). The state is a
// CompanyCodeViewModel of its own, disposed with the screen.
class CompanyCodeScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPersonalBusy{600};

    CompanyCodeScreen(bool continueToLogin, bool showBackButton, QWidget* parent = nullptr);
    ~CompanyCodeScreen() override;

    bool continueToLogin() const { return continueToLogin_; }
    bool showBackButton() const { return showBackButton_; }
    bool personalBusy() const { return personalBusy_; }
    const std::shared_ptr<CompanyCodeViewModel>& viewModel() const { return viewModel_; }

    QAbstractButton* backButton() const;
    AuthTextField* codeField() const { return codeField_; }
    ActivitySpinner* lookupRing() const { return ring_; }
    QWidget* errorRow() const { return errorRow_; }
    QLabel* errorLabel() const { return errorLabel_; }
    OrganizationCard* organizationCard() const { return card_; }
    QAbstractButton* scanButton() const { return scan_; }
    QAbstractButton* personalButton() const { return personal_; }
    AuthPrimaryButton* continueButton() const { return continue_; }

    // Continue: once the view model lets the screen leave, sign-in or sign-up
    // for the organization found.
    void submit();
    // "Continue without a company": the personal workspace looked up and
    // chosen, then sign-in or sign-up for it; a tap while busy (and 600 ms
    // after) does nothing.
    void continuePersonal();

    // Sign-up pushed with the organization as the route's extra and the code
    // (else the organization's) as the query's tenantCode.
    static void goToRegister(const std::optional<OrganizationLookupResult>& organization,
                             const std::optional<QString>& code);
    // Sign-in in place of the stack, with the code as tenantCode when there is one.
    static void goToLogin(const std::optional<QString>& code);

private:
    void refresh();
    void retranslate();
    void applyColors();
    static QCoro::Task<void> runContinue(QPointer<CompanyCodeScreen> screen,
                                         std::shared_ptr<CompanyCodeViewModel> model, bool toLogin);
    static QCoro::Task<void> runPersonal(QPointer<CompanyCodeScreen> screen,
                                         std::shared_ptr<CompanyCodeViewModel> model, bool toLogin);

    bool continueToLogin_;
    bool showBackButton_;
    bool personalBusy_ = false;
    std::shared_ptr<CompanyCodeViewModel> viewModel_;

    AuthPageScaffold* scaffold_;
    QWidget* badge_;
    AuthTitleBlock* titleBlock_;
    QLabel* fieldLabel_;
    AuthTextField* codeField_;
    ActivitySpinner* ring_;
    QWidget* errorRow_;
    QLabel* errorLabel_;
    OrganizationCard* card_;
    QLabel* orLabel_;
    QAbstractButton* scan_;
    QAbstractButton* personal_;
    AuthPrimaryButton* continue_;
    QLabel* hint_;
};

// The text shown for a lookup error: "Invalid company code" for the fixed
// texts of a failed lookup (any letter case, blanks around), else the
// message as it is (a message of the directory, such as a rate limit).
QString companyCodeErrorText(const QString& message, const AppLocalizations& texts);

}  // namespace quillo
