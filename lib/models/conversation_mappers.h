#pragma once

#include "lib/models/conversation_dto.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"
#include "lib/models/text_language.h"

#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// The last message of a list item as a list of at most one message. The
// list does not know the signed-in user, so the message is never own.
QList<ChatMessage> lastMessagesFromPreview(const std::optional<MessagePreviewDto>& preview);

// A list item as a direct chat; an item without a peer object is named by
// its title (else "Unknown user") and its peer id is the conversation id.
DirectConversation directConversationFromDto(const ConversationSummaryDto& item);

// A list item of type "GROUP" as a group: the title ("Group" when blank),
// the item's peer as its only known member and owner, default settings.
GroupConversation groupConversationFromDto(const ConversationSummaryDto& item);

// The direct chat the chat endpoints opened: the peer is the first member
// that is not the signed-in user, completed from `fallbackPeer`.
DirectConversation directConversationFromDetail(const ConversationDto& detail, const QString& ownUserId,
                                                const UserSummary& fallbackPeer, TextLanguage language);

}  // namespace quillo
