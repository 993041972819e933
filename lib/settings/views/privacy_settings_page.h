/*
 * Declares a page that keeps little state of its own: the values live in sync_, and the widget
 * pointers are there to be refilled when values or language change.
 */
#pragma once

#include "lib/settings/views/settings_group_page.h"

#include <QList>

class QLabel;

namespace quillo {

// "Privacy": four switches under one header and the note on read receipts,
// saved like the notification switches.
class PrivacySettingsPage : public SettingsGroupPage {
    Q_OBJECT
public:
    explicit PrivacySettingsPage(QWidget* parent = nullptr);

    const QList<SettingsSwitchRow*>& rows() const { return rows_; }
    SettingsSectionHeader* header() const { return header_; }
    SettingsSectionCard* card() const { return card_; }
    QLabel* note() const { return note_; }
    const SettingsGroupSync<PrivacySettings>& sync() const { return sync_; }
    PrivacySettings shownSettings() const;

protected:
    void adoptLoadedSettings(const UserSettings& settings) override;
    bool hasLocalCopy() const override { return sync_.hasCopy(); }
    void showValues() override;
    void retranslate() override;
    QString titleText(const AppLocalizations& texts) const override;

private:
    // Set up by the constructor with two functions, one reading the privacy group out of
    // UserSettings and one wrapping it in a patch.
    SettingsGroupSync<PrivacySettings> sync_;
    // Parallel to the row table in the source file, index for index.
    QList<SettingsSwitchRow*> rows_;
    SettingsSectionHeader* header_ = nullptr;
    SettingsSectionCard* card_ = nullptr;
    QLabel* note_ = nullptr;
};

}  // namespace quillo
