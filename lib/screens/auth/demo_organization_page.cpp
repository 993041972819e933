#include "lib/screens/auth/demo_organization_page.h"

#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/session/tenant_endpoint_store.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

QString demoOrganizationUrl()
{
    return QStringLiteral(QUILLO_DEMO_ORGANIZATION);
}

DemoOrganizationPage::DemoOrganizationPage(QString apiBaseUrl, bool continueToLogin, QWidget* parent)
    : QWidget(parent), apiBaseUrl_(std::move(apiBaseUrl)), continueToLogin_(continueToLogin), title_(new QLabel(this)),
      detail_(new QLabel(this)), continue_(new QPushButton(this))
{
    setObjectName(QStringLiteral("demoOrganizationPage"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setFont(appFont(20, QFont::Bold));
    detail_->setTextFormat(Qt::PlainText);
    detail_->setAlignment(Qt::AlignCenter);
    detail_->setFont(appFont(14));
    continue_->setObjectName(QStringLiteral("demoOrganizationContinue"));
    continue_->setMinimumWidth(240);
    continue_->setCursor(Qt::PointingHandCursor);
    connect(continue_, &QPushButton::clicked, this, [this] {
        continue_->setEnabled(false);
        startDetached(choose(QPointer<DemoOrganizationPage>(this), apiBaseUrl_, continueToLogin_),
                      QStringLiteral("DemoOrganizationPage"), QStringLiteral("organization choice"));
    });
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    layout->addSpacing(20);
    layout->addWidget(continue_, 0, Qt::AlignCenter);
    layout->addStretch(1);
    new TextsWatcher(this, [this] { retranslate(); });
    retranslate();
}

void DemoOrganizationPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    title_->setText(texts.pick("演示组织", "Demo organization"));
    detail_->setText(apiBaseUrl_);
    continue_->setText(texts.pick("继续", "Continue"));
}

QCoro::Task<void> DemoOrganizationPage::choose(QPointer<DemoOrganizationPage> page, QString apiBaseUrl,
                                               bool continueToLogin)
{
    const auto endpoints = ServiceLocator::instance().get<TenantEndpointStore>();
    const QString code = QString::fromLatin1(kTenantCode);
    try {
        co_await endpoints->saveOrganization(apiBaseUrl, code);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[DemoOrganizationPage] organization not saved: %1").arg(describeError(error)));
        if (page)
            page->continue_->setEnabled(true);
        co_return;
    }
    if (!page)
        co_return;
    const QString next =
        continueToLogin ? QStringLiteral("/login?tenantCode=") : QStringLiteral("/register?tenantCode=");
    goToLocation(next + code);
}

}  // namespace quillo
