#include "lib/settings/views/about_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/session/device_identity_service.h"
#include "lib/settings/views/legal_document_page.h"
#include "lib/settings/views/licenses_page.h"
#include "lib/settings/views/settings_components.h"
#include "lib/settings/views/settings_home_section.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("AboutPage");

struct LinkPlace {
    AboutPage::Link link;
    ProfileTabSymbol symbol;
    QColor tint;
};

const QList<LinkPlace>& linkPlaces()
{
    static const QList<LinkPlace> places = {
        {AboutPage::Link::Terms, ProfileTabSymbol::Info, QColor(0x3B, 0x82, 0xF6)},
        {AboutPage::Link::Privacy, ProfileTabSymbol::Shield, QColor(0x10, 0xB9, 0x81)},
        {AboutPage::Link::Licenses, ProfileTabSymbol::Globe, QColor(0x64, 0x74, 0x8B)},
    };
    return places;
}

QString linkTitle(const AppLocalizations& texts, AboutPage::Link link)
{
    switch (link) {
    case AboutPage::Link::Terms: return texts.pick("使用条款", "Terms of Use");
    case AboutPage::Link::Privacy: return texts.pick("隐私政策", "Privacy Policy");
    case AboutPage::Link::Licenses: return texts.pick("开源许可", "Open-source licenses");
    }
    return {};
}

}  // namespace

AboutLogo::AboutLogo(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutLogo"));
    setFixedSize(kSide, kSide);
}

void AboutLogo::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.setClipPath(clip);
    painter.fillRect(rect(), Qt::white);
    // The drawing's tile leaves a margin of 4 of its 128 units; the tile
    // itself fills the rounded square.
    QSvgRenderer logo(QStringLiteral(":/assets/images/app_logo.svg"));
    if (logo.isValid()) {
        const qreal margin = kSide * 4.0 / 120.0;
        logo.render(&painter, QRectF(rect()).adjusted(-margin, -margin, margin, margin));
    }
}

QPair<QString, QString> AboutPage::productName(const AppLocalizations& texts)
{
    return {texts.pick("维斯", "Vesk"), texts.pick("聊", "Chat")};
}

AboutPage::AboutPage(QWidget* parent) : SettingsScrollPage(parent)
{
    setObjectName(QStringLiteral("aboutPage"));
    QVBoxLayout* layout = columnLayout();
    layout->addSpacing(24);
    logo_ = new AboutLogo(column());
    layout->addWidget(logo_, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    name_ = new QLabel(column());
    name_->setObjectName(QStringLiteral("aboutProductName"));
    name_->setTextFormat(Qt::RichText);
    name_->setAlignment(Qt::AlignCenter);
    name_->setFont(appFont(30, QFont::Black));
    layout->addWidget(name_);
    version_ = new QLabel(column());
    version_->setObjectName(QStringLiteral("aboutVersion"));
    version_->setTextFormat(Qt::PlainText);
    version_->setAlignment(Qt::AlignCenter);
    version_->setFont(appFont(14));
    layout->addWidget(version_);
    layout->addSpacing(24);

    legalHeader_ = new SettingsSectionHeader(QString(), true, column());
    layout->addWidget(legalHeader_);
    QList<QWidget*> cardRows;
    for (const LinkPlace& place : linkPlaces()) {
        auto* linkRow = new SettingsEntryRow(place.symbol, place.tint, false);
        const Link link = place.link;
        connect(linkRow, &SettingsEntryRow::tapped, this, [this, link] { open(link); });
        rows_.append(linkRow);
        cardRows.append(linkRow);
    }
    legalCard_ = new SettingsSectionCard(cardRows, 0, 16, column());
    layout->addWidget(legalCard_);
    layout->addStretch(1);
    rights_ = new QLabel(column());
    rights_->setObjectName(QStringLiteral("aboutRights"));
    rights_->setTextFormat(Qt::PlainText);
    rights_->setAlignment(Qt::AlignCenter);
    rights_->setWordWrap(true);
    rights_->setFont(appFont(12));
    layout->addSpacing(24);
    layout->addWidget(rights_);

    auto& locator = ServiceLocator::instance();
    if (locator.isRegistered<DeviceIdentityService>()) {
        startDetached(loadVersion(QPointer<AboutPage>(this), locator.get<DeviceIdentityService>()), kTag,
                      QStringLiteral("app version"));
    }
    finish();
}

QCoro::Task<void> AboutPage::loadVersion(QPointer<AboutPage> self, std::shared_ptr<DeviceIdentityService> identity)
{
    auto call = identity->appVersion();
    const QString version = co_await std::move(call);
    if (!self)
        co_return;
    self->appVersion_ = version;
    self->retranslate();
}

QString AboutPage::titleText(const AppLocalizations& texts) const
{
    return texts.pick("关于", "About");
}

void AboutPage::retranslate()
{
    const AppLocalizations texts = appTextsOf(this);
    const QPair<QString, QString> name = productName(texts);
    const AppThemeColors& colors = themeColorsOf(this);
    name_->setText(QStringLiteral("<span style=\"color:%1\">%2</span><span style=\"color:%3\">%4</span>")
                       .arg(colors.appBarText.name(), name.first.toHtmlEscaped(), brandBlue().name(),
                            name.second.toHtmlEscaped()));
    name_->setAccessibleName(name.first + name.second);
    version_->setText(appVersion_ ? texts.pick("版本 ", "Version ") + *appVersion_ : QString());
    legalHeader_->setText(texts.pick("法律信息", "Legal"));
    for (const LinkPlace& place : linkPlaces())
        row(place.link)->setTitle(linkTitle(texts, place.link));
    rights_->setText(texts.pick("© 维斯聊。保留所有权利。", "© VeskChat. All rights reserved."));
}

void AboutPage::restyle()
{
    const AppThemeColors& colors = themeColorsOf(this);
    setThemedStyleSheet(legalCard_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel#settingsEntryTitle { color: %1; }").arg(cssColor(themed.appBarText));
    });
    for (QLabel* muted : {version_, rights_}) {
        QPalette palette = muted->palette();
        palette.setColor(QPalette::WindowText, colors.secondaryText);
        muted->setPalette(palette);
    }
    retranslate();
}

void AboutPage::open(Link link)
{
    AppRouter* router = AppRouter::of(this);
    if (!router)
        return;
    QWidget* page = nullptr;
    if (link == Link::Terms)
        page = new LegalDocumentPage(LegalDocumentKind::terms, std::nullopt);
    else if (link == Link::Privacy)
        page = new LegalDocumentPage(LegalDocumentKind::privacy, std::nullopt);
    else
        page = new LicensesPage();
    auto pushed = router->pushPage(page);
    (void)pushed;
}

}  // namespace quillo
