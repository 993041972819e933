/*
 * Merges a server page into a local list, and finds or changes messages by client id. The merge
 * collects the page's keys, drops the local copies they match, then appends the page and sorts.
 * The client id lookups go through the caller's positions when there are any and scan the list
 * otherwise. sendStateChange only computes the place and the new message; setStateByClientId
 * writes them into a copy.
 */
#include "lib/chat/chat_message_lists.h"

#include "lib/models/message_list_rules.h"

#include <QPair>
#include <QSet>

namespace quillo {

QList<ChatMessage> mergeLatestPage(const QList<ChatMessage>& local, const QList<ChatMessage>& page)
{
    if (page.isEmpty())
        return local;
    QSet<QString> ids;
    // A local message with id "c1" and client id "c1" must give way to the page's copy with id
    // "s9", the same sender and client id "c1". The ids alone would keep both.
    QSet<QPair<QString, QString>> clientKeys;
    for (const ChatMessage& message : page) {
        ids.insert(message->id);
        // Empty client ids stay out, or one of them would drop every local message of that sender
        // whose client id is empty.
        if (message->clientId && !message->clientId->isEmpty())
            clientKeys.insert(qMakePair(message->senderId, *message->clientId));
    }
    QList<ChatMessage> merged;
    merged.reserve(local.size() + page.size());
    for (const ChatMessage& message : local) {
        if (ids.contains(message->id))
            continue;
        if (message->clientId && clientKeys.contains(qMakePair(message->senderId, *message->clientId)))
            continue;
        merged.append(message);
    }
    merged.append(page);
    // Appending put the page behind all local messages that stayed, so the order has to be made
    // again.
    orderMessagesBySeq(merged);
    return merged;
}

MessageChange sendStateChange(const QList<ChatMessage>& messages, const QString& clientId, MessageSendState state,
                              const std::optional<QString>& serverId, const MessagePositions* positions)
{
    int at = -1;
    // The positions hold no empty client id, which a listed message may still carry.
    if (positions && !clientId.isEmpty()) {
        at = positions->firstMineWithClientId(messages, clientId);
    } else {
        for (int i = 0; i < messages.size() && at < 0; ++i) {
            const ChatMessage& message = messages.at(i);
            // A message without a client id never matches, not even an empty `clientId`.
            if (message->isMine && message->clientId == clientId)
                at = i;
        }
    }
    if (at < 0)
        return {};
    ChatMessage::Changes changes;
    changes.sendState = state;
    // Without a server id the message keeps the id it has.
    if (serverId && !serverId->isEmpty())
        changes.id = *serverId;
    return {at, messages.at(at).copyWith(changes)};
}

QList<ChatMessage> setStateByClientId(const QList<ChatMessage>& messages, const QString& clientId,
                                      MessageSendState state, const std::optional<QString>& serverId)
{
    const MessageChange change = sendStateChange(messages, clientId, state, serverId, nullptr);
    if (change.at < 0)
        return messages;
    QList<ChatMessage> updated = messages;
    updated[change.at] = change.message;
    return updated;
}

int indexOfClientId(const QList<ChatMessage>& messages, const QString& clientId, const MessagePositions* positions)
{
    if (positions && !clientId.isEmpty())
        return positions->firstWithClientId(messages, clientId);
    for (int i = 0; i < messages.size(); ++i) {
        if (messages.at(i)->clientId == clientId)
            return i;
    }
    return -1;
}

}  // namespace quillo
