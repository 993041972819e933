/*
 * Turns the server's wallet transactions into history entries and words them for display. toBill
 * translates the kind, picks the other party and the detail, and moves the time into the wallet
 * zone; the PointsBill methods then derive title, amount, subtitle and colours from those stored
 * fields on each call. Kind and direction are separate inputs: the kind chooses the wording and
 * the icon, the direction the sign and most of the colours.
 */
#include "lib/wallet/points_bill.h"

#include "lib/app/app_localizations.h"
#include "lib/base/date_skeleton.h"
#include "lib/wallet/points_amount.h"
#include "lib/wallet/wallet_zone.h"

#include <QLocale>

namespace quillo {

namespace {

// Matched exactly, case included. Both admin kinds map to one value, so only the direction still
// tells a credit from a debit.
std::optional<BillKind> billKindOfWire(const QString& kind)
{
    static const QMap<QString, BillKind> kinds = {
        {QStringLiteral("RED_PACKET_RECEIVED"), BillKind::redPacketReceived},
        {QStringLiteral("RED_PACKET_REFUNDED"), BillKind::redPacketRefunded},
        {QStringLiteral("ADMIN_CREDIT"), BillKind::admin},
        {QStringLiteral("ADMIN_DEBIT"), BillKind::admin},
        {QStringLiteral("RED_PACKET_SENT"), BillKind::redPacketSent},
        {QStringLiteral("TRANSFER_IN"), BillKind::transferIn},
        {QStringLiteral("TRANSFER_OUT"), BillKind::transferOut},
        {QStringLiteral("TRANSFER_REFUNDED"), BillKind::transferRefunded},
    };
    const auto found = kinds.constFind(kind);
    if (found == kinds.constEnd())
        return std::nullopt;
    return *found;
}

bool isOut(const QString& direction)
{
    return direction == QLatin1String("OUT");
}

bool isIn(const QString& direction)
{
    return direction == QLatin1String("IN");
}

// The server's title when it says something, else the fallback.
QString titleOr(const std::optional<QString>& title, const QString& fallback)
{
    return title && !title->isEmpty() ? *title : fallback;
}

}  // namespace

QString billKindText(BillKind kind)
{
    switch (kind) {
    case BillKind::redPacketReceived: return QStringLiteral("BillKind.redPacketReceived");
    case BillKind::redPacketRefunded: return QStringLiteral("BillKind.redPacketRefunded");
    case BillKind::redPacketSent: return QStringLiteral("BillKind.redPacketSent");
    case BillKind::transferIn: return QStringLiteral("BillKind.transferIn");
    case BillKind::transferOut: return QStringLiteral("BillKind.transferOut");
    case BillKind::transferRefunded: return QStringLiteral("BillKind.transferRefunded");
    case BillKind::admin: return QStringLiteral("BillKind.admin");
    }
    // Reached only by a value outside the enum.
    return {};
}

std::optional<PointsBill> toBill(const WalletTransaction& transaction, const QString& zoneName)
{
    // Decided before anything is built: an unknown kind makes no entry at all.
    const std::optional<BillKind> kind = billKindOfWire(transaction.kind);
    if (!kind)
        return std::nullopt;
    PointsBill bill;
    bill.kind_ = *kind;
    bill.title_ = transaction.title;
    // A present but empty name stays empty: the other party is known, nameless.
    if (transaction.counterpartyName)
        bill.party_ = *transaction.counterpartyName;
    else if (transaction.conversationName)
        bill.party_ = *transaction.conversationName;
    bill.time_ = toWalletZoneTime(transaction.createdAt, zoneName);
    bill.amount_ = transaction.amount;
    bill.direction_ = transaction.direction;
    // The note is used only when the transaction has no conversation name.
    bill.detail_ = transaction.conversationName ? transaction.conversationName : transaction.note;
    return bill;
}

// Only the refunded red packet and the admin kinds use the server's title; the other kinds are
// worded here from the party, with a general text when it is empty. Whole phrases are built for
// each language because the name stands in a different place.
QString PointsBill::titleText(const AppLocalizations& texts) const
{
    const bool named = !party_.isEmpty();
    switch (kind_) {
    case BillKind::redPacketReceived:
        if (named)
            return texts.pick(QStringLiteral("来自") + party_ + QStringLiteral("的红包"),
                              QStringLiteral("Red packet from ") + party_);
        return texts.pick("红包", "Red packet");
    case BillKind::redPacketRefunded: return titleOr(title_, texts.pick("获得积分", "Points earned"));
    case BillKind::redPacketSent:
        if (named)
            return texts.pick(QStringLiteral("发给") + party_ + QStringLiteral("的红包"),
                              QStringLiteral("Sent red packet to ") + party_);
        return texts.pick("红包", "Red packet");
    case BillKind::transferIn:
        if (named)
            return texts.pick(QStringLiteral("来自") + party_ + QStringLiteral("的积分转赠"),
                              QStringLiteral("Points gifted by ") + party_);
        return texts.pick("积分转赠", "Points gift");
    case BillKind::transferOut:
        if (named)
            return texts.pick(QStringLiteral("转赠积分给") + party_, QStringLiteral("Points gifted to ") + party_);
        return texts.pick("积分转赠", "Points gift");
    case BillKind::transferRefunded:
        if (named)
            return texts.pick(QStringLiteral("给") + party_ + QStringLiteral("的积分已退回"),
                              QStringLiteral("Points gifted to ") + party_ + QStringLiteral(" returned"));
        return texts.pick("积分转赠", "Points gift");
    case BillKind::admin: return titleOr(title_, texts.pick("积分调整", "Points adjustment"));
    }
    return {};
}

// An OUT entry of 1234567 reads "−1,234,567". A direction other than IN or OUT adds no sign.
QString PointsBill::amountText() const
{
    QString sign;
    if (isIn(direction_))
        sign = QStringLiteral("+");
    else if (isOut(direction_))
        sign = QString(QChar(0x2212));
    return sign + formatPointsAmount(amount_);
}

// If the wallet zone reads 14:07 while the device's clock reads 06:07, the subtitle says 14:07.
// Only the fields are carried over, so the instant built here must not be used for comparing or
// sorting.
QString PointsBill::subtitleText() const
{
    // The date formatter shows device-local instants; an instant of the same
    // wall-clock fields makes it show the wallet zone's date and time.
    const QDateTime shown(time_.date(), time_.time(), Qt::LocalTime);
    const QString locale = QLocale().name();
    QString text = formatDateSkeleton(shown, QStringLiteral("MMMd"), locale) + QLatin1Char(' ') +
                   formatDateSkeleton(shown, QStringLiteral("Hm"), locale);
    // An empty detail is treated like a missing one, so no separator is left at the end.
    if (detail_ && !detail_->isEmpty())
        text += QStringLiteral(" · ") + *detail_;
    return text;
}

// Red packets are red whichever way the points went. For the other kinds only OUT gives blue, so a
// direction of "NONE" falls to green.
BillAccent PointsBill::accent() const
{
    switch (kind_) {
    case BillKind::redPacketReceived:
    case BillKind::redPacketRefunded:
    case BillKind::redPacketSent: return {BillIcon::giftBox, kBillRed};
    case BillKind::transferIn:
    case BillKind::transferOut:
    case BillKind::transferRefunded: return {BillIcon::opposedArrows, isOut(direction_) ? kBillBlue : kBillGreen};
    case BillKind::admin:
        if (isOut(direction_))
            return {BillIcon::opposedArrows, kBillBlue};
        return {BillIcon::incomingArrow, kBillGreen};
    }
    return {};
}

// Stricter than accent: green needs IN itself, so a transfer with the direction "NONE" has a green
// icon but an amount in the normal text colour.
std::optional<QColor> PointsBill::amountColor() const
{
    if (isIn(direction_))
        return kBillGreen;
    return std::nullopt;
}

}  // namespace quillo
