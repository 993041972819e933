#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"
#include "lib/transport/api/wallet_records.h"

#include <QSet>
#include <QString>

#include <optional>

namespace quillo {

// What the wallet cards of a chat show: a red packet's greeting and state,
// and a points gift's amount, note, title and state.

// "FINISHED" gives "All claimed", "REFUNDED" "Expired" (exactly as written),
// else a claimed packet "Opened"; none for a packet still open to this user.
std::optional<QString> redPacketStatusLabel(const AppLocalizations& texts, const std::optional<QString>& status,
                                            bool claimed);

struct RedPacketCard {
    QString redPacketId;  // empty: the card takes no taps
    QString greeting;
    std::optional<QString> label;
    bool done = false;  // drawn pale: the packet has a label
};
// The card of a "RED_PACKET" message; `opened` is the set of packets this
// user opened in this run.
RedPacketCard redPacketCardOf(const ChatMessage& message, const AppLocalizations& texts, const QSet<QString>& opened);

// The message's "status" by the one rule of TransferStatus (the REST
// client's, shared with the gift's receipt).
TransferStatus transferStatusOf(const ChatMessage& message);

struct PointsTransferCard {
    TransferStatus status = TransferStatus::accepted;
    QString amountLine;  // "12,500 points"
    QString note;        // empty: no note line
    QString title;
    QString stateLabel;
    bool grey = false;     // declined or refunded
    double opacity = 1.0;  // 0.55 once accepted
};
PointsTransferCard pointsTransferCardOf(const ChatMessage& message, bool isMine, const AppLocalizations& texts);

}  // namespace quillo
