#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace quillo {

// One conversation's wallpaper as a list page or a summary names it.
struct ConversationWallpaperItem {
    QString conversationId;
    std::optional<QString> wallpaperId;
    std::optional<QString> wallpaperUrl;
};

// Where the wallpapers that conversations name are remembered (the chat
// wallpaper cache implements it).
class ConversationWallpaperMemory {
public:
    virtual ~ConversationWallpaperMemory();
    // Entries with a blank conversation id are skipped.
    virtual void applyConversationBatch(const QList<ConversationWallpaperItem>& entries) = 0;
    virtual void rememberConversationWallpaper(const ConversationWallpaperItem& entry) = 0;
};

}  // namespace quillo
