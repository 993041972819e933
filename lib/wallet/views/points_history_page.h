#pragma once

#include "lib/app/app_localizations.h"
#include "lib/wallet/points_bill.h"

#include <QAbstractButton>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class QLabel;
class QMenu;
class QVBoxLayout;

namespace quillo {

class AppBackButton;
class PointsHistoryViewModel;
class PullToRefreshArea;
class WalletRowsSkeleton;
class WalletStore;

// A pill of the filter bar: its label and a down arrow.
class HistoryFilterPill : public QAbstractButton {
    Q_OBJECT

public:
    explicit HistoryFilterPill(QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The label of a history category ("RED_PACKET", "TRANSFER", "ADMIN"; none
// or the empty text: all types) in the texts' language.
QString historyCategoryLabel(const AppLocalizations& texts, const std::optional<QString>& category);
// The month with the skeleton ("yMMM", "yMMMM") in the texts' locale.
QString historyMonthLabel(const AppLocalizations& texts, const QDate& month, const QString& skeleton);
// Twelve first days of months: `current`'s month and the eleven before it.
QList<QDate> historyMonthChoices(const QDate& current);

// The points history at "/wallet/bills": the category and month pills, the
// month with its points out and in, and the month's entries, with further
// pages as the list nears its end. Pulling the list down loads it again.
// Errors show only while no entries are held.
class PointsHistoryPage : public QWidget {
    Q_OBJECT

public:
    // Takes the store and a new view model from the service locator unless
    // given; loads on opening and disposes the view model with itself.
    explicit PointsHistoryPage(std::shared_ptr<WalletStore> store = nullptr,
                               std::shared_ptr<PointsHistoryViewModel> viewModel = nullptr, QWidget* parent = nullptr);
    ~PointsHistoryPage() override;

    PointsHistoryViewModel& viewModel() const { return *viewModel_; }
    AppBackButton* frame() const { return frame_; }
    PullToRefreshArea* list() const { return list_; }
    HistoryFilterPill* categoryPill() const { return categoryPill_; }
    HistoryFilterPill* monthPill() const { return monthPill_; }
    QLabel* monthLabel() const { return monthLabel_; }
    QLabel* totalsLabel() const { return totals_; }
    WalletRowsSkeleton* skeleton() const { return skeleton_; }
    QLabel* messageLabel() const { return message_; }
    // The menus of the pills, opened and left open; the same calls a tap makes.
    QMenu* openCategoryMenu();
    QMenu* openMonthMenu();

    static constexpr int kSkeletonRows = 6;
    static constexpr int kPagingDistance = 200;
    static constexpr int kMenuItemHeight = 48;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void rebuildRows();
    void restyle();
    void onScroll();
    QMenu* newMenu();

    std::shared_ptr<WalletStore> store_;
    std::shared_ptr<PointsHistoryViewModel> viewModel_;
    AppBackButton* frame_;
    PullToRefreshArea* list_;
    HistoryFilterPill* categoryPill_;
    HistoryFilterPill* monthPill_;
    QLabel* monthLabel_;
    QLabel* totals_;
    WalletRowsSkeleton* skeleton_;
    QLabel* message_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QList<PointsBill> shownBills_;
    QPointer<QMenu> menu_;
};

}  // namespace quillo
