#pragma once

#include "lib/base/completer.h"
#include "lib/settings/wallpapers/chat_wallpaper_index.h"
#include "lib/transport/repositories/conversation_wallpaper_lookup.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ChatWallpaperCache;

// The wallpaper a chat screen shows: the bound conversation's own wallpaper
// (seeded from what the opener knew, then read from the server by reload),
// else the organization background of the wallpaper cache. Each chat screen
// makes one with std::make_shared; `changed` whenever what it shows changes.
// Log tag "[ConversationWallpaperController]".
class ConversationWallpaperController : public QObject,
                                        public WallpaperLoadTarget,
                                        public std::enable_shared_from_this<ConversationWallpaperController> {
    Q_OBJECT
public:
    ConversationWallpaperController(std::shared_ptr<ChatWallpaperCache> cache,
                                    std::shared_ptr<ConversationWallpaperLookup> lookup);
    ~ConversationWallpaperController() override;

    // Switches to a conversation, seeded with its known entry (else the one
    // the cache remembers); a load of the previous binding applies nothing.
    void bindConversation(const QString& conversationId, std::optional<ChatWallpaperEntry> seed = std::nullopt);
    // Reads the bound conversation's wallpaper again; a running reload is
    // shared; nothing when no conversation is bound. Never fails.
    QCoro::Task<void> reload();
    // Stops listening; later loads apply nothing. Idempotent.
    void dispose();

    const std::shared_ptr<ChatWallpaperCache>& cache() const { return cache_; }
    // The conversation wallpaper's key (a media cache key), or none.
    std::optional<QString> wallpaperKey() const { return entry_.wallpaperUrl; }
    std::optional<QString> wallpaperId() const { return entry_.wallpaperId; }
    // The tenant background store's URL, or none.
    std::optional<QString> organizationBackgroundUrl() const;
    // What the backdrop shows: the conversation's wallpaper, else the
    // organization background, else none.
    std::optional<QString> imageSource() const;

    // WallpaperLoadTarget
    bool isDisposed() const override { return disposed_; }
    QString boundConversationId() const override { return conversationId_; }
    quint64 bindingGeneration() const override { return generation_; }
    quint64 wallpaperChangeCounter() const override { return changeCounter_; }
    WallpaperLoader loader() const override { return {}; }
    quint64 pendingLoadId() const override { return pendingLoadId_; }
    void clearPendingLoad() override;
    void markWallpaperLoaded() override { loaded_ = true; }
    void applyWallpaper(const std::optional<QString>& wallpaperId, const std::optional<QString>& wallpaperUrl) override;
    void notifyIfActive() override;

    bool wallpaperLoaded() const { return loaded_; }

signals:
    void changed();

private:
    std::shared_ptr<ChatWallpaperCache> cache_;
    std::shared_ptr<ConversationWallpaperLookup> lookup_;
    QString conversationId_;
    ChatWallpaperEntry entry_;
    quint64 generation_ = 0;
    quint64 changeCounter_ = 0;
    quint64 pendingLoadId_ = 0;
    quint64 loadCounter_ = 0;
    std::optional<Completer<void>> pendingDone_;
    bool loaded_ = false;
    bool disposed_ = false;
    QMetaObject::Connection cacheChanged_;
};

}  // namespace quillo
