#pragma once

#include "lib/chat/message_positions.h"
#include "lib/models/chat_message.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <vector>

namespace quillo {

// Socket changes to messages an open chat already shows. Each function is
// pure and answers the very same list object when nothing changed, so the
// caller notifies only when the answer differs from what it passed. Those
// that change one message also come as that change alone (which message and
// what it becomes), found through the list's positions when its owner keeps
// them, so that a long list is neither walked nor copied.

struct MessageChange {
    qsizetype at = -1;  // none when nothing changes
    ChatMessage message;
};
MessageChange messageEditedChange(const QString& conversationId, const QList<ChatMessage>& messages,
                                  const QJsonObject& payload, const QDateTime& now, const MessagePositions* positions);
MessageChange messageDeletedChange(const QString& conversationId, const QList<ChatMessage>& messages,
                                   const QJsonObject& payload, const MessagePositions* positions);
MessageChange reactionsChange(const QString& conversationId, const QList<ChatMessage>& messages,
                              const QJsonObject& payload, const QString& myUserId, const MessagePositions* positions);

// "message:edited": found by id, else by client id; no `editedAt` stamps `now`.
QList<ChatMessage> applyMessageEdited(const QString& conversationId, const QList<ChatMessage>& messages,
                                      const QJsonObject& payload, const QDateTime& now);
// "message:deleted": the message marked deleted; its content stays.
QList<ChatMessage> applyMessageUpdate(const QString& conversationId, const QList<ChatMessage>& messages,
                                      const QJsonObject& payload);
// "message:reaction": the summaries replaced; `mine` from `reactedBy`.
QList<ChatMessage> applyReactionsUpdate(const QString& conversationId, const QList<ChatMessage>& messages,
                                        const QJsonObject& payload, const QString& myUserId);
// "transfer:updated" and "red-packet:updated": the status in the metadata.
QList<ChatMessage> applyTransferStatus(const QString& conversationId, const QList<ChatMessage>& messages,
                                       const QJsonObject& payload);
QList<ChatMessage> applyRedPacketStatus(const QString& conversationId, const QList<ChatMessage>& messages,
                                        const QJsonObject& payload);
// The same as the messages' changes, in rising order, the cards found through
// the list's positions when its owner keeps them.
std::vector<MessageChange> transferStatusChanges(const QString& conversationId, const QList<ChatMessage>& messages,
                                                 const QJsonObject& payload, const MessagePositions* positions);
std::vector<MessageChange> redPacketStatusChanges(const QString& conversationId, const QList<ChatMessage>& messages,
                                                  const QJsonObject& payload, const MessagePositions* positions);
// "message:read" from another member: own sent and delivered messages
// created up to `readAt` become seen.
QList<ChatMessage> applyReadReceipt(const QList<ChatMessage>& messages, const QDateTime& readAt);

}  // namespace quillo
