#include "lib/settings/views/legal_document_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/app_localizations.h"
#include "lib/app/ui_hooks.h"
#include "lib/app/widgets/components/component_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace quillo {

QString LegalDocumentPage::documentName(LegalDocumentKind kind)
{
    const AppLocalizations texts = appTextsOf();
    return kind == LegalDocumentKind::TermsOfUse ? texts.pick("使用条款", "Terms of Use")
                                                 : texts.pick("隐私政策", "Privacy Policy");
}

LegalDocumentPage::LegalDocumentPage(LegalDocumentKind kind, std::optional<QString> tenantCode, QWidget* parent)
    : QWidget(parent), kind_(kind), tenantCode_(std::move(tenantCode)), back_(new QPushButton(this)),
      title_(new QLabel(this)), organization_(new QLabel(this))
{
    setObjectName(QStringLiteral("legalDocumentPage"));
    back_->setObjectName(QStringLiteral("legalDocumentBack"));
    back_->setText(QStringLiteral("‹"));
    back_->setFlat(true);
    back_->setFixedSize(44, 44);
    back_->setFont(appFont(28));
    back_->setCursor(Qt::PointingHandCursor);
    connect(back_, &QPushButton::clicked, this, [] { routerPopIfPossible(); });
    title_->setObjectName(QStringLiteral("legalDocumentTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(appFont(17, QFont::Bold));
    organization_->setObjectName(QStringLiteral("legalDocumentOrganization"));
    organization_->setTextFormat(Qt::PlainText);
    organization_->setWordWrap(true);
    organization_->setAlignment(Qt::AlignCenter);
    organization_->setFont(appFont(15));

    auto* bar = new QHBoxLayout();
    bar->setContentsMargins(4, 6, 16, 6);
    bar->addWidget(back_);
    bar->addWidget(title_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(bar);
    layout->addStretch(1);
    layout->addWidget(organization_);
    layout->addStretch(2);
    new TextsWatcher(this, [this] { retranslate(); });
    connect(&AppAppearance::instance(), &AppAppearance::themeChanged, this, &LegalDocumentPage::restyle);
    retranslate();
    restyle();
}

void LegalDocumentPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    QPalette palette = title_->palette();
    palette.setColor(QPalette::WindowText, colors.appBarText);
    palette.setColor(QPalette::ButtonText, colors.appBarText);
    title_->setPalette(palette);
    back_->setPalette(palette);
    palette.setColor(QPalette::WindowText, colors.secondaryText);
    organization_->setPalette(palette);
    update();
}

void LegalDocumentPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    back_->setAccessibleName(texts.pick("返回", "Back"));
    title_->setText(documentName(kind_));
    organization_->setText(tenantCode_ && !tenantCode_->isEmpty()
                               ? texts.pick("组织代码：%1", "Organization: %1").arg(*tenantCode_)
                               : texts.pick("个人工作区", "Personal workspace"));
}

void LegalDocumentPage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const AppThemeColors& colors = themeColorsOf(this);
    painter.fillRect(rect(), colors.pageBackground);
}

}  // namespace quillo
