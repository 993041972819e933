/*
 * Reads the JSON of message, conversation and search pages and of read receipts into DTOs, and
 * turns some of these into models. Each parser wraps its object in a JsonReader labelled with the
 * DTO's name; page parsers hand it the parser for their items. Converting is a separate step that
 * no longer touches JSON: it splits conversations by kind and fills the gaps of a search hit,
 * which can then become a ChatMessage.
 */
#include "lib/models/pages.h"

#include "lib/models/conversation_mappers.h"
#include "lib/models/json_reader.h"
#include "lib/models/timestamp.h"

namespace quillo {

MessagePageDto messagePageDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MessagePageDto"));
    MessagePageDto page;
    page.items = r.objectList(QStringLiteral("items"), messageDtoFromJson);
    // These two fields are named to the reader, but nothing of them is stored in the page.
    r.ignoreTimestamp(QStringLiteral("peerLastReadAt"));
    r.ignoreTruth(QStringLiteral("hasMore"));
    return page;
}

ConversationListPageDto conversationListPageDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ConversationListPageDto"));
    ConversationListPageDto page;
    page.nextCursor = r.text(QStringLiteral("nextCursor"));
    page.totalUnread = r.integerOr(QStringLiteral("totalUnread"), 0);
    page.items = r.objectList(QStringLiteral("items"), conversationSummaryDtoFromJson);
    return page;
}

ConversationListPage conversationListPageFromDto(const ConversationListPageDto& page)
{
    ConversationListPage result;
    for (const ConversationSummaryDto& item : page.items) {
        // Case does not matter, so "group" counts as a group. Every other type, even an empty or
        // unknown one, goes to the direct conversations, so no item is dropped. Each list keeps
        // the page's order, but how the two kinds were mixed is lost.
        if (item.type.toUpper() == QLatin1String("GROUP"))
            result.groupConversations.append(groupConversationFromDto(item));
        else
            result.directConversations.append(directConversationFromDto(item));
    }
    result.nextCursor = page.nextCursor;
    result.totalUnread = page.totalUnread;
    return result;
}

SearchMessageDto searchMessageDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("SearchMessageDto"));
    SearchMessageDto dto;
    // Ids fall back to empty strings rather than to none; messageSearchHitFromDto tests for empty
    // ones when it picks a substitute.
    dto.id = r.textOr(QStringLiteral("id"), QString());
    dto.conversationId = r.textOr(QStringLiteral("conversationId"), QString());
    dto.senderId = r.textOr(QStringLiteral("senderId"), QString());
    dto.content = r.text(QStringLiteral("content"));
    dto.mentionedUserIds = r.idList(QStringLiteral("mentionedUserIds"));
    dto.mentionsAll = r.strictTruth(QStringLiteral("mentionsAll"));
    dto.createdAt = r.timestampText(QStringLiteral("createdAt"));
    dto.sender = r.nested(QStringLiteral("sender"), userSummaryDtoFromJson);
    r.ignoreText(QStringLiteral("type"));
    return dto;
}

SearchConversationDto searchConversationDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("SearchConversationDto"));
    SearchConversationDto dto;
    dto.id = r.textOr(QStringLiteral("id"), QString());
    dto.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    dto.title = r.text(QStringLiteral("title"));
    dto.type = r.text(QStringLiteral("type"));
    return dto;
}

MessageSearchItemDto messageSearchItemDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MessageSearchItemDto"));
    MessageSearchItemDto item;
    // Both nested parsers are called directly here, so a format error gets its outer path added by
    // hand before it goes on to the caller.
    try {
        item.message = searchMessageDtoFromJson(r.objectOrEmpty(QStringLiteral("message")));
    } catch (const JsonFormatError& error) {
        throw error.within(QStringLiteral("MessageSearchItemDto.message"));
    }
    try {
        item.conversation = searchConversationDtoFromJson(r.objectOrEmpty(QStringLiteral("conversation")));
    } catch (const JsonFormatError& error) {
        throw error.within(QStringLiteral("MessageSearchItemDto.conversation"));
    }
    return item;
}

MessageSearchPageDto messageSearchPageDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MessageSearchPageDto"));
    MessageSearchPageDto page;
    page.nextCursor = r.text(QStringLiteral("nextCursor"));
    page.items = r.objectList(QStringLiteral("items"), messageSearchItemDtoFromJson);
    return page;
}

ReadReceiptDto readReceiptDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ReadReceiptDto"));
    ReadReceiptDto dto;
    // Read without a default, unlike the unread total of the conversation list, which falls back
    // to 0.
    dto.unreadCount = r.integer(QStringLiteral("unreadCount"));
    r.ignoreTimestampText(QStringLiteral("readAt"));
    return dto;
}

QJsonObject ReadReceiptRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("messageId"), messageId}};
}

// Fills gaps in a fixed order: the sender's name must be settled before the title, which may fall
// back to it.
MessageSearchHit messageSearchHitFromDto(const MessageSearchItemDto& item)
{
    const SearchMessageDto& message = item.message;
    const SearchConversationDto& conversation = item.conversation;
    MessageSearchHit hit;
    hit.messageId = message.id;
    // The message's own conversation id wins; the one of the conversation object serves only if
    // that is empty.
    hit.conversationId = message.conversationId.isEmpty() ? conversation.id : message.conversationId;
    hit.conversationAvatarUrl = conversation.avatarUrl;
    hit.conversationType = conversation.type;
    hit.senderId = message.senderId;
    if (message.sender) {
        hit.senderName = userSummaryDisplayName(message.sender);
        // A deleted sender still gets a display name but no avatar, even if the answer carries
        // one.
        hit.senderDeleted = message.sender->deletedAt.has_value();
        if (!hit.senderDeleted)
            hit.senderAvatarUrl = message.sender->avatarUrl;
    } else {
        hit.senderName = message.senderId.isEmpty() ? QStringLiteral("Unknown") : message.senderId;
    }
    // A title of blanks counts as none: "  " trims to an empty string, and the sender's name
    // becomes the title.
    const QString title = conversation.title.value_or(QString()).trimmed();
    hit.title = title.isEmpty() ? hit.senderName : title;
    hit.content = message.content.value_or(QString());
    hit.createdAt = message.createdAt;
    hit.mentionedUserIds = message.mentionedUserIds;
    hit.mentionsAll = message.mentionsAll;
    return hit;
}

// A hit carries neither type nor client id, so the result is a sent text message known by its
// message id alone.
ChatMessage chatMessageFromSearchHit(const MessageSearchHit& hit, const QString& ownUserId)
{
    ChatMessage::Fields f;
    f.id = hit.messageId;
    // Without the check for empty, a hit with no sender would count as the user's own whenever
    // ownUserId is empty too.
    f.isMine = !hit.senderId.isEmpty() && hit.senderId == ownUserId;
    f.senderId = hit.senderId;
    f.createdAt = timeOrNow(hit.createdAt);
    f.content = hit.content;
    f.type = QStringLiteral("TEXT");
    f.sendState = MessageSendState::Sent;
    return ChatMessage(std::move(f));
}

}  // namespace quillo
