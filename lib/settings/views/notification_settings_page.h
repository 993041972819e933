#pragma once

#include "lib/settings/views/settings_group_page.h"

#include <QList>

namespace quillo {

class CallPermissionsPage;

// "Notifications": the push switch in a card of its own, "Notify me about"
// and "Alert style", then the calls and background section. A switch moves
// at once and is saved through the page's saver (latest wins, a refused save
// puts every switch back with one toast). The push switch changes only its
// own field and disables nothing.
class NotificationSettingsPage : public SettingsGroupPage {
    Q_OBJECT
public:
    explicit NotificationSettingsPage(QWidget* parent = nullptr);

    // The seven rows in the order shown.
    const QList<SettingsSwitchRow*>& rows() const { return rows_; }
    QList<SettingsSectionHeader*> headers() const { return headers_; }
    QList<SettingsSectionCard*> cards() const { return cards_; }
    CallPermissionsPage* callPermissions() const { return callPermissions_; }
    const SettingsGroupSync<NotificationSettings>& sync() const { return sync_; }
    // The group the switches show.
    NotificationSettings shownSettings() const;

protected:
    void adoptLoadedSettings(const UserSettings& settings) override;
    bool hasLocalCopy() const override { return sync_.hasCopy(); }
    void showValues() override;
    void retranslate() override;
    QString titleText(const AppLocalizations& texts) const override;

private:
    SettingsGroupSync<NotificationSettings> sync_;
    QList<SettingsSwitchRow*> rows_;
    QList<SettingsSectionHeader*> headers_;
    QList<SettingsSectionCard*> cards_;
    CallPermissionsPage* callPermissions_ = nullptr;
};

}  // namespace quillo
