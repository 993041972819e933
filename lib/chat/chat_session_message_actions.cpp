// The actions on one message both chats share: edit, delete, pin, reactions
// and forward, with each kind's differences as its `MessageActionRules`.
#include "lib/chat/chat_message_actions.h"
#include "lib/chat/chat_session_view_model.h"
#include "lib/transport/repositories/chat_repository.h"

namespace quillo {

bool ChatSessionViewModel::isMessagePinned(const QString& messageId) const
{
    // Looks only in the pinned list, so a message outside the loaded window is found too.
    return containsMessageId(pinnedMessages_, messageId);
}

// Sends an edit and changes the lists only after the server's answer. It returns true when the
// server took the edit; false means a refused precondition or a failure, and only the failure sets
// `lastError_`.
QCoro::Task<bool> ChatSessionViewModel::editAsSender(ChatMessage message, QString trimmed, bool mine,
                                                     ChatEditOptions options)
{
    const Alive alive = alive_;
    // `editing_` lets one edit run at a time. It is tested before it is set below, so a refused
    // call does not free the running one's flag.
    if (editing_ || !editableContent(message, trimmed) || !mine)
        co_return false;
    const MessageActionRules rules = messageActionRules();
    editing_ = true;
    lastError_.reset();
    const QString id = message->id;
    try {
        auto editing = services_.chatRepository->editMessage(trimmed, id, std::move(options));
        const ChatMessage answer = co_await std::move(editing);
        // The server has taken the edit, so the result is true even though there is no view model
        // left to update.
        if (!*alive)
            co_return true;
        messages_ = applyEdit(messages_, id, trimmed, answer, rules.editCarriesMentions);
        // For a chat kind whose edits carry mentions, the pinned and found copies of the message
        // are updated as well.
        if (rules.editCarriesMentions) {
            pinnedMessages_ = applyEdit(pinnedMessages_, id, trimmed, answer, rules.editCarriesMentions);
            searchResults_ = applyEdit(searchResults_, id, trimmed, answer, rules.editCarriesMentions);
        }
        // Cleared before notifying, so listeners already see the edit as finished.
        editing_ = false;
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(rules.editLog, std::current_exception());
    }
    editing_ = false;
    co_return false;
}

QCoro::Task<void> ChatSessionViewModel::deleteMessage(ChatMessage message)
{
    // Not a coroutine itself: it hands on the task of deleteMarkingAtOnce, which owns the message
    // while it runs.
    return deleteMarkingAtOnce(std::move(message), messageActionRules().deleteLog);
}

QCoro::Task<bool> ChatSessionViewModel::togglePin(ChatMessage message)
{
    const Alive alive = alive_;
    const MessageActionRules rules = messageActionRules();
    const QString id = message->id;
    if (id.isEmpty())
        co_return false;
    if (rules.pinFailureIsLastError)
        lastError_.reset();
    // The direction is chosen from the pinned list before the request; a change of that list
    // during the wait does not turn it round.
    const bool pin = !isMessagePinned(id);
    try {
        auto pinning = services_.chatRepository->setMessagePinned(id, pin);
        const QList<ChatMessage> pinned = co_await std::move(pinning);
        if (!*alive)
            co_return true;
        // The server answers with the whole pinned list, which replaces the local one.
        pinnedMessages_ = pinned;
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        if (rules.pinFailureIsLastError)
            lastError_ = toApiError(std::current_exception());
        logFailure(rules.pinLog, std::current_exception());
    }
    co_return false;
}

// Shows the reaction at once and then tells the server. The chat kind's `reactionsRollBack`
// decides whether a failure takes the reaction off again.
QCoro::Task<void> ChatSessionViewModel::toggleReaction(ChatMessage message, QString emoji)
{
    const Alive alive = alive_;
    const bool rollBack = messageActionRules().reactionsRollBack;
    const std::optional<QString> chosen = emoji;
    messages_ = applyReactionChange(messages_, chosen, message);
    notifyIfActive();
    const QString id = message->id;
    // A message without an id keeps its local change and is not sent. With rollback the request is
    // made all the same, so that a failure can undo the change.
    if (id.isEmpty() && !rollBack)
        co_return;
    try {
        auto reacting = services_.chatRepository->addReaction(emoji, id);
        co_await std::move(reacting);
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        logFailure(QStringLiteral("toggleReaction"), std::current_exception());
    }
    if (!rollBack)
        co_return;
    const std::optional<QString> none;
    messages_ = applyReactionChange(messages_, none, message);
    notifyIfActive();
}

QCoro::Task<void> ChatSessionViewModel::removeReaction(ChatMessage message)
{
    const Alive alive = alive_;
    const bool rollBack = messageActionRules().reactionsRollBack;
    // The user's own emoji has to be read before the change below removes it, as the rollback
    // needs it.
    std::optional<QString> ownBefore;
    for (const ChatMessage& shown : messages_) {
        if (shown->id != message->id)
            continue;
        for (const ReactionSummary& r : shown->reactions()) {
            if (r.mine) {
                ownBefore = r.emoji;
                break;
            }
        }
        // Only the first message with the id counts, the same one applyReactionChange will alter.
        break;
    }
    const std::optional<QString> none;
    messages_ = applyReactionChange(messages_, none, message);
    notifyIfActive();
    const QString id = message->id;
    if (id.isEmpty() && !rollBack)
        co_return;
    try {
        auto removing = services_.chatRepository->removeReaction(id);
        co_await std::move(removing);
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        logFailure(QStringLiteral("removeReaction"), std::current_exception());
    }
    // Without an earlier reaction of the user there is nothing to put back.
    if (!rollBack || !ownBefore)
        co_return;
    messages_ = applyReactionChange(messages_, ownBefore, message);
    notifyIfActive();
}

QCoro::Task<bool> ChatSessionViewModel::forwardMessage(QString messageId, QString targetConversationId)
{
    const Alive alive = alive_;
    lastError_.reset();
    try {
        auto forwarding = services_.chatRepository->forwardMessage(targetConversationId, messageId);
        co_await std::move(forwarding);
        // No list changes on a forward, so success touches no member and is true even if the view
        // model is gone.
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        // The rules are read only here, after the check of `alive`, because that is a call on the
        // view model.
        logFailure(messageActionRules().forwardLog, std::current_exception());
    }
    co_return false;
}

}  // namespace quillo
