#pragma once

#include "lib/app/app_localizations.h"
#include "lib/transport/api/account_records.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace quillo {

class TeenModeBadge;
class TeenModeService;
class TeenModeUsageBar;

// The teen-mode page: whether teen mode is on, its limits, today's use while
// it is on, and the way to the password panel that turns it on or off. It
// keeps no state of its own and shows the service's on every change.
class TeenModePage : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, UnavailableWithRetry, Unavailable, Column };

    explicit TeenModePage(QWidget* parent = nullptr);

    View view() const { return view_; }

    // The four limit rows as shown, the numbers in plain decimal.
    static QStringList limitTexts(const AppLocalizations& texts, const TeenModeStatus& status);
    // "Used U of N minutes", U the used minutes rounded up.
    static QString usageText(const AppLocalizations& texts, const TeenModeStatus& status);
    // Today's share of the budget, 0..1 (0 without a budget).
    static double usageFraction(const TeenModeStatus& status);

private:
    void refresh();
    void restyle();
    void openPasswordPanel();
    QWidget* buildColumn();

    std::shared_ptr<TeenModeService> service_;
    View view_ = View::Loading;
    QStackedWidget* stack_ = nullptr;
    QLabel* unavailable_[2] = {nullptr, nullptr};
    QPushButton* retry_ = nullptr;
    TeenModeBadge* badge_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* explanation_ = nullptr;
    QList<QLabel*> limits_;
    QWidget* usageCard_ = nullptr;
    QLabel* usage_ = nullptr;
    TeenModeUsageBar* usageBar_ = nullptr;
    QLabel* note_ = nullptr;
    QPushButton* toggle_ = nullptr;
    QList<QWidget*> cards_;
    QList<QWidget*> dividers_;
};

// The bar of today's use.
class TeenModeUsageBar : public QWidget {
    Q_OBJECT
public:
    explicit TeenModeUsageBar(QWidget* parent = nullptr);
    double fraction() const { return fraction_; }
    void setFraction(double fraction);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double fraction_ = 0;
};

// Pushes the teen-mode page on the root navigator (nothing without one).
void openTeenModePage();

}  // namespace quillo
