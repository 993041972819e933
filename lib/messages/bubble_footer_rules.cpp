/*
 * Works out the texts, icons and chips that stand under a bubble. The functions keep no state
 * between calls: the edited mark is built on the time text, and the chip test on the filtered
 * reaction list. The chips plan neither filters nor sorts, so it expects a list that
 * visibleReactions has already put in order.
 */
#include "lib/messages/bubble_footer_rules.h"

#include <algorithm>

namespace quillo {

QString footerTimeText(const QDateTime& time, const AppLocalizations& texts)
{
    if (!time.isValid()) {
        return {};
    }
    // Converted to local time first, so a timestamp held in UTC shows the reader's own clock.
    return texts.formattingLocale().toString(time.toLocalTime().time(), QStringLiteral("HH:mm"));
}

QString editedMarkText(const ChatMessage& message, const AppLocalizations& texts)
{
    if (!message->editedAt().has_value()) {
        return {};
    }
    return texts.pick("已编辑 ", "Edited ") + footerTimeText(*message->editedAt(), texts);
}

SendStateLook sendStateLook(MessageSendState state, const AppLocalizations& texts)
{
    switch (state) {
    case MessageSendState::Sending:
        return {SendStateSymbol::Clock, SendStateTint::Footer, texts.pick("正在发送", "Sending")};
    case MessageSendState::Sent:
    case MessageSendState::Delivered:
        return {SendStateSymbol::Check, SendStateTint::Footer, texts.pick("已发送", "Sent")};
    case MessageSendState::Seen:
        return {SendStateSymbol::DoubleCheck, SendStateTint::Accent, texts.pick("已读", "Seen")};
    case MessageSendState::Failed:
        return {SendStateSymbol::ErrorOutline, SendStateTint::Red, texts.pick("发送失败", "Failed to send")};
    }
    // A state without a case above gets the struct's defaults: a check in the footer tint with
    // empty text.
    return {};
}

bool footerShowsSendState(const ChatMessage& message, FooterVariant variant)
{
    if (!message->isMine) {
        return false;
    }
    // A failed file without a name, or one in another variant, still gets its send state.
    if (variant == FooterVariant::Standard && message->sendState == MessageSendState::Failed &&
        message->type == QLatin1String("FILE") && message->fileName().has_value() && !message->fileName()->isEmpty()) {
        return false;
    }
    return true;
}

QList<ReactionSummary> visibleReactions(const ChatMessage& message)
{
    QList<ReactionSummary> shown;
    for (const ReactionSummary& reaction : message->reactions()) {
        if (reaction.count > 0) {
            shown.append(reaction);
        }
    }
    std::stable_sort(shown.begin(), shown.end(),
                     [](const ReactionSummary& a, const ReactionSummary& b) { return a.count > b.count; });
    return shown;
}

bool showsReactionChips(const ChatMessage& message)
{
    // A stored reaction may have a count of 0, so a non-empty stored list does not yet mean there
    // is a chip.
    return !message->isDeleted && !visibleReactions(message).isEmpty();
}

ReactionChipsPlan reactionChipsPlan(const QList<ReactionSummary>& reactions, int limit)
{
    ReactionChipsPlan plan;
    if (reactions.size() <= limit) {
        plan.chips = reactions;
        return plan;
    }
    // With 8 reactions and a limit of 6, the first 6 become chips and moreCount is 2; exactly 6
    // leaves it at 0.
    plan.chips = reactions.mid(0, limit);
    plan.moreCount = static_cast<int>(reactions.size()) - limit;
    return plan;
}

QString reactionChipText(const ReactionSummary& reaction)
{
    if (reaction.count <= 1) {
        return reaction.emoji;
    }
    return reaction.emoji + u' ' + QString::number(reaction.count);
}

QString moreReactionsText(int moreCount)
{
    return QStringLiteral("+") + QString::number(moreCount);
}

}  // namespace quillo
