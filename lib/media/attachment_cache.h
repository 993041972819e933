#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/media/attachment_cache_index.h"
#include "lib/media/attachment_cache_records.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quillo {

class AppLifecycleSource;
class ChatMessage;
struct AttachmentSendRequest;
struct UploadedAttachment;
class HttpCancelToken;
class SecureStore;
class TenantEndpointStore;
class UploadService;
enum class AppLifecycleState;

// One queued or running download; owned by the cache.
struct AttachmentDownloadTask {
    AttachmentDownloadRequest request;
    AttachmentCachePriority priority = AttachmentCachePriority::foreground;
    Completer<std::optional<CachedAttachment>> waiter;
    quint64 generation = 0;
    // Set while the HTTP request runs.
    std::shared_ptr<HttpCancelToken> cancellation;
    bool cancelled = false;
    // Progress bookkeeping of the running download.
    std::optional<std::chrono::microseconds> lastNotified;
    qint64 lastReceived = -1;
    qint64 lastTotal = 0;
    // Shows a report the interval held back once the transfer pauses.
    std::unique_ptr<ClockTimer> heldReport;
};

struct AttachmentCacheOptions {
    // The debounce and progress timing; the app's clock when null.
    std::shared_ptr<Clock> clock;
    // Wall time in microseconds since the Unix epoch (the records' times).
    std::function<qint64()> wallMicros;
    // The application support folder; QStandardPaths::AppDataLocation when unset.
    std::function<QString()> supportFolder;
    qint64 budgetBytes = 5368709120;
    // The lifecycle whose leaving the foreground cancels the prefetches; the
    // app's one when null.
    AppLifecycleSource* lifecycle = nullptr;
};

// The files of message attachments and their thumbnails on disk, one folder
// per signed-in account (API base URL, organization and user), so that
// bubbles, viewers and players read a local file instead of downloading
// again. It opens lazily, recovers its index from a crash, keeps a size
// budget (pinned and in-flight files are spared), downloads at most two files
// at a time with foreground requests first, and is cleared at sign-out. A
// clear raises the generation: work begun for one account drops its result
// instead of landing in the next account's cache. Listeners hear `changed`
// after every visible change. One instance for the process; UI thread only.
class AttachmentCache : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxRunningDownloads = 2;
    // Prefetches waiting to start; past this the oldest waiting one is dropped.
    static constexpr int kMaxQueuedPrefetches = 64;
    static constexpr std::chrono::milliseconds kPersistDelay{250};
    static constexpr std::chrono::milliseconds kProgressInterval{100};
    static constexpr qint64 kTouchIntervalMicros = 30'000'000;

    AttachmentCache(std::shared_ptr<UploadService> uploads, std::shared_ptr<SecureStore> secureStore,
                    std::shared_ptr<TenantEndpointStore> endpoints, AttachmentCacheOptions options = {});
    ~AttachmentCache() override;

    // Opens the signed-in account's cache unless it is open (after a running
    // clear); joins a running open. A failed open reaches every waiter, and
    // the next call tries again.
    QCoro::Task<void> ensureReady();
    QCoro::Task<std::optional<CachedAttachment>> entryAsync(QString attachmentId);
    // The entry when its file is there with its recorded length (touched);
    // else the entry is dropped and none given.
    std::optional<CachedAttachment> cachedEntry(const QString& attachmentId);
    AttachmentTransferState transferStateOf(const QString& attachmentId) const;
    void acquire(const QString& attachmentId);
    void release(const QString& attachmentId);
    // Drops the entry and its file (a file that failed to play is fetched again).
    QCoro::Task<void> evict(QString attachmentId);
    // The signed download URL of the attachment (not a path: the video
    // bubble reads a thumbnail from it when the file is not cached); none
    // for a blank id.
    QCoro::Task<std::optional<QString>> localPathOf(QString attachmentId);
    int pinCount(const QString& attachmentId) const { return pins_.value(attachmentId.trimmed()); }
    // Removes the account's whole cache (sign-out); joins a running clear.
    QCoro::Task<void> clear();
    // Writes the index once, 250 ms after the last of a burst of calls.
    void schedulePersist();
    QCoro::Task<void> persistIndex();
    // API base URL, organization code and user id joined by "|"; none without a user.
    QCoro::Task<std::optional<QString>> scopeKey();

    // The cached file of the request, downloading it when needed. None when
    // the cache is not open, the id is blank, or the download was cancelled
    // or cleared; a failed download's error reaches the caller.
    QCoro::Task<std::optional<CachedAttachment>> fetch(AttachmentDownloadRequest request,
                                                       AttachmentCachePriority priority);
    // Prefetches a shown image or voice message; its outcome is ignored.
    void prefetchMessage(const ChatMessage& message);
    void cancelPrefetches();
    // Cancels the prefetch of a message whose row left the list for good; a
    // download someone raised to the foreground goes on.
    void cancelPrefetchOf(const ChatMessage& message);
    void cancelTask(const std::shared_ptr<AttachmentDownloadTask>& task);
    // The queued or running task of the id, or null.
    std::shared_ptr<AttachmentDownloadTask> taskFor(const QString& attachmentId) const;
    // A running download's transfer reports its bytes (total 0 or below when
    // unknown); listeners hear of it at most every 100 ms, and when it reaches
    // the total.
    void onDownloadProgress(const std::shared_ptr<AttachmentDownloadTask>& task, qint64 received, qint64 total);

    // Files that enter the cache without a download (attachment_cache_imports.cpp).
    // The sender's own upload under the id the server gave it; nothing when
    // the id is cached already or the bytes do not match the request's size.
    QCoro::Task<void> adoptUpload(AttachmentSendRequest sendRequest, UploadedAttachment uploaded);
    // A copy of the local file under the request's id; the cached entry when
    // there is one already; none for a missing or empty file.
    QCoro::Task<std::optional<CachedAttachment>> importFile(AttachmentDownloadRequest request, QString localPath);
    QCoro::Task<void> saveThumbnail(QString key, QByteArray jpegBytes, std::optional<qint64> durationMs,
                                    std::optional<qint64> height, std::optional<qint64> width);
    QCoro::Task<std::optional<CachedThumbnailInfo>> thumbnailOf(QString key);
    QCoro::Task<std::optional<QByteArray>> thumbnailBytes(QString key);
    QCoro::Task<void> removeThumbnail(QString key);
    // The thumbnail of `fromKey` under `toKey`; a thumbnail `toKey` has wins.
    QCoro::Task<void> aliasThumbnail(QString fromKey, QString toKey);
    // Fill a temporary, flushed and closed also when writing fails; the
    // failure goes on to the caller. Streamed: a file is never held whole.
    static QCoro::Task<void> copyFile(QString sourcePath, QString temporary);
    static QCoro::Task<void> writeStreamToFile(std::shared_ptr<QIODevice> stream, QString temporary);

    bool isReady() const { return ready_; }
    int runningDownloads() const { return runningCount_; }
    int queuedDownloads() const { return int(foregroundQueue_.size() + prefetchQueue_.size()); }
    const std::optional<AttachmentCacheFolders>& folders() const { return folders_; }
    const CachedAttachments& entries() const { return entries_; }
    const CachedThumbnails& thumbnails() const { return thumbnails_; }
    qint64 budgetBytes() const { return options_.budgetBytes; }

