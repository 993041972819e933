#pragma once

#include <QWidget>

class QLabel;

namespace quillo {

class AppBackButton;
class WalletPrimaryButton;
class WalletOutlinedButton;

// The page after a sent point gift, at "/wallet/transfer/sent": the badge
// (a clock on amber while the gift waits, else a check on green), the
// headline, the amount and the table of the gift, then "Back to chat" and
// "Done". It reads the wallet store's last gift when it is built; without
// one it shows nothing and goes to "/wallet" after the frame.
class GiftSentPage : public QWidget {
    Q_OBJECT

public:
    explicit GiftSentPage(QWidget* parent = nullptr);

    // Null without a last gift.
    AppBackButton* frame() const { return frame_; }
    QLabel* headline() const { return headline_; }
    QLabel* amountLabel() const { return amount_; }
    // The label of each row of the table, in order.
    QStringList rowLabels() const;
    // The value beside a row's label; empty when there is no such row.
    QString rowValue(const QString& label) const;
    WalletPrimaryButton* backToChatButton() const { return backToChat_; }
    WalletOutlinedButton* doneButton() const { return done_; }

private:
    AppBackButton* frame_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* amount_ = nullptr;
    QWidget* table_ = nullptr;
    WalletPrimaryButton* backToChat_ = nullptr;
    WalletOutlinedButton* done_ = nullptr;
};

}  // namespace quillo
