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
    QSet<QPair<QString, QString>> clientKeys;
    for (const ChatMessage& message : page) {
        ids.insert(message->id);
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
    orderMessagesBySeq(merged);
    return merged;
}

QList<ChatMessage> setStateByClientId(const QList<ChatMessage>& messages, const QString& clientId,
                                      MessageSendState state, const std::optional<QString>& serverId)
{
    for (int i = 0; i < messages.size(); ++i) {
        const ChatMessage& message = messages.at(i);
        if (!message->isMine || message->clientId != clientId)
            continue;
        ChatMessage::Changes changes;
        changes.sendState = state;
        if (serverId && !serverId->isEmpty())
            changes.id = *serverId;
        QList<ChatMessage> updated = messages;
        updated[i] = message.copyWith(changes);
        return updated;
    }
    return messages;
}

}  // namespace quillo
