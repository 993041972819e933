#pragma once

#include "lib/models/direct_conversation.h"

#include <QMetaType>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class ConversationWallpaperController;

// The extra of "/direct-chat-info": what the direct chat hands its info page.
struct DirectChatInfoArgs {
    DirectConversation conversation;
    std::shared_ptr<ConversationWallpaperController> wallpaper;
    // Whether the chat background entry may be offered at all: false in a
    // blocked chat.
    bool allowChatBackground = true;
    // Runs after a pin or unpin could not be saved; may be empty.
    std::function<void()> onPinFailed;
    // Runs after the chat history was deleted on the server.
    std::function<void()> onHistoryCleared;
    // Removes the friend; true when removed. May be empty.
    std::function<QCoro::Task<bool>(DirectConversation)> onDeleteFriend;
};

// The texts the info page closes with besides a message id.
inline constexpr char kInfoAnswerDeleteFriend[] = "deleteFriend";
inline constexpr char kInfoAnswerClearHistory[] = "clearHistory";
inline constexpr char kInfoAnswerSearch[] = "search";

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::DirectChatInfoArgs)
