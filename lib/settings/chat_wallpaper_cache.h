#pragma once

#include "lib/app/notifications/conversation_wallpaper_memory.h"
#include "lib/base/single_flight.h"

#include <QHash>
#include <QString>
#include <qcorotask.h>

#include <functional>

namespace quillo {

// The wallpaper each conversation names, as the list pages and summaries
// report it. So far the entries live in memory and a persist hook stands for
// the write of the index; the wallpaper pictures themselves come later.
// Log tag "[ChatWallpaperCache]".
class ChatWallpaperCache : public ConversationWallpaperMemory {
public:
    // Writes the entries; called once per batch.
    using Persist = std::function<void(const QHash<QString, ConversationWallpaperEntry>& entries)>;

    explicit ChatWallpaperCache(Persist persist = {});
    ~ChatWallpaperCache() override = default;

    // Once per process; later calls return at once.
    void initialize();
    // Stores every entry (blank ids skipped) and persists once.
    void applyConversationBatch(const QList<ConversationWallpaperEntry>& entries) override;
    void rememberConversationWallpaper(const ConversationWallpaperEntry& entry) override;
    // Sign-out: forgets every entry; callers at the same time share one
    // clearing. Virtual for the roster's tests.
    virtual QCoro::Task<void> clearOnce();

    std::optional<ConversationWallpaperEntry> entryFor(const QString& conversationId) const;
    int persistCount() const { return persistCount_; }
    bool isInitialized() const { return initialized_; }

private:
    QCoro::Task<void> runClear();
    void persist();

    Persist persist_;
    QHash<QString, ConversationWallpaperEntry> entries_;
    bool initialized_ = false;
    int persistCount_ = 0;
    SingleFlight<void> clearing_;
};

}  // namespace quillo
