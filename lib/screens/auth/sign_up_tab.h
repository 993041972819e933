#pragma once

#include "lib/session/organization_lookup_result.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace quillo {

class AuthFooterPrompt;

// The sign-up tab of the auth tabs screen. The sign-up form itself comes
// with sign-up; until then the tab names the organization it would join and
// offers the way back to sign-in.
class SignUpTab : public QWidget {
    Q_OBJECT

public:
    SignUpTab(std::optional<OrganizationLookupResult> organization, QString tenantCode, QWidget* parent = nullptr);

    const std::optional<OrganizationLookupResult>& organization() const { return organization_; }
    const QString& tenantCode() const { return tenantCode_; }
    AuthFooterPrompt* footer() const { return footer_; }

private:
    void retranslate();

    std::optional<OrganizationLookupResult> organization_;
    QString tenantCode_;
    QLabel* note_;
    AuthFooterPrompt* footer_;
};

}  // namespace quillo
