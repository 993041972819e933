// The group chat's actions on one message: edit (with mentions), delete,
// pin, reactions and forward.
#include "lib/chat/chat_message_actions.h"
#include "lib/chat/group_chat_view_model.h"
#include "lib/models/json_reader.h"
#include "lib/transport/repositories/chat_repository.h"

namespace quillo {

bool GroupChatViewModel::isMessagePinned(const QString& messageId) const
{
    return containsMessageId(pinnedMessages_, messageId);
}

QCoro::Task<bool> GroupChatViewModel::editMessage(ChatMessage message, QString text, bool mentionAll,
                                                  QStringList mentionUserIds)
{
    const Alive alive = alive_;
    const QString trimmed = text.trimmed();
    const std::optional<QString> me = ownUserId();
    // Without the user's own id nobody can tell the message is theirs.
    if (editing_ || !editableContent(message, trimmed) || !me || message->senderId != *me)
        co_return false;
    editing_ = true;
    lastError_.reset();
    const QString id = message->id;
    ChatEditOptions options;
    options.mentionUserIds = normalizeIdList(mentionUserIds);
    options.mentionAll = mentionAll;
    options.includeMentions = true;
    try {
        auto editing = services_.chatRepository->editMessage(trimmed, id, options);
        const ChatMessage answer = co_await std::move(editing);
        if (!*alive)
            co_return true;
        messages_ = applyEdit(messages_, id, trimmed, answer, true);
        pinnedMessages_ = applyEdit(pinnedMessages_, id, trimmed, answer, true);
        searchResults_ = applyEdit(searchResults_, id, trimmed, answer, true);
        editing_ = false;
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("editMessage"), std::current_exception());
    }
    editing_ = false;
    co_return false;
}

QCoro::Task<void> GroupChatViewModel::deleteMessage(ChatMessage message)
{
    return deleteMarkingAtOnce(std::move(message), QStringLiteral("deleteMessage"));
}

QCoro::Task<bool> GroupChatViewModel::togglePin(ChatMessage message)
{
    const Alive alive = alive_;
    const QString id = message->id;
    if (id.isEmpty())
        co_return false;
    const bool pin = !isMessagePinned(id);
    try {
        auto pinning = services_.chatRepository->setMessagePinned(id, pin);
        const QList<ChatMessage> pinned = co_await std::move(pinning);
        if (!*alive)
            co_return true;
        pinnedMessages_ = pinned;
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (*alive)
            logFailure(QStringLiteral("toggleMessagePin"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<void> GroupChatViewModel::toggleReaction(ChatMessage message, QString emoji)
{
    const Alive alive = alive_;
    const std::optional<QString> chosen = emoji;
    messages_ = applyReactionChange(messages_, chosen, message);
    notifyIfActive();
    const QString id = message->id;
    try {
        auto reacting = services_.chatRepository->addReaction(emoji, id);
        co_await std::move(reacting);
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        logFailure(QStringLiteral("toggleReaction"), std::current_exception());
    }
    const std::optional<QString> none;
    messages_ = applyReactionChange(messages_, none, message);
    notifyIfActive();
}

QCoro::Task<void> GroupChatViewModel::removeReaction(ChatMessage message)
{
    const Alive alive = alive_;
    std::optional<QString> ownBefore;
    for (const ChatMessage& shown : messages_) {
        if (shown->id != message->id)
            continue;
        for (const ReactionSummary& r : shown->reactions) {
            if (r.mine) {
                ownBefore = r.emoji;
                break;
            }
        }
        break;
    }
    const std::optional<QString> none;
    messages_ = applyReactionChange(messages_, none, message);
    notifyIfActive();
    const QString id = message->id;
    try {
        auto removing = services_.chatRepository->removeReaction(id);
        co_await std::move(removing);
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        logFailure(QStringLiteral("removeReaction"), std::current_exception());
    }
    if (!ownBefore)
        co_return;
    messages_ = applyReactionChange(messages_, ownBefore, message);
    notifyIfActive();
}

QCoro::Task<bool> GroupChatViewModel::forwardMessage(QString messageId, QString targetConversationId)
{
    const Alive alive = alive_;
    lastError_.reset();
    try {
        auto forwarding = services_.chatRepository->forwardMessage(targetConversationId, messageId);
        co_await std::move(forwarding);
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("forwardMessage"), std::current_exception());
    }
    co_return false;
}

}  // namespace quillo
