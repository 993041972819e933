#pragma once

#include "lib/base/completer.h"
#include "lib/settings/wallpapers/chat_wallpaper_index.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/repositories/chat_wallpaper_repository.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class ChatWallpaperCache;
class SocketService;
class TenantChatBackgroundStore;
enum class SocketConnectionState;

enum class ChatWallpaperLibraryStatus { idle, loading, ready, failed };
// "ChatWallpaperLibraryStatus." followed by the member's name.
QString toString(ChatWallpaperLibraryStatus status);

// What the background picker's pages close with.
enum class ChatWallpaperChangeOutcome { wallpaper, restoreDefault, accessChanged, libraryChanged };
// "ChatWallpaperChangeOutcome." followed by the member's name.
QString toString(ChatWallpaperChangeOutcome outcome);

// One chat screen's wallpaper: the bound conversation's wallpaper, kept in
// step with the server ("conversation:wallpaper", a refetch after a socket
// drop), the wallpaper library on demand, and setting or restoring it. An
// organization background beats the conversation's wallpaper: while one is
// set it is what the chat shows, nothing of the conversation is downloaded
// and nothing can be set. Answers are ordered by the bind generation (another
// conversation), the event counter (a newer change beats an older answer)
// and the library generation (a withdrawal beats a running load). Each chat
// screen makes one with std::make_shared and disposes it; `changed` after
// every change of state. Log tag "[ConversationWallpaperController]".
class ConversationWallpaperController : public QObject,
                                        public WallpaperLoadTarget,
                                        public std::enable_shared_from_this<ConversationWallpaperController> {
    Q_OBJECT
public:
    ConversationWallpaperController(std::shared_ptr<ChatWallpaperCache> cache,
                                    std::shared_ptr<ChatWallpaperRepository> repository,
                                    std::shared_ptr<SocketService> socket,
                                    std::shared_ptr<TenantChatBackgroundStore> organization);
    ~ConversationWallpaperController() override;

    // Switches to a conversation (the id trimmed; the bound id again changes
    // nothing): the cache's entry, else the seed, shown at once, then a
    // fetch through the loader (none: the conversation's detail).
    void bindConversation(const QString& conversationId, std::optional<ChatWallpaperEntry> seed = std::nullopt,
                          WallpaperLoader loader = {});
    // Fetches the bound conversation's wallpaper again; a running fetch is
    // shared. Never fails.
    QCoro::Task<void> reload();
    // Loads the library; without force a ready library stays. Single flight.
    QCoro::Task<void> loadLibrary(bool force = false);
    // Sets (or with a blank id restores) the bound conversation's wallpaper;
    // true when the change was taken for this conversation.
    QCoro::Task<bool> setWallpaper(std::optional<QString> wallpaperId);
    // Stops listening; later answers are dropped. Idempotent.
    void dispose();

    void onWallpaperEvent(const QJsonObject& payload);
    void onConnectionState(SocketConnectionState state);
    void onTenantChanged();

    bool hasOrganizationBackground() const;
    // The organization background when set, else the conversation's URL key:
    // what the chat screens draw.
    std::optional<QString> effectiveWallpaperUrl() const;

    const std::shared_ptr<ChatWallpaperCache>& cache() const { return cache_; }
    std::optional<QString> wallpaperId() const { return wallpaperId_; }
    // A media cache key, or none.
    std::optional<QString> wallpaperUrl() const { return wallpaperUrl_; }
    bool isKnown() const { return known_; }
    const QList<ChatWallpaper>& library() const { return library_; }
    ChatWallpaperLibraryStatus libraryStatus() const { return libraryStatus_; }
    const std::optional<ApiError>& libraryError() const { return libraryError_; }
    bool isBusy() const { return busy_; }
    const std::optional<ApiError>& changeError() const { return changeError_; }

    // WallpaperLoadTarget: the load step of reload.
    bool isDisposed() const override { return disposed_; }
    QString boundConversationId() const override { return conversationId_; }
    quint64 bindingGeneration() const override { return bindGeneration_; }
    quint64 wallpaperChangeCounter() const override { return eventCounter_; }
    WallpaperLoader loader() const override { return loader_; }
    quint64 pendingLoadId() const override { return pendingLoadId_; }
    void clearPendingLoad() override;
    void markWallpaperLoaded() override { known_ = true; }
    // Takes a wallpaper into the state (the id trimmed, the URL as its media
    // cache key) and starts its download unless an organization background
    // is set; does not notify.
    void applyWallpaper(const std::optional<QString>& wallpaperId, const std::optional<QString>& wallpaperUrl) override;
    void notifyIfActive() override;

signals:
    void changed();

private:
    QCoro::Task<void> restoreFromCache(QString conversationId, quint64 generation);
    QCoro::Task<void> runLibraryLoad(quint64 generation, Completer<void> done);
    void rememberInCache(const std::optional<QString>& wallpaperId, const std::optional<QString>& wallpaperUrl);

    std::shared_ptr<ChatWallpaperCache> cache_;
    std::shared_ptr<ChatWallpaperRepository> repository_;
    std::shared_ptr<SocketService> socket_;
    std::shared_ptr<TenantChatBackgroundStore> organization_;
    QString conversationId_;
    WallpaperLoader loader_;
    quint64 bindGeneration_ = 0;
    std::optional<QString> wallpaperId_;
    std::optional<QString> wallpaperUrl_;
    bool known_ = false;
    quint64 eventCounter_ = 0;
    QList<ChatWallpaper> library_;
    ChatWallpaperLibraryStatus libraryStatus_ = ChatWallpaperLibraryStatus::idle;
    std::optional<ApiError> libraryError_;
    quint64 libraryGeneration_ = 0;
    std::optional<Completer<void>> libraryLoad_;
    bool busy_ = false;
    std::optional<ApiError> changeError_;
    bool disposed_ = false;
    bool socketDropped_ = false;
    std::optional<QString> organizationUrl_;
    quint64 pendingLoadId_ = 0;
    quint64 loadCounter_ = 0;
    std::optional<Completer<void>> pendingDone_;
    QMetaObject::Connection eventSubscription_;
    QMetaObject::Connection stateSubscription_;
    QMetaObject::Connection organizationSubscription_;
};

}  // namespace quillo
