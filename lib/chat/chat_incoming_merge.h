#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/message_dto.h"
#include "lib/models/message_list_rules.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace quillo {

// The realtime arrival of messages in an open chat. Each function is pure:
// it reads the payload and the list and answers a list, the very same list
// object when it changes nothing. The list is taken by value so that a view
// model that moves its only reference in pays no copy of the handles.
// `now` is the local time of arrival.

// "message:new": the optimistic copy of an own send (or an early copy of
// "message:incoming") is replaced by the server's message, found by id, then
// by sender and client id; whatever order the send reply, the acknowledgement
// and the echo arrive in, one message remains. System, transfer and red
// packet messages carry no client id and are appended once per id.
QList<ChatMessage> mergeIncomingMessage(const QString& conversationId, QList<ChatMessage> messages,
                                        const QJsonObject& payload, const QString& myUserId, const QDateTime& now);

// What a caller that keeps a long list across arrivals may know of it, so
// that an arrival need not walk the whole list: whether it is in order (as
// SeqOrderScan tells) and which ids and client keys it may hold. It errs one
// way only: a key it denies is surely not listed; a key it allows may be.
class MessageKeyFilter {
public:
    // Empty, sized for about `expected` messages.
    void reset(qsizetype expected);
    void add(const ChatMessage::ListKeys& keys);
    // The messages from index `from` on, in order.
    void addFrom(const QList<ChatMessage>& messages, qsizetype from);
    // How many messages were added, and how many it was sized for.
    qsizetype count() const { return count_; }
    qsizetype capacity() const { return capacity_; }
    const SeqOrderScan& order() const { return order_; }
    bool mayHoldId(quint32 idHash) const { return test(ids_, idHash); }
    bool mayHoldClientKey(quint32 clientKeyHash) const { return test(clientKeys_, clientKeyHash); }

private:
    bool test(const std::vector<quint64>& bits, quint32 hash) const;
    static void set(std::vector<quint64>& bits, int shift, quint32 hash);

    std::vector<quint64> ids_;
    std::vector<quint64> clientKeys_;
    int shift_ = 20;
    qsizetype count_ = 0;
    qsizetype capacity_ = 0;
    SeqOrderScan order_;
};

// The merge as above, told how it changed the list: not at all, only by
// appending the newcomer at the end (every earlier message in its place), or
// otherwise. With `keys` (which must describe exactly `messages`) an arrival
// whose id and client key the filter denies is appended without a walk.
struct IncomingMerge {
    enum class Change { None, Appended, Other };
    QList<ChatMessage> messages;
    Change change = Change::None;
};
IncomingMerge mergeIncomingMessageInto(const QString& conversationId, QList<ChatMessage> messages,
                                       const QJsonObject& payload, const QString& myUserId, const QDateTime& now,
                                       const MessageKeyFilter* keys);

// "message:incoming": an early copy of a message announced before its
// server id and sequence number exist, keyed by its client id.
QList<ChatMessage> appendIncomingPreview(const QString& conversationId, QList<ChatMessage> messages,
                                         const QJsonObject& payload, const QString& myUserId, const QDateTime& now);

// The reply fields of a message as a change set (every reply field set;
// none at all when the message replies to nothing).
struct ReplyPreviewFields {
    std::optional<QString> replyToId;
    std::optional<QString> replySenderName;
    bool replySenderDeleted = false;
    std::optional<QString> replyType;
    std::optional<QString> replyContent;
    std::optional<QString> replyMediaUrl;
    std::optional<QString> replyAttachmentId;
    std::optional<QString> replyFileName;
    std::optional<QString> replyMimeType;
    std::optional<qint64> replyFileSize;
    std::optional<qint64> replyWidth;
    std::optional<qint64> replyHeight;
    std::optional<qint64> replyDurationMs;
};
ReplyPreviewFields replyPreviewFromJson(const std::optional<ReplyPreviewDto>& replyTo);

// Normalised mention ids (trimmed, blanks and repeats dropped, at most 50).
QStringList mentionedUserIdsOf(const MessageDto& message);

// Reaction summaries in the payload's order: an element without an emoji,
// or with an empty one, is dropped; a missing count counts 1.
QList<ReactionSummary> reactionsFromJson(const QList<ReactionCountDto>& reactions);

// The sender rules: the payload's name, else the sender's newest earlier
// message (its name, or the deleted-account label); the avatar only from that
// message; the deleted mark from the payload's sender, else that message.
// Each search stops at the sender's newest message.
std::optional<QString> senderNameFromHistory(const QList<ChatMessage>& messages, const QString& senderId,
                                             const QJsonObject& raw, const MessageDto& message);
std::optional<QString> senderAvatarFromHistory(const QList<ChatMessage>& messages, const QString& senderId);
bool senderDeletedFromHistory(const QList<ChatMessage>& messages, const QString& senderId, const MessageDto& message);

// The delivered message of a "message:new" payload: its `message` map, else
// the payload itself.
QJsonObject deliveredMessageOf(const QJsonObject& payload);
// The message's conversation id, else the payload's; empty when neither has one.
QString deliveredConversationIdOf(const QJsonObject& payload);

}  // namespace quillo
