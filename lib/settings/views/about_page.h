#pragma once

#include "lib/settings/views/settings_scroll_page.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class DeviceIdentityService;
class SettingsEntryRow;
class SettingsSectionCard;
class SettingsSectionHeader;

// The app's logo, 84 x 84 with corners of radius 28.
class AboutLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 84;
    static constexpr int kRadius = 28;

    explicit AboutLogo(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// "About": the logo, the product name in two colours, "Version " and the
// app version once known, the "Legal" card (Terms of Use, Privacy Policy,
// Open-source licenses, each pushing its page) and a rights notice.
class AboutPage : public SettingsScrollPage {
    Q_OBJECT
public:
    enum class Link { Terms, Privacy, Licenses };

    explicit AboutPage(QWidget* parent = nullptr);

    static QColor brandBlue() { return QColor(0x17, 0x7E, 0xFE); }
    // The name's two parts in the app's language: "Vesk" + "Chat", "维斯" + "聊".
    static QPair<QString, QString> productName(const AppLocalizations& texts);

    AboutLogo* logo() const { return logo_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* versionLabel() const { return version_; }
    QLabel* rightsLabel() const { return rights_; }
    SettingsSectionHeader* legalHeader() const { return legalHeader_; }
    SettingsSectionCard* legalCard() const { return legalCard_; }
    SettingsEntryRow* row(Link link) const { return rows_.value(static_cast<int>(link)); }

protected:
    QString titleText(const AppLocalizations& texts) const override;
    void retranslate() override;
    void restyle() override;

private:
    void open(Link link);
    static QCoro::Task<void> loadVersion(QPointer<AboutPage> self, std::shared_ptr<DeviceIdentityService> identity);

    AboutLogo* logo_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* rights_ = nullptr;
    SettingsSectionHeader* legalHeader_ = nullptr;
    SettingsSectionCard* legalCard_ = nullptr;
    QList<SettingsEntryRow*> rows_;
    std::optional<QString> appVersion_;
};

}  // namespace quillo
