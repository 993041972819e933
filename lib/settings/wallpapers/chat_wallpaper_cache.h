#pragma once

#include "lib/app/notifications/conversation_wallpaper_memory.h"
#include "lib/base/completer.h"
#include "lib/base/single_flight.h"
#include "lib/settings/wallpapers/chat_wallpaper_index.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

class HttpCancelToken;
class HttpClient;
class SecureStore;
class SocketService;
class TenantEndpointStore;
class UploadService;

struct ChatWallpaperCacheServices {
    std::shared_ptr<UploadService> uploads;
    std::shared_ptr<SecureStore> secureStore;
    std::shared_ptr<TenantEndpointStore> endpoints;
    std::shared_ptr<SocketService> socket;
    // Wall time in microseconds since the Unix epoch; the system's when unset.
    std::function<qint64()> wallMicros;
    // The application cache folder; QStandardPaths::CacheLocation when unset.
    std::function<QString()> cacheFolder;
};

// The chat wallpaper images of the signed-in account on disk, with an index
// that also remembers each conversation's wallpaper and the organization
// background. One download at a time; only JPEG, PNG and WEBP of at most
// 10 MiB, at most 128 MiB in all (least recently used out first). A clear
// (sign-out) raises the generation, so work begun for one account drops its
// result instead of landing in the next one's folder. UI thread only; `changed`
// after every visible change. Log tag "[ChatWallpaperCache]".
class ChatWallpaperCache : public QObject, public ConversationWallpaperMemory {
    Q_OBJECT
public:
    explicit ChatWallpaperCache(ChatWallpaperCacheServices services = {});
    ~ChatWallpaperCache() override;

    // Loads the account's index once; safe to call any number of times.
    QCoro::Task<void> initialize();
    // Sign-out: wipes every account's folder; concurrent calls share one
    // clear. Virtual for the roster's tests.
    virtual QCoro::Task<void> clearOnce();

    void rememberConversationWallpaper(const ConversationWallpaperItem& item) override;
    void applyConversationBatch(const QList<ConversationWallpaperItem>& items) override;
    void forgetConversation(const QString& conversationId);
    std::optional<ChatWallpaperEntry> entryFor(const QString& conversationId) const;
    void rememberTenantBackground(const std::optional<QString>& url);
    std::optional<QString> tenantBackgroundUrl() const { return tenantBackground_; }
    bool tenantBackgroundKnown() const { return tenantBackgroundKnown_; }

    // The cached file's path, or none; synchronous (views call it while
    // they build).
    std::optional<QString> cachedFileFor(const QString& url);
    QCoro::Task<std::optional<QString>> requestForeground(QString url);
    void ensureCached(const QString& url);
    // Forgets a file that proved unreadable and deletes it.
    QCoro::Task<void> discardFile(QString url);

    // "{apiBaseUrl}|{tenantCode}|{userId}"; none without a user id.
    QCoro::Task<std::optional<QString>> scopeKey();
    // The signed URL made absolute against the API base URL.
    QCoro::Task<QString> absoluteUrl(QString url);

    bool isReady() const { return ready_; }
    // The key being downloaded; empty when none is.
    QString currentDownload() const { return currentKey_; }
    quint64 generation() const { return generation_; }
    QString scopeFolder() const { return scopeFolder_; }
    const QHash<QString, ChatWallpaperFileRecord>& files() const { return files_; }
    // How many index persists were asked for (a batch asks once).
    int persistCount() const { return persistCount_; }
    // The cache's own download client (no interceptors).
    HttpClient& downloadClient() const { return *http_; }
    // The wait of the last asked persist.
    QCoro::Task<void> persistIndex();

signals:
    void changed();

private:
    struct Waiter {
        Completer<std::optional<QString>> completer;
    };

    QCoro::Task<void> runInitialize();
    QCoro::Task<void> clear();
    QCoro::Task<void> downloadQueued();
    void startWorker();
    QCoro::Task<QByteArray> fetchWallpaperBytes(QString key, std::shared_ptr<HttpCancelToken> token);
    QCoro::Task<std::optional<QString>> storeFile(QString key, QByteArray bytes, quint64 generation);
    void evictOverBudget(const QString& keep);
    void persistSoon();
    bool storeEntry(const QString& id, const ChatWallpaperEntry& entry);
    bool writeIndex(quint64 generation);
    QString rootFolderOrThrow() const;
    qint64 nowMicros() const;
    QString pathOf(const QString& fileName) const;
    void completeWaiters(const QString& key, const std::optional<QString>& file);

    ChatWallpaperCacheServices services_;
    std::shared_ptr<HttpClient> http_;
    bool ready_ = false;
    quint64 generation_ = 0;
    QString rootFolder_;
    QString scopeFolder_;
    QHash<QString, ChatWallpaperEntry> conversations_;
    // A pending change: an entry, or none for a removal.
    QHash<QString, std::optional<ChatWallpaperEntry>> pending_;
    QHash<QString, ChatWallpaperFileRecord> files_;
    std::optional<QString> tenantBackground_;
    bool tenantBackgroundKnown_ = false;
    std::optional<QString> pendingTenantBackground_;
    bool pendingTenantBackgroundSet_ = false;
    QStringList queue_;
    QHash<QString, QList<Completer<std::optional<QString>>>> waiters_;
    QString currentKey_;
    std::shared_ptr<HttpCancelToken> currentToken_;
    bool workerRunning_ = false;
    QHash<QString, Completer<void>> discards_;
    quint64 discardCounter_ = 0;
    SingleFlight<void> initializing_;
    SingleFlight<void> clearing_;
    int persistCount_ = 0;
};

}  // namespace quillo
