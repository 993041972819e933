#include "lib/screens/auth/sign_up_tab.h"

#include "lib/app/app_localizations.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/screens/auth/auth_page_scaffold.h"
#include "lib/screens/auth/auth_primary_button.h"
#include "lib/screens/auth/auth_tabs_screen.h"

#include <QLabel>
#include <QVBoxLayout>

namespace quillo {

SignUpTab::SignUpTab(std::optional<OrganizationLookupResult> organization, QString tenantCode, QWidget* parent)
    : QWidget(parent), organization_(std::move(organization)), tenantCode_(std::move(tenantCode)), note_(new QLabel())
{
    setObjectName(QStringLiteral("signUpTab"));
    note_->setObjectName(QStringLiteral("signUpNote"));
    note_->setTextFormat(Qt::PlainText);
    note_->setAlignment(Qt::AlignCenter);
    note_->setWordWrap(true);
    note_->setFont(appFont(14));
    footer_ = new AuthFooterPrompt(QString(), QString(), [this] { switchAuthTab(this, 0); });
    auto* body = new AuthScrollBody({note_}, footer_, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body);
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
}

void SignUpTab::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    QString note = texts.pick("注册即将开放。", "Sign-up is coming soon.");
    if (organization_ && !organization_->name.isEmpty())
        note += u'\n' + organization_->name;
    note_->setText(note);
    note_->setStyleSheet(QStringLiteral("color: %1;").arg(themeColorsOf(this).secondaryText.name()));
    footer_->setTexts(texts.pick("已有账号？", "Already have an account?"), texts.pick("登录", "Log in"));
}

}  // namespace quillo
