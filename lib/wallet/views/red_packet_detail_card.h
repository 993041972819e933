#pragma once

#include "lib/transport/api/wallet_records.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace quillo {

class ElidedLabel;
class TileAvatar;

// The top of the records page: the sender's 26 px tile with "{name}'s red
// packet", the greeting and, when the signed-in user has a share, the amount
// in large gold digits with "Saved to my points" under it.
class RedPacketDetailCard : public QWidget {
    Q_OBJECT

public:
    RedPacketDetailCard(const RedPacket& redPacket, std::optional<QString> senderAvatarUrl,
                        std::function<void()> onViewWallet, QWidget* parent = nullptr);

    TileAvatar* avatar() const { return avatar_; }
    ElidedLabel* titleLabel() const { return title_; }
    QLabel* greetingLabel() const { return greeting_; }
    // Null without the user's own claim.
    QLabel* amountLabel() const { return amount_; }
    QAbstractButton* viewWalletButton() const { return viewWallet_; }

    static constexpr int kAvatarSize = 26;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    TileAvatar* avatar_;
    ElidedLabel* title_;
    QLabel* greeting_;
    QLabel* amount_ = nullptr;
    QAbstractButton* viewWallet_ = nullptr;
};

// A text with a chevron after it, as a flat button.
class ChevronTextButton : public QAbstractButton {
    Q_OBJECT

public:
    ChevronTextButton(const QString& text, const QColor& color, int pixelSize, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

}  // namespace quillo
