#pragma once

#include "lib/app/app_localizations.h"
#include "lib/models/chat_message.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace quillo {

// What stands under a bubble: time, edited mark, send state, reaction chips.

// The time of day in the app's "Hm" format (00-23, colon, minutes).
QString footerTimeText(const QDateTime& time, const AppLocalizations& texts);
// "Edited 14:05" / "已编辑 14:05"; empty when never edited.
QString editedMarkText(const ChatMessage& message, const AppLocalizations& texts);

enum class SendStateSymbol { Clock, Check, DoubleCheck, ErrorOutline };
enum class SendStateTint { Footer, Accent, Red };
struct SendStateLook {
    SendStateSymbol symbol = SendStateSymbol::Check;
    SendStateTint tint = SendStateTint::Footer;
    QString text;  // also the icon's tooltip
    bool operator==(const SendStateLook&) const = default;
};
// Delivered looks exactly like sent; only seen has the double check.
SendStateLook sendStateLook(MessageSendState state, const AppLocalizations& texts);

enum class FooterVariant { Standard, Media, InviteCard, Album };
// Own messages only; the standard footer leaves it out for a failed file
// message with a name (its failure shows beside the bubble).
bool footerShowsSendState(const ChatMessage& message, FooterVariant variant);

// Reactions with a count above 0, the highest count first (equal counts keep
// their order).
QList<ReactionSummary> visibleReactions(const ChatMessage& message);
// Whether a standard bubble shows its chips: not deleted, something visible.
bool showsReactionChips(const ChatMessage& message);

inline constexpr int kReactionChipLimit = 6;
struct ReactionChipsPlan {
    QList<ReactionSummary> chips;
    int moreCount = 0;  // 0: no more chip
};
ReactionChipsPlan reactionChipsPlan(const QList<ReactionSummary>& reactions, int limit = kReactionChipLimit);
// The emoji alone for a count of 1 or less, else the emoji, a space and the count.
QString reactionChipText(const ReactionSummary& reaction);
// "+3".
QString moreReactionsText(int moreCount);

}  // namespace quillo
