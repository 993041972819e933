#pragma once

#include "lib/transport/api/chat_records.h"
#include "lib/transport/api/wallet_records.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ConversationRepository;

// The chat wallpaper library and one conversation's wallpaper, read and set
// for the conversation wallpaper controller. Every call sends `lang` "en";
// failures pass on as they come.
class ChatWallpaperRepository {
public:
    explicit ChatWallpaperRepository(std::shared_ptr<ConversationRepository> conversations);

    QCoro::Task<QList<ChatWallpaper>> listWallpapers();
    // A wallpaper id of none restores the default background.
    QCoro::Task<ConversationWallpaperChange> setConversationWallpaper(QString conversationId,
                                                                      std::optional<QString> wallpaperId);
    // The wallpaper fields of the conversation's detail.
    QCoro::Task<ConversationWallpaperChange> fetchConversationWallpaper(QString conversationId);

private:
    std::shared_ptr<ConversationRepository> conversations_;
};

using WallpaperLoader = std::function<QCoro::Task<ConversationWallpaperChange>(QString conversationId)>;

// What the load step reads and changes of a conversation's wallpaper
// controller. The controller keeps the id of its pending load; the step
// clears it only while it is still its own.
class WallpaperLoadTarget {
public:
    virtual ~WallpaperLoadTarget();
    virtual bool isDisposed() const = 0;
    virtual QString boundConversationId() const = 0;
    virtual quint64 bindingGeneration() const = 0;
    virtual quint64 wallpaperChangeCounter() const = 0;
    // The controller's own loader; empty to use the repository's fetch.
    virtual WallpaperLoader loader() const = 0;
    virtual quint64 pendingLoadId() const = 0;
    virtual void clearPendingLoad() = 0;
    virtual void markWallpaperLoaded() = 0;
    virtual void applyWallpaper(const std::optional<QString>& wallpaperId,
                                const std::optional<QString>& wallpaperUrl) = 0;
    virtual void notifyIfActive() = 0;
};

// Remembers a conversation's wallpaper in the wallpaper cache.
using RememberConversationWallpaper =
    std::function<void(const QString& conversationId, const std::optional<QString>& wallpaperId,
                       const std::optional<QString>& wallpaperUrl)>;

// One load of the bound conversation's wallpaper, started as load `loadId`.
// The conversation, binding generation and change counter are captured at
// the start; a result that arrives after any of them moved on, or after the
// controller was disposed or destroyed, applies nothing. Never fails: a
// failed load applies nothing. In every case the controller's pending load
// is cleared when it is still this one, so the next reload starts anew.
QCoro::Task<void> runConversationWallpaperLoad(std::weak_ptr<WallpaperLoadTarget> target, quint64 loadId,
                                               std::shared_ptr<ChatWallpaperRepository> repository,
                                               RememberConversationWallpaper remember);

}  // namespace quillo
