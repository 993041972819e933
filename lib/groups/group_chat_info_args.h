#pragma once

#include "lib/models/group_conversation.h"

#include <QMetaType>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ConversationWallpaperController;
class GroupDetailViewModel;

// The extra of "/group-chat-info": what the group chat hands its info page.
struct GroupChatInfoArgs {
    std::shared_ptr<GroupDetailViewModel> detail;
    std::shared_ptr<ConversationWallpaperController> wallpaper;
    // After every change of the detail: the chat takes the new record.
    std::function<void(GroupConversation)> onGroupChanged;
    // The Pin to top switch changed; may be empty.
    std::function<void()> onTogglePin;
    // Empties the chat's local messages (the page has cleared the history).
    std::function<void()> onHistoryCleared;
    // The user left, dissolved or deleted the conversation; may be empty.
    std::function<void()> onLeft;
    // Shows the group's pinned messages sheet and completes with the id of
    // the message the user tapped, or none. The chat gives it (the sheet is
    // one of the chat's views); without it the page offers no pinned list.
    std::function<QCoro::Task<std::optional<QString>>()> openPinnedSheet;
};

// The texts the group info page closes with besides a message id.
inline constexpr char kGroupInfoAnswerLeave[] = "leave";
inline constexpr char kGroupInfoAnswerSearch[] = "search";

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::GroupChatInfoArgs)
