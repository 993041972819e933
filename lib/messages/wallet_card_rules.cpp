/*
 * Turns a chat message's metadata into the plain values that a red packet card or points gift card
 * is drawn from. Each builder reads the raw JSON through metaValue or metaText, so a message
 * without metadata and one that merely lacks a key end in the same fallback. Nothing is kept
 * between calls: the set of opened packets and the ownership flag come from the caller, so a
 * change in either shows only once the card is built again.
 */
#include "lib/messages/wallet_card_rules.h"

#include "lib/messages/system_event_text.h"
#include "lib/models/json_reader.h"
#include "lib/wallet/points_amount.h"

namespace quillo {

namespace {

QJsonValue metaValue(const ChatMessage& message, const char* key)
{
    // Undefined is also what QJsonObject returns for an absent key, so callers need no separate
    // test for missing metadata.
    if (!message->metadata())
        return QJsonValue(QJsonValue::Undefined);
    return message->metadata()->value(QLatin1String(key));
}

std::optional<QString> metaText(const ChatMessage& message, const char* key)
{
    return jsonTextForm(metaValue(message, key));
}

// The metadata's text, else the content; trimmed.
QString textOrContent(const ChatMessage& message, const char* key)
{
    // The content is used only when metaText returns none; a returned text of spaces trims to
    // empty without the content being tried.
    return metaText(message, key).value_or(message->content).trimmed();
}

}  // namespace

std::optional<QString> redPacketStatusLabel(const AppLocalizations& texts, const std::optional<QString>& status,
                                            bool claimed)
{
    // The status is tested before the claim, so a packet this user opened reads "All claimed" once
    // it is finished, not "Opened".
    if (status == QStringLiteral("FINISHED"))
        return texts.pick("已领完", "All claimed");
    if (status == QStringLiteral("REFUNDED"))
        return texts.pick("已过期", "Expired");
    if (claimed)
        return texts.pick("已领取", "Opened");
    return std::nullopt;
}

RedPacketCard redPacketCardOf(const ChatMessage& message, const AppLocalizations& texts, const QSet<QString>& opened)
{
    RedPacketCard card;
    card.redPacketId = metaText(message, "redPacketId").value_or(QString());
    card.greeting = textOrContent(message, "greeting");
    if (card.greeting.isEmpty())
        card.greeting = texts.pick("恭喜发财，大吉大利", "Best wishes and good fortune");
    const QJsonValue claimedValue = metaValue(message, "redPacketClaimed");
    // Either source is enough. The metadata flag counts only as a JSON true, not as 1 or "true";
    // the id test keeps a packet without an id from matching an empty entry in the set.
    const bool claimed = (claimedValue.isBool() && claimedValue.toBool()) ||
                         (!card.redPacketId.isEmpty() && opened.contains(card.redPacketId));
    card.label = redPacketStatusLabel(texts, metaText(message, "status"), claimed);
    card.done = card.label.has_value();
    return card;
}

TransferStatus transferStatusOf(const ChatMessage& message)
{
    return transferStatusFromText(metaText(message, "status"));
}

PointsTransferCard pointsTransferCardOf(const ChatMessage& message, bool isMine, const AppLocalizations& texts)
{
    PointsTransferCard card;
    card.status = transferStatusOf(message);
    // A missing or unreadable amount becomes 0, so the card still has an amount line.
    const qint64 amount = readIntFlexible(metaValue(message, "amount")).value_or(0);
    card.amountLine = formatPointsAmount(amount) + QLatin1Char(' ') + texts.pick("积分", "points");
    card.note = textOrContent(message, "note");
    const bool pending = card.status == TransferStatus::pending;
    // Only the receiver of a pending gift sees the "gifted to you" title; the sender, and both
    // sides once it is settled, see the neutral one.
    card.title = pending && !isMine ? texts.pick("有人向你转赠积分", "Points gifted to you")
                                    : texts.pick("积分转赠", "Gift points");
    switch (card.status) {
    case TransferStatus::pending:
        card.stateLabel =
            isMine ? texts.pick("待领取", "Waiting to be claimed") : texts.pick("点击领取积分", "Tap to claim points");
        break;
    case TransferStatus::accepted: card.stateLabel = texts.pick("已领取", "Claimed"); break;
    case TransferStatus::declined:
    case TransferStatus::refunded: card.stateLabel = texts.pick("已退回", "Returned"); break;
    }
    card.grey = card.status == TransferStatus::declined || card.status == TransferStatus::refunded;
    card.opacity = card.status == TransferStatus::accepted ? 0.55 : 1.0;
    return card;
}

}  // namespace quillo
