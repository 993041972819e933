/*
 * Lists the bundled open-source components and opens the licence text of the one tapped.
 * openSourceComponents() is the single source of the rows; each tap hands a copy of its component
 * to a new LicenseTextPage, which assembles the text through licenseTextOf() from the notice and
 * the licence files in the app's resources. Both pages build their content in the constructor and
 * call finish() last, once the widgets that restyle() uses exist.
 */
#include "lib/settings/views/licenses_page.h"

#include "lib/app/app_appearance.h"
#include "lib/app/widgets/app_router.h"
#include "lib/app/widgets/components/component_theme.h"
#include "lib/settings/views/settings_components.h"
#include "lib/settings/views/settings_home_section.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

namespace quillo {

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid. The order here is the order of the rows, and several components may name the same licence
// file.
const QList<OpenSourceComponent>& openSourceComponents()
{
    static const QList<OpenSourceComponent> components = {
        {QStringLiteral("Qt 6"),
         QStringLiteral("LGPL-3.0"),
         QStringLiteral("Copyright (C) The Qt Company Ltd. and other contributors."),
         {QStringLiteral("LGPL-3.0.txt"), QStringLiteral("GPL-3.0.txt")}},
        {QStringLiteral("QCoro"), QStringLiteral("MIT"), QString(), {QStringLiteral("QCoro-MIT.txt")}},
        {QStringLiteral("OpenSSL"),
         QStringLiteral("Apache-2.0"),
         QStringLiteral("Copyright (c) The OpenSSL Project Authors."),
         {QStringLiteral("Apache-2.0.txt")}},
        {QStringLiteral("zlib"), QStringLiteral("Zlib"), QString(), {QStringLiteral("zlib.txt")}},
        {QStringLiteral("QtKeychain"),
         QStringLiteral("BSD-2-Clause"),
         QString(),
         {QStringLiteral("QtKeychain-BSD-2-Clause.txt")}},
        {QStringLiteral("ICU"), QStringLiteral("Unicode (MIT)"), QString(), {QStringLiteral("ICU.txt")}},
        {QStringLiteral("libmpv"),
         QStringLiteral("LGPL-2.1+"),
         QStringLiteral("Copyright (C) the mpv developers."),
         {QStringLiteral("LGPL-2.1.txt")}},
        {QStringLiteral("libqrencode"),
         QStringLiteral("LGPL-2.1+"),
         QStringLiteral("Copyright (C) Kentaro Fukuchi."),
         {QStringLiteral("LGPL-2.1.txt")}},
    };
    return components;
}

// The notice comes first, then the files in list order, with a blank line between parts: Qt 6
// gives its notice, the LGPL and the GPL, so three parts and two gaps. A file that cannot be
// opened adds nothing, and with no notice and no readable file the result is empty.
QString licenseTextOf(const OpenSourceComponent& component)
{
    QStringList parts;
    if (!component.notice.isEmpty())
        parts << component.notice;
    for (const QString& name : component.licenseFiles) {
        QFile file(QStringLiteral(":/licenses/") + name);
        // Trimmed so that line breaks at a file's ends do not widen the gap between parts.
        if (file.open(QIODevice::ReadOnly))
            parts << QString::fromUtf8(file.readAll()).trimmed();
    }
    return parts.join(QStringLiteral("\n\n"));
}

LicensesPage::LicensesPage(QWidget* parent) : SettingsScrollPage(parent)
{
    setObjectName(QStringLiteral("licensesPage"));
    QList<QWidget*> cardRows;
    for (const OpenSourceComponent& component : openSourceComponents()) {
        auto* entry = new SettingsEntryRow(ProfileTabSymbol::Info, QColor(0x64, 0x74, 0x8B), false);
        entry->setTitle(component.name);
        entry->setValue(component.licenseName);
        // The component is captured by value, so the handler does not depend on the loop variable.
        // The router is looked up at the tap, and without one the tap does nothing.
        connect(entry, &SettingsEntryRow::tapped, this, [this, component] {
            if (AppRouter* router = AppRouter::of(this)) {
                auto pushed = router->pushPage(new LicenseTextPage(component));
                (void)pushed;
            }
        });
        rows_.append(entry);
        cardRows.append(entry);
    }
    card_ = new SettingsSectionCard(cardRows, 0, 16, column());
    columnLayout()->addWidget(card_);
    columnLayout()->addStretch(1);
    finish();
}

QString LicensesPage::titleText(const AppLocalizations& texts) const
{
    return texts.pick("开源许可", "Open-source licenses");
}

// Component names and licence identifiers are the same in every language, and the page's title
// comes from titleText().
void LicensesPage::retranslate() {}

void LicensesPage::restyle()
{
    // Set on the card and matched by object name, so one style sheet colours the titles and values
    // of all rows inside it.
    setThemedStyleSheet(card_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QLabel#settingsEntryTitle { color: %1; } QLabel#settingsEntryValue { color: %2; }")
            .arg(cssColor(themed.appBarText), cssColor(themed.secondaryText));
    });
}

// The argument is moved into component_, so the body must read the member and not the emptied
// parameter.
LicenseTextPage::LicenseTextPage(OpenSourceComponent component, QWidget* parent)
    : SettingsScrollPage(parent), component_(std::move(component))
{
    setObjectName(QStringLiteral("licenseTextPage"));
    text_ = new QPlainTextEdit(column());
    text_->setObjectName(QStringLiteral("licenseText"));
    text_->setReadOnly(true);
    text_->setFrameShape(QFrame::NoFrame);
    text_->setFont(appFont(13));
    text_->setPlainText(licenseTextOf(component_));
    // The stretch gives the text field the height left in the column, and the resizable scroll
    // area below lets that column fill the viewport. A long licence then scrolls inside the field.
    columnLayout()->addWidget(text_, 1);
    scrollArea()->setWidgetResizable(true);
    finish();
}

// The title is the component's name, which is not translated.
QString LicenseTextPage::titleText(const AppLocalizations&) const
{
    return component_.name;
}

void LicenseTextPage::restyle()
{
    setThemedStyleSheet(text_, [=, this](const AppThemeColors& themed) {
        return QStringLiteral("QPlainTextEdit#licenseText { background: %1; color: %2; border-radius: 16px; "
                              "padding: 12px; }")
            .arg(cssColor(themed.surface), cssColor(themed.appBarText));
    });
}

}  // namespace quillo
