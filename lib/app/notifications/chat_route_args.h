#pragma once

#include "lib/models/chat_message.h"
#include "lib/models/conversation_dto.h"
#include "lib/models/direct_conversation.h"
#include "lib/models/group_conversation.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class GroupDetailViewModel;

// Asks the list the chat was opened from to reload; openers without a list
// pass one that does nothing.
using ChatChangedCallback = std::function<void()>;

// The extra of "/chat-detail": the direct row and the conversation lists it
// was opened from.
struct DirectChatRouteArgs {
    DirectConversation conversation;
    // The conversation as the REST API gave it already (global search).
    std::optional<ConversationDto> prefetchedConversation;
    // None: the prefetched conversation's id, else the row's own.
    std::optional<QString> conversationId;
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ChatChangedCallback onChanged;
    std::function<void()> onTogglePin;
    std::function<QCoro::Task<bool>(DirectConversation)> onDeleteFriend;
    // The message to bring into view when the chat opens.
    std::optional<ChatMessage> initialMessage;
};

// The extra of "/group-chat".
struct GroupChatRouteArgs {
    GroupConversation group;
    QList<DirectConversation> directRows;
    QList<GroupConversation> groupRows;
    ChatChangedCallback onChanged;
    std::function<QCoro::Task<void>()> onRefresh;
    std::function<void()> onTogglePin;
    std::optional<ChatMessage> initialMessage;
    // A group view model the chat takes over instead of creating its own.
    std::shared_ptr<GroupDetailViewModel> groupDetail;
};

// The extra of "/search-chats": the lists the search starts from.
struct SearchRouteArgs {
    QList<DirectConversation> directConversations;
    QList<GroupConversation> groupConversations;
    ChatChangedCallback onChanged;
};

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::DirectChatRouteArgs)
Q_DECLARE_METATYPE(quillo::GroupChatRouteArgs)
Q_DECLARE_METATYPE(quillo::SearchRouteArgs)
// What "/new-group" closes with: the group it created.
Q_DECLARE_METATYPE(quillo::GroupConversation)
