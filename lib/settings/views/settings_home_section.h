#pragma once

#include "lib/app/app_localizations.h"
#include "lib/base/app_state.h"
#include "lib/settings/views/profile_tab_symbols.h"

#include <QFrame>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace quillo {

class DeviceIdentityService;
class TeenModeService;

// One entry of the settings cards: its symbol on a tinted tile, the title,
// an optional value at the right and a chevron, with a divider below it when
// asked. A tap runs the row's action.
class SettingsEntryRow : public QWidget {
    Q_OBJECT
public:
    SettingsEntryRow(ProfileTabSymbol symbol, QColor tint, bool divider, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setValue(const QString& value);
    QString title() const;
    QString value() const;
    bool hasDivider() const { return divider_; }
    ProfileTabSymbol symbol() const { return symbol_; }

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ProfileTabSymbol symbol_;
    QColor tint_;
    bool divider_;
    QLabel* title_;
    QLabel* value_;
};

// The settings entries of the profile tab in two cards: Account,
// Notifications, Privacy, Teen mode (only while the teen-mode status says the
// feature is available), Appearance and Language; then About with the app
// version once known. Each row pushes its page as a plain page.
class SettingsHomeSection : public QWidget {
    Q_OBJECT
public:
    enum class Entry { Account, Notifications, Privacy, TeenMode, Appearance, Language, About };

    explicit SettingsHomeSection(QWidget* parent = nullptr);
    ~SettingsHomeSection() override;

    SettingsEntryRow* row(Entry entry) const;
    // The value texts of the rows that have one.
    static QString themeModeText(const AppLocalizations& texts, ThemeMode mode);
    static QString languageText(const AppLocalizations& texts);
    static QString teenModeText(const AppLocalizations& texts, bool enabled);

private:
    void retranslate();
    void restyle();
    void followTeenMode();
    void open(Entry entry);
    static QCoro::Task<void> loadVersion(QPointer<SettingsHomeSection> self,
                                         std::shared_ptr<DeviceIdentityService> identity);

    std::shared_ptr<TeenModeService> teenMode_;
    QList<QFrame*> cards_;
    QList<SettingsEntryRow*> rows_;
    std::optional<QString> version_;
    int themeListener_ = 0;
};

}  // namespace quillo
