#pragma once

#include "lib/wallet/points_bill.h"
#include "lib/wallet/views/wallet_symbols.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace quillo {

class PullToRefreshArea;
class WalletHomeSkeleton;
class WalletStore;

// A tile of the header card: an icon over a label.
class WalletActionTile : public QAbstractButton {
    Q_OBJECT

public:
    WalletActionTile(WalletSymbol symbol, QString label, QWidget* parent = nullptr);
    void setLabel(QString label);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WalletSymbol symbol_;
};

// The blue band at the top of the points home: the back arrow and the title,
// the current points with the eye that masks them, yesterday's points and
// the action tiles. Masking belongs to the card alone, so it is lost with it.
class WalletHeaderCard : public QWidget {
    Q_OBJECT

public:
    explicit WalletHeaderCard(QWidget* parent = nullptr);

    void setValues(qint64 balance, qint64 yesterday, bool transferEnabled);
    bool masked() const { return masked_; }

    QAbstractButton* backButton() const { return back_; }
    QAbstractButton* eyeButton() const { return eye_; }
    QAbstractButton* giftTile() const { return gift_; }
    QAbstractButton* historyTile() const { return history_; }
    QLabel* balanceLabel() const { return balance_; }
    QLabel* yesterdayLabel() const { return yesterday_; }

    static constexpr const char* kMask = "\u2022\u2022\u2022\u2022";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showValues();
    void retranslate();

    QAbstractButton* back_;
    QLabel* title_;
    QLabel* caption_;
    QAbstractButton* eye_;
    QLabel* balance_;
    QLabel* yesterday_;
    WalletActionTile* gift_;
    WalletActionTile* history_;
    bool masked_ = false;
    qint64 balanceValue_ = 0;
    qint64 yesterdayValue_ = 0;
};

// The card of the newest entries: its header with "All", then the first
// three bills with a divider between two rows, or the empty text.
class RecentActivityCard : public QWidget {
    Q_OBJECT

public:
    explicit RecentActivityCard(QWidget* parent = nullptr);

    void setBills(const QList<PointsBill>& bills);
    QAbstractButton* allButton() const { return all_; }
    static constexpr int kShownRows = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    void restyle();

    QLabel* title_;
    QAbstractButton* all_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
    QList<PointsBill> shown_;
    bool hasShown_ = false;
};

// The points home at "/wallet": the store's balance, yesterday's points, the
// entries to gifts and the history, the three newest entries. Opening it
// starts a refresh of the store, and pulling the list down refreshes again.
class WalletHomePage : public QWidget {
    Q_OBJECT

public:
    // Takes the store from the service locator unless one is given.
    explicit WalletHomePage(std::shared_ptr<WalletStore> store = nullptr, QWidget* parent = nullptr);
    ~WalletHomePage() override;

    WalletStore& store() const { return *store_; }
    PullToRefreshArea* list() const { return list_; }
    WalletHomeSkeleton* skeleton() const { return skeleton_; }
    WalletHeaderCard* header() const { return header_; }
    QLabel* errorLine() const { return error_; }
    RecentActivityCard* recentCard() const { return recent_; }
    // The list is scrolled 300 px or more.
    bool scrolled() const { return scrolled_; }

    static constexpr int kScrolledOffset = 300;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void restyle();
    void onScroll(int offset);

    std::shared_ptr<WalletStore> store_;
    PullToRefreshArea* list_;
    WalletHomeSkeleton* skeleton_;
    WalletHeaderCard* header_;
    QLabel* error_;
    RecentActivityCard* recent_;
    bool scrolled_ = false;
};

}  // namespace quillo
