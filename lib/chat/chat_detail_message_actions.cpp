// The direct chat's actions on one message: edit, delete, pin, reactions
// and forward.
#include "lib/chat/chat_detail_view_model.h"
#include "lib/chat/chat_message_actions.h"
#include "lib/transport/repositories/chat_repository.h"

namespace quillo {

namespace {

bool mineInDirectChat(const ChatMessage& message, const std::optional<QString>& myUserId)
{
    if (myUserId && !myUserId->isEmpty())
        return message->senderId == *myUserId;
    return message->isMine;
}

}  // namespace

bool ChatDetailViewModel::canEdit(const ChatMessage& message) const
{
    return editableAt(message, mineInDirectChat(message, myUserId_), localNow());
}

bool ChatDetailViewModel::isMessagePinned(const QString& messageId) const
{
    return containsMessageId(pinnedMessages_, messageId);
}

QCoro::Task<bool> ChatDetailViewModel::editMessage(ChatMessage message, QString text)
{
    const Alive alive = alive_;
    const QString trimmed = text.trimmed();
    if (editing_ || !editableContent(message, trimmed) || !mineInDirectChat(message, myUserId_))
        co_return false;
    editing_ = true;
    lastError_.reset();
    const QString id = message->id;
    try {
        auto editing = services_.chatRepository->editMessage(trimmed, id);
        const ChatMessage answer = co_await std::move(editing);
        if (!*alive)
            co_return true;
        messages_ = applyEdit(messages_, id, trimmed, answer, false);
        editing_ = false;
        notifyIfActive();
        co_return true;
    } catch (...) {
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("edit"), std::current_exception());
    }
    editing_ = false;
    co_return false;
}

QCoro::Task<void> ChatDetailViewModel::deleteMessage(ChatMessage message)
{
    return deleteMarkingAtOnce(std::move(message), QStringLiteral("delete"));
}

QCoro::Task<bool> ChatDetailViewModel::togglePin(ChatMessage message)
{
    const Alive alive = alive_;
    const QString id = message->id;
    if (id.isEmpty())
        co_return false;
    lastError_.reset();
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
        if (!*alive)
            co_return false;
        lastError_ = toApiError(std::current_exception());
        logFailure(QStringLiteral("pin"), std::current_exception());
    }
    co_return false;
}

QCoro::Task<void> ChatDetailViewModel::toggleReaction(ChatMessage message, QString emoji)
{
    const Alive alive = alive_;
    const std::optional<QString> chosen = emoji;
    messages_ = applyReactionChange(messages_, chosen, message);
    notifyIfActive();
    const QString id = message->id;
    if (id.isEmpty())
        co_return;
    try {
        auto reacting = services_.chatRepository->addReaction(emoji, id);
        co_await std::move(reacting);
    } catch (...) {
        if (*alive)
            logFailure(QStringLiteral("toggleReaction"), std::current_exception());
    }
}

QCoro::Task<void> ChatDetailViewModel::removeReaction(ChatMessage message)
{
    const Alive alive = alive_;
    const std::optional<QString> none;
    messages_ = applyReactionChange(messages_, none, message);
    notifyIfActive();
    const QString id = message->id;
    if (id.isEmpty())
        co_return;
    try {
        auto removing = services_.chatRepository->removeReaction(id);
        co_await std::move(removing);
    } catch (...) {
        if (*alive)
            logFailure(QStringLiteral("removeReaction"), std::current_exception());
    }
}

QCoro::Task<bool> ChatDetailViewModel::forwardMessage(QString messageId, QString targetConversationId)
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
        logFailure(QStringLiteral("forward"), std::current_exception());
    }
    co_return false;
}

}  // namespace quillo
