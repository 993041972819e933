#pragma once

#include "lib/app/image_cache/media_image_auth.h"
#include "lib/base/completer.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace quillo {

class ImageLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct NetworkImageRequest {
    QString url;       // resolved: http(s) or data
    QString cacheKey;  // the picture's key in both caches
    std::optional<HeaderMap> headers;
    // Decode no wider than this (physical pixels); none keeps the full size.
    std::optional<int> decodeWidth;
};

// The app's picture cache: the encoded bytes on disk under the picture's
// cache key, and decoded pixmaps in memory per key and decode width, so that
// lists of avatars keep only what they show. Loads of the same key share one
// download and one decode. Disk reads, decoding and disk writes run on a
// worker thread; the UI thread only turns the decoded image into a pixmap.
//
// Every clear starts a new generation: work begun before it can finish, but
// its result is dropped (neither cache is written and its callers get an
// ImageLoadError), and no later load joins it, so pictures fetched with one
// account's credentials never reach the next account. Evicting one key starts
// a new generation of that key alone, by the same rule. Used on the UI thread.
class NetworkImageCache : public QObject {
    Q_OBJECT

public:
    // A cached file larger than this is treated as damaged: a miss, deleted.
    static constexpr qint64 kMaxDiskFileBytes = 20ll * 1024 * 1024;

    // `diskFolder` empty keeps everything in memory. Folders a clear moved
    // aside and never finished deleting (the app quit or crashed) are deleted
    // on a worker.
    explicit NetworkImageCache(QString diskFolder, qint64 memoryBytes = 64ll * 1024 * 1024, QObject* parent = nullptr);
    ~NetworkImageCache() override;

    // The app's cache, in the cache folder of the app unless replaced.
    static NetworkImageCache& instance();
    static void setInstance(std::shared_ptr<NetworkImageCache> cache);

    // Throws ImageLoadError when the picture cannot be fetched or decoded, or
    // when the cache was cleared before it arrived.
    QCoro::Task<QPixmap> load(NetworkImageRequest request);
    std::optional<QPixmap> cachedPixmap(const QString& cacheKey, std::optional<int> decodeWidth) const;
    // A copy of a decoded picture made for one way of showing it (a list
    // row's round avatar at one size and pixel ratio), kept in memory beside
    // the picture under its `shape` name (no "@"), and dropped with the
    // picture by a clear or an evict.
    std::optional<QPixmap> cachedShaped(const QString& cacheKey, int decodeWidth, const QString& shape) const;
    void storeShaped(const QString& cacheKey, int decodeWidth, const QString& shape, const QPixmap& pixmap);

    void clearMemory();
    void clearDisk();
    // Drops one picture: its file on disk and its pixmaps at every decode
    // width. A download or decode of the key still running stores and
    // answers nothing, and the next load fetches the picture again. The
    // shown pictures of the key hear of it through `evicted`.
    void evict(const QString& cacheKey);
    QString diskFolder() const { return diskFolder_; }
    // Where the bytes of a key are kept; empty without a disk folder.
    QString diskPath(const QString& cacheKey) const;

    // Counters for the shell's diagnostics and tests.
    int downloadCount() const { return downloads_; }
    int decodeCount() const { return decodes_; }
    // Fetches and decodes still running.
    int pendingLoadCount() const { return int(fetching_.size() + decoding_.size()); }

    static QString memoryKey(const QString& cacheKey, std::optional<int> decodeWidth);
    // Decodes at no more than `decodeWidth`, keeping the aspect ratio; never wider than the picture.
    static QImage decode(const QByteArray& bytes, std::optional<int> decodeWidth);

    // What the workers share with the cache; defined in the source.
    struct DiskState;
    // The generations one load runs under: the cache's and its key's.
    struct Stamp {
        quint64 generation = 0;
        quint64 keyGeneration = 0;
    };

signals:
    void evicted(const QString& cacheKey);
    // After a clear of either cache: every picture is fetched again.
    void cleared();

private:
    QCoro::Task<QImage> imageFor(NetworkImageRequest request, Stamp stamp);
    QCoro::Task<QByteArray> fetch(NetworkImageRequest request, Stamp stamp);
    QCoro::Task<QByteArray> download(NetworkImageRequest request);
    void startGeneration();
    // Called with the disk state's lock held.
    void retireDiskFolder();
    Stamp stampOf(const QString& cacheKey) const;
    // After each wait: the cache may be gone, or cleared or the key evicted since the work began.
    static void checkCurrent(const QPointer<NetworkImageCache>& self, Stamp stamp, const QString& cacheKey);

    QString diskFolder_;
    std::shared_ptr<DiskState> disk_;
    quint64 generation_ = 0;
    QNetworkAccessManager network_;
    QCache<QString, QPixmap> memory_;
    // Keyed by both generations and the key, so that a load after a clear or
    // an evict never joins older work.
    QHash<QString, Completer<QPixmap>> decoding_;
    QHash<QString, Completer<QByteArray>> fetching_;
    int downloads_ = 0;
    int decodes_ = 0;
};

}  // namespace quillo
