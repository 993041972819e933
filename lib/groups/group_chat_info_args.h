#pragma once

#include "lib/models/group_conversation.h"

#include <QMetaType>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatRepository;
class ConversationRepository;
class ConversationWallpaperController;
class GroupDetailViewModel;

// The extra of "/group-chat-info": what the group chat hands its info page.
struct GroupChatInfoArgs {
    std::shared_ptr<GroupDetailViewModel> detail;
    std::shared_ptr<ConversationWallpaperController> wallpaper;
    // The page changed the group: the chat takes the new record.
    std::function<void(GroupConversation)> onGroupChanged;
    // The chat opener's reload and pin toggle, handed through; may be empty.
    std::function<QCoro::Task<void>()> onRefresh;
    std::function<void()> onTogglePin;
    // Empties the chat's local messages (the page has cleared the history).
    std::function<void()> onHistoryCleared;
    // Shows the group's pinned messages sheet and completes with the id of
    // the message the user tapped, or none. The chat gives it (the sheet is
    // one of the chat's views); without it the page offers no pinned list.
    std::function<QCoro::Task<std::optional<QString>>()> openPinnedSheet;
    // The pinned count after the sheet closes; the locator's when null.
    std::shared_ptr<ChatRepository> chats;
    // Leaving the group; the locator's when null.
    std::shared_ptr<ConversationRepository> conversations;
};

// The texts the group info page closes with besides a message id.
inline constexpr char kGroupInfoAnswerLeave[] = "leave";
inline constexpr char kGroupInfoAnswerSearch[] = "search";

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::GroupChatInfoArgs)
