#pragma once

#include "lib/chat/chat_live_updates.h"
#include "lib/chat/message_positions.h"
#include "lib/models/chat_message.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The latest page over what the chat shows: the page's messages replace
// their local copies (same id, or same sender and client id); local messages
// the page lacks (pending, failed) stay; ordered by sequence. An empty page
// returns the local list itself.
QList<ChatMessage> mergeLatestPage(const QList<ChatMessage>& local, const QList<ChatMessage>& page);

// The own message with this client id in a new state (and with the server's
// id when given); the same list when no message matches.
QList<ChatMessage> setStateByClientId(const QList<ChatMessage>& messages, const QString& clientId,
                                      MessageSendState state, const std::optional<QString>& serverId = std::nullopt);
// The same as that one message's change, found through the list's positions
// when its owner keeps them.
MessageChange sendStateChange(const QList<ChatMessage>& messages, const QString& clientId, MessageSendState state,
                              const std::optional<QString>& serverId, const MessagePositions* positions);

// The first message (from any sender) whose client id is `clientId`, or -1;
// through the positions when given.
int indexOfClientId(const QList<ChatMessage>& messages, const QString& clientId, const MessagePositions* positions);

}  // namespace quillo
