#pragma once

#include "lib/app/image_cache/media_image_auth.h"
#include "lib/base/completer.h"

#include <QCache>
#include <QHash>
#include <QNetworkAccessManager>
#include <QObject>
#include <QPixmap>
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
// download and one decode. UI thread only.
class NetworkImageCache : public QObject {
    Q_OBJECT

public:
    // `diskFolder` empty keeps everything in memory.
    explicit NetworkImageCache(QString diskFolder, qint64 memoryBytes = 64ll * 1024 * 1024, QObject* parent = nullptr);
    ~NetworkImageCache() override;

    // The app's cache, in the cache folder of the app unless replaced.
    static NetworkImageCache& instance();
    static void setInstance(std::shared_ptr<NetworkImageCache> cache);

    // Throws ImageLoadError when the picture cannot be fetched or decoded.
    QCoro::Task<QPixmap> load(NetworkImageRequest request);
    std::optional<QPixmap> cachedPixmap(const QString& cacheKey, std::optional<int> decodeWidth) const;

    void clearMemory();
    void clearDisk();
    QString diskFolder() const { return diskFolder_; }

    // Counters for the shell's diagnostics and tests.
    int downloadCount() const { return downloads_; }
    int decodeCount() const { return decodes_; }

    static QString memoryKey(const QString& cacheKey, std::optional<int> decodeWidth);
    // Decodes at no more than `decodeWidth`, keeping the aspect ratio; never wider than the picture.
    static QImage decode(const QByteArray& bytes, std::optional<int> decodeWidth);

private:
    QCoro::Task<QByteArray> bytesFor(NetworkImageRequest request);
    QCoro::Task<QByteArray> download(NetworkImageRequest request);
    QString diskPath(const QString& cacheKey) const;
    std::optional<QByteArray> readDisk(const QString& cacheKey) const;
    void writeDisk(const QString& cacheKey, const QByteArray& bytes) const;

    QString diskFolder_;
    QNetworkAccessManager network_;
    QCache<QString, QPixmap> memory_;
    QHash<QString, Completer<QPixmap>> decoding_;
    QHash<QString, Completer<QByteArray>> fetching_;
    int downloads_ = 0;
    int decodes_ = 0;
};

}  // namespace quillo