signals:
    void changed();

private:
    QCoro::Task<void> open();
    QCoro::Task<void> runOpen(quint64 attempt, Completer<void> done);
    QCoro::Task<void> runClear(Completer<void> done);
    QCoro::Task<void> writeLink(Completer<void> previous, Completer<void> done, quint64 generation,
                                AttachmentCacheFolders folders, QByteArray text);
    QCoro::Task<void> runDownload(std::shared_ptr<AttachmentDownloadTask> task, quint64 key);
    QCoro::Task<void> download(std::shared_ptr<AttachmentDownloadTask> task);
    void onAppLifecycleChanged(AppLifecycleState state);
    // Moves a filled content temporary into place and stores its entry.
    CachedAttachment storeContent(const AttachmentDownloadRequest& request, const QString& fileName,
                                  const QString& temporary, qint64 length);
    void dropThumbnail(const QString& key, bool deleteFile);
    void pumpQueue();
    void enqueue(const std::shared_ptr<AttachmentDownloadTask>& task);
    void unqueue(const std::shared_ptr<AttachmentDownloadTask>& task);
    void finishTask(const std::shared_ptr<AttachmentDownloadTask>& task);
    void removeTask(const std::shared_ptr<AttachmentDownloadTask>& task);
    bool isCurrent(const AttachmentDownloadTask& task) const;
    CachedAttachment touch(const CachedAttachment& entry);
    void evictOverBudget(const std::optional<QString>& protectedKey);
    QString nextStamp();
    qint64 nowMicros() const;
    Clock& clock() const;

    std::shared_ptr<UploadService> uploads_;
    std::shared_ptr<SecureStore> secureStore_;
    std::shared_ptr<TenantEndpointStore> endpoints_;
    AttachmentCacheOptions options_;

    CachedAttachments entries_;
    CachedThumbnails thumbnails_;
    QHash<QString, AttachmentTransferState> transfers_;
    QHash<QString, int> pins_;
    QHash<QString, std::shared_ptr<AttachmentDownloadTask>> tasks_;
    // Waiting tasks: foreground ones start first, in request order; then
    // prefetches, the newest first (the rows the user looks at now), at most
    // kMaxQueuedPrefetches of them.
    std::deque<std::shared_ptr<AttachmentDownloadTask>> foregroundQueue_;
    std::deque<std::shared_ptr<AttachmentDownloadTask>> prefetchQueue_;
    // The running downloads, each ended by its completer.
    std::map<quint64, Completer<void>> running_;
    quint64 nextRunningKey_ = 0;
    int runningCount_ = 0;
    bool ready_ = false;
    quint64 generation_ = 0;
    quint64 tempCounter_ = 0;
    std::optional<QString> scope_;
    std::optional<AttachmentCacheFolders> folders_;
    std::unique_ptr<ClockTimer> persistTimer_;
    Completer<void> writeChain_;
    std::optional<Completer<void>> opening_;
    quint64 openAttempt_ = 0;
    std::optional<Completer<void>> clearing_;
};

// Whether the toolkit's codec decodes the first frame of the bytes.
QCoro::Task<bool> isDecodableImage(QByteArray bytes);

}  // namespace quillo
