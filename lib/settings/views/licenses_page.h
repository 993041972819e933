#pragma once

#include "lib/settings/views/settings_scroll_page.h"

#include <QList>
#include <QString>
#include <QStringList>

class QPlainTextEdit;

namespace quillo {

class SettingsEntryRow;

// An open-source component the app ships with and the texts of its licence,
// bundled under ":/licenses/".
struct OpenSourceComponent {
    QString name;
    QString licenseName;
    QString notice;
    QStringList licenseFiles;
};

// The components, in the order listed.
const QList<OpenSourceComponent>& openSourceComponents();
// The notice, then every licence file's text, blank-line separated.
QString licenseTextOf(const OpenSourceComponent& component);

// "Open-source licenses": one row per component with its licence's name; a
// tap pushes the licence text.
class LicensesPage : public SettingsScrollPage {
    Q_OBJECT
public:
    explicit LicensesPage(QWidget* parent = nullptr);

    const QList<SettingsEntryRow*>& rows() const { return rows_; }

protected:
    QString titleText(const AppLocalizations& texts) const override;
    void retranslate() override;
    void restyle() override;

private:
    QList<SettingsEntryRow*> rows_;
    QWidget* card_ = nullptr;
};

// One component's licence text, read-only.
class LicenseTextPage : public SettingsScrollPage {
    Q_OBJECT
public:
    explicit LicenseTextPage(OpenSourceComponent component, QWidget* parent = nullptr);

    QPlainTextEdit* textView() const { return text_; }

protected:
    QString titleText(const AppLocalizations& texts) const override;
    void retranslate() override {}
    void restyle() override;

private:
    OpenSourceComponent component_;
    QPlainTextEdit* text_ = nullptr;
};

}  // namespace quillo
