#pragma once

#include "lib/transport/api/wallet_records.h"

#include <QColor>
#include <QDateTime>
#include <QString>

#include <optional>

namespace quillo {

class AppLocalizations;

// What a history entry is, in this order.
enum class BillKind {
    redPacketReceived,
    redPacketRefunded,
    redPacketSent,
    transferIn,
    transferOut,
    transferRefunded,
    admin,
};
// "BillKind." and the value's name, e.g. "BillKind.transferIn".
QString billKindText(BillKind kind);

// The icons the wallet's lists draw beside an entry.
enum class BillIcon {
    giftBox,        // the red-packet kinds
    opposedArrows,  // two opposed horizontal arrows: gifts, and admin debits
    incomingArrow,  // an arrow pointing down and to the left: admin credits
};

struct BillAccent {
    BillIcon icon = BillIcon::giftBox;
    QColor color;
    bool operator==(const BillAccent&) const = default;
};

// The wallet's accent colours.
inline const QColor kBillRed = QColor(0xE5, 0x48, 0x4D);
inline const QColor kBillBlue = QColor(0x17, 0x7E, 0xFE);
inline const QColor kBillGreen = QColor(0x0E, 0x9F, 0x6E);

// One entry of the points history as every wallet list shows it. Made only
// by toBill and never changed.
class PointsBill {
public:
    BillKind kind() const { return kind_; }
    const std::optional<QString>& title() const { return title_; }
    // The other party's name, else the conversation's, else empty.
    const QString& party() const { return party_; }
    // In the wallet zone: read its date and time fields.
    const QDateTime& time() const { return time_; }
    qint64 amount() const { return amount_; }
    // "IN", "OUT" or "NONE".
    const QString& direction() const { return direction_; }
    // The conversation's name, else the note.
    const std::optional<QString>& detail() const { return detail_; }

    // The entry's title in the texts' language.
    QString titleText(const AppLocalizations& texts) const;
    // "+" for IN, the minus sign U+2212 for OUT, then the grouped amount.
    QString amountText() const;
    // "Mar 5 14:07" in the default locale, then " · " and the detail when
    // there is one.
    QString subtitleText() const;
    BillAccent accent() const;
    // Green for IN; none means the normal text colour.
    std::optional<QColor> amountColor() const;

    bool operator==(const PointsBill&) const = default;

private:
    friend std::optional<PointsBill> toBill(const WalletTransaction& transaction, const QString& zoneName);
    PointsBill() = default;

    BillKind kind_ = BillKind::admin;
    std::optional<QString> title_;
    QString party_;
    QDateTime time_;
    qint64 amount_ = 0;
    QString direction_;
    std::optional<QString> detail_;
};

// The entry of a transaction, its time in the named wallet zone (the empty
// name: local time); none for a kind that is no history kind, the empty one
// included, so that the entry leaves every list.
std::optional<PointsBill> toBill(const WalletTransaction& transaction, const QString& zoneName);

}  // namespace quillo
