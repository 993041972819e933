#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/conversation_dto.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/models/message_dto.h"
#include "lib/models/user_summary.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

struct MessagePageDto {
    QList<MessageDto> items;
};

struct ConversationListPageDto {
    std::optional<QString> nextCursor;  // none on the last page
    qint64 totalUnread = 0;
    QList<ConversationSummaryDto> items;
};

// One page of the conversation list, split by kind; each list keeps the
// answer's order.
struct ConversationListPage {
    QList<DirectConversation> directConversations;
    QList<GroupConversation> groupConversations;
    std::optional<QString> nextCursor;
    qint64 totalUnread = 0;
};

// Items whose type, in upper case, is "GROUP" become groups; every other
// item a direct chat.
ConversationListPage conversationListPageFromDto(const ConversationListPageDto& page);

struct SearchMessageDto {
    QString id;
    QString conversationId;
    QString senderId;
    std::optional<QString> content;
    QStringList mentionedUserIds;
    bool mentionsAll = false;
    std::optional<QDateTime> createdAt;
    std::optional<UserSummaryDto> sender;
};

struct SearchConversationDto {
    QString id;
    std::optional<QString> avatarUrl;
    std::optional<QString> title;
    std::optional<QString> type;  // "DIRECT" or "GROUP"
};

struct MessageSearchItemDto {
    SearchMessageDto message;
    SearchConversationDto conversation;
};

struct MessageSearchPageDto {
    std::optional<QString> nextCursor;
    QList<MessageSearchItemDto> items;
};

// One search result as the screens show it.
struct MessageSearchHit {
    QString messageId;
    QString conversationId;
    QString title;
    std::optional<QString> conversationAvatarUrl;
    // The conversation's type as the answer gave it ("GROUP" for a group).
    std::optional<QString> conversationType;
    QString senderId;
    QString senderName;
    bool senderDeleted = false;
    std::optional<QString> senderAvatarUrl;
    QString content;
    std::optional<QDateTime> createdAt;
    QStringList mentionedUserIds;
    bool mentionsAll = false;
};

// The answer of marking a conversation read.
struct ReadReceiptDto {
    std::optional<qint64> unreadCount;
};

// The body of marking a conversation read up to a message.
struct ReadReceiptRequest {
    QString messageId;
    QJsonObject toJson() const;
};

MessagePageDto messagePageDtoFromJson(const QJsonObject& json);
ConversationListPageDto conversationListPageDtoFromJson(const QJsonObject& json);
MessageSearchPageDto messageSearchPageDtoFromJson(const QJsonObject& json);
MessageSearchItemDto messageSearchItemDtoFromJson(const QJsonObject& json);
SearchMessageDto searchMessageDtoFromJson(const QJsonObject& json);
SearchConversationDto searchConversationDtoFromJson(const QJsonObject& json);
ReadReceiptDto readReceiptDtoFromJson(const QJsonObject& json);

MessageSearchHit messageSearchHitFromDto(const MessageSearchItemDto& item);
// The plain text message the in-chat search lists for a hit.
ChatMessage chatMessageFromSearchHit(const MessageSearchHit& hit, const QString& ownUserId);

}  // namespace quillo
