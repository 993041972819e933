/*
 * Turns an action on one message into a changed copy of a list, decides whether a message may be
 * edited, and runs the delete that shows before the server has answered. The list functions find
 * the message by id with one linear search and copy the list only after a hit. The delete uses
 * withDeletedMark twice: to set the mark and, when the server call fails, to put the old value
 * back.
 */
#include "lib/chat/chat_message_actions.h"

#include "lib/chat/chat_session_view_model.h"
#include "lib/transport/repositories/chat_repository.h"

#include <algorithm>

namespace quillo {

namespace {

constexpr qint64 kEditWindowMs = 300'000;

qsizetype indexOfId(const QList<ChatMessage>& messages, const QString& id)
{
    for (qsizetype i = 0; i < messages.size(); ++i) {
        if (messages.at(i)->id == id)
            return i;
    }
    return -1;
}

}  // namespace

QList<ChatMessage> applyReactionChange(const QList<ChatMessage>& messages, const std::optional<QString>& emoji,
                                       const ChatMessage& message)
{
    const qsizetype at = indexOfId(messages, message->id);
    if (at < 0)
        return messages;
    QList<ChatMessage> updated = messages;
    updated[at] = messages.at(at).withReactionChange(emoji);
    return updated;
}

QList<ChatMessage> applyEdit(const QList<ChatMessage>& messages, const QString& id, const QString& text,
                             const ChatMessage& answer, bool withMentions)
{
    const qsizetype at = indexOfId(messages, id);
    if (at < 0)
        return messages;
    ChatMessage::Fields f = messages.at(at).fields();
    f.content = text;
    // An answer without an edit time gets the device's current time, so the message still carries
    // one.
    f.setEditedAt(answer->editedAt() ? answer->editedAt() : std::optional<QDateTime>(QDateTime::currentDateTime()));
    // The answer's metadata replaces the old metadata; the two are not merged.
    f.setMetadata(answer->metadata());
    if (withMentions) {
        f.setMentionedUserIds(answer->mentionedUserIds());
        f.mentionsAll = answer->mentionsAll;
    }
    QList<ChatMessage> updated = messages;
    updated[at] = ChatMessage(std::move(f));
    return updated;
}

QList<ChatMessage> withDeletedMark(const QList<ChatMessage>& messages, const QString& id, bool deleted)
{
    const qsizetype at = indexOfId(messages, id);
    if (at < 0)
        return messages;
    ChatMessage::Changes changes;
    changes.isDeleted = deleted;
    QList<ChatMessage> updated = messages;
    updated[at] = messages.at(at).copyWith(changes);
    return updated;
}

bool containsMessageId(const QList<ChatMessage>& messages, const QString& id)
{
    return indexOfId(messages, id) >= 0;
}

bool editableContent(const ChatMessage& message, const QString& trimmedText)
{
    return !trimmedText.isEmpty() && message->type == QLatin1String("TEXT") && !message->id.isEmpty() &&
           !message->isDeleted && !message.isForwarded() && message->sendState != MessageSendState::Sending &&
           message->sendState != MessageSendState::Failed;
}

bool editableAt(const ChatMessage& message, bool isMine, const QDateTime& now)
{
    if (!editableContent(message, message->content.trimmed()) || !isMine)
        return false;
    // A pending message carries its client id as its id until the server's id replaces it, so
    // equal ids mean the server's id has not arrived.
    if (message->clientId && !message->clientId->isEmpty() && *message->clientId == message->id)
        return false;
    const qint64 ageMs = message->createdAt.msecsTo(now);
    // The upper bound is exclusive: an age of 299'999 ms passes, 300'000 does not. A creation time
    // after `now` gives a negative age and fails too.
    return ageMs >= 0 && ageMs < kEditWindowMs;
}

QCoro::Task<void> ChatSessionViewModel::deleteMarkingAtOnce(ChatMessage message, QString logOperation)
{
    const Alive alive = alive_;
    const QString id = message->id;
    // Kept so that a failure restores the earlier value; a message already marked deleted stays
    // marked.
    const bool wasDeleted = message->isDeleted;
    messages_ = withDeletedMark(messages_, id, true);
    notifyIfActive();
    try {
        auto deleting = services_.chatRepository->deleteMessage(id);
        co_await std::move(deleting);
        // Success touches no member, so it needs no look at `alive`.
        co_return;
    } catch (...) {
        if (!*alive)
            co_return;
        logFailure(logOperation, std::current_exception());
    }
    // The mark is taken back in the list as it is now, which may have changed during the wait.
    messages_ = withDeletedMark(messages_, id, wasDeleted);
    notifyIfActive();
}

}  // namespace quillo
