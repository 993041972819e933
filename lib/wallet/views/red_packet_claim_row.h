#pragma once

#include "lib/transport/api/wallet_records.h"

#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace quillo {

class ElidedLabel;
class TileAvatar;

// One claim of the records page: the claimer's 40 px tile, the name (with
// " (You)" for the signed-in user's own claim) above the claim time in local
// "HH:mm", and at the right the amount with "Best luck" under it for the
// luckiest claim. A thin divider under it unless it is the last row.
class RedPacketClaimRow : public QWidget {
    Q_OBJECT

public:
    RedPacketClaimRow(const RedPacketClaim& claim, bool isMine, std::optional<QString> avatarUrl, bool divider,
                      QWidget* parent = nullptr);

    TileAvatar* avatar() const { return avatar_; }
    ElidedLabel* nameLabel() const { return name_; }
    QLabel* timeLabel() const { return time_; }
    QLabel* amountLabel() const { return amount_; }
    // Null unless the claim is the luckiest.
    QWidget* bestLuck() const { return bestLuck_; }
    bool hasDivider() const { return divider_; }

    static constexpr int kAvatarSize = 40;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    TileAvatar* avatar_;
    ElidedLabel* name_;
    QLabel* time_;
    QLabel* amount_;
    QWidget* bestLuck_ = nullptr;
    QLabel* bestLuckText_ = nullptr;
    bool divider_;
};

// The award mark beside "Best luck", in the gold of the amounts.
void drawBestLuckSymbol(QPainter& painter, const QRectF& box, const QColor& color);

}  // namespace quillo
