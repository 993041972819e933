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
    // False in a blocked chat.
    bool wallpaperEditable = true;
    // The chat opener's pin toggle of its row; may be empty.
    std::function<void()> onTogglePin;
    // Empties the chat's local messages (the page has cleared the history).
    std::function<void()> onHistoryCleared;
    // Removes the friend; true when removed. May be empty.
    std::function<QCoro::Task<bool>(DirectConversation)> onRemoveFriend;
};

// The texts the info page closes with besides a message id.
inline constexpr char kInfoAnswerDeleteFriend[] = "deleteFriend";
inline constexpr char kInfoAnswerClearHistory[] = "clearHistory";
inline constexpr char kInfoAnswerSearch[] = "search";

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::DirectChatInfoArgs)
