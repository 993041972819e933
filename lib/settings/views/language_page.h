#pragma once

#include "lib/settings/language_options.h"
#include "lib/settings/views/settings_scroll_page.h"

#include <QAbstractButton>
#include <QList>

class QLabel;
class QLineEdit;

namespace quillo {

class SettingsSectionCard;
class SettingsSectionHeader;

// One language: its name in itself (bold) over its name in the app's
// language (small, muted), and a round mark at the end, filled for the
// language the app shows.
class LanguageRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit LanguageRow(QString code, QWidget* parent = nullptr);

    const QString& code() const { return code_; }
    void setOption(const LanguageOption& option, bool current);
    QString nativeName() const;
    QString localizedName() const;
    bool isCurrent() const { return current_; }
    QSize sizeHint() const override { return QSize(320, 64); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString code_;
    bool current_ = false;
    QLabel* native_ = nullptr;
    QLabel* localized_ = nullptr;
};

// "Language": a search over the app's languages, the first under SUGGESTED
// and the others under ALL LANGUAGES, each card shown while a language of it
// passes; "No results found" when none does. A tap sets appLocaleNotifier
// (whose listeners store, reconnect and push it); the page stays and shows
// itself in the new language.
class LanguagePage : public SettingsScrollPage {
    Q_OBJECT
public:
    explicit LanguagePage(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    SettingsSectionHeader* suggestedHeader() const { return suggestedHeader_; }
    SettingsSectionHeader* allHeader() const { return allHeader_; }
    SettingsSectionCard* suggestedCard() const { return suggestedCard_; }
    SettingsSectionCard* allCard() const { return allCard_; }
    QLabel* noResultsLabel() const { return noResults_; }
    const QList<LanguageRow*>& rows() const { return rows_; }
    // The rows that pass the search, in order.
    QList<LanguageRow*> shownRows() const;

protected:
    QString titleText(const AppLocalizations& texts) const override;
    void retranslate() override;
    void restyle() override;

private:
    void applyFilter();

    QLineEdit* search_ = nullptr;
    SettingsSectionHeader* suggestedHeader_ = nullptr;
    SettingsSectionHeader* allHeader_ = nullptr;
    SettingsSectionCard* suggestedCard_ = nullptr;
    SettingsSectionCard* allCard_ = nullptr;
    QLabel* noResults_ = nullptr;
    QList<LanguageRow*> rows_;
    QList<LanguageOption> options_;
};

}  // namespace quillo
