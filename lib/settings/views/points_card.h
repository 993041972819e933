#pragma once

#include <QFrame>

#include <memory>

class QLabel;
class QStackedWidget;

namespace quillo {

class AccentCardSkeleton;
class WalletStore;

// The profile tab's points card, following the wallet store: nothing (and no
// space) while the account has no wallet; "Points" with the balance once a
// summary is held; "Points" alone when none is held and no refresh runs or
// the last one failed; the loading skeleton while the first refresh runs. A
// tap on either card with text opens /wallet.
class PointsCard : public QFrame {
    Q_OBJECT
public:
    enum class State { Hidden, Balance, Plain, Loading };

    explicit PointsCard(std::shared_ptr<WalletStore> store, QWidget* parent = nullptr);

    State state() const { return state_; }
    static State stateOf(const WalletStore& store);
    QLabel* titleLabel() const { return title_; }
    QLabel* balanceLabel() const { return balance_; }
    AccentCardSkeleton* skeleton() const { return skeleton_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();

    std::shared_ptr<WalletStore> store_;
    State state_ = State::Hidden;
    QStackedWidget* stack_;
    QWidget* content_;
    QLabel* title_;
    QLabel* balance_;
    AccentCardSkeleton* skeleton_;
};

}  // namespace quillo
