#pragma once

#include "lib/app/chat_media_hooks.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/models/video_metadata.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AttachmentCache;

// Reads a video's size, length and first frame. `onEarly` hears the size and
// length as soon as they are known, before the frame is taken.
class VideoFrameExtractor {
public:
    virtual ~VideoFrameExtractor();
    virtual QCoro::Task<VideoMetadata> extract(QString source, std::function<void(VideoMetadata)> onEarly) = 0;
};

// One hidden, silent libmpv player per run, every wait with its own
// time-out; a failure is logged and gives the empty record.
class MpvFrameExtractor : public VideoFrameExtractor {
public:
    explicit MpvFrameExtractor(Clock* clock = nullptr);
    QCoro::Task<VideoMetadata> extract(QString source, std::function<void(VideoMetadata)> onEarly) override;

private:
    Clock* clock_;
};

// The chats' video metadata and first-frame thumbnails, by a key of the
// caller's: from memory (at most 100 thumbnails), from the attachment
// cache's thumbnails on disk, else from the extractor, once per key and
// source while that yields a thumbnail. Concurrent callers of one key share
// one lookup. A reset (sign-out) starts a new generation: work begun before
// it stores nothing. Listeners hear of every thumbnail that enters memory
// and of the reset (changed). Log tag "[VideoThumbnailCache]".
class VideoThumbnailCache : public QObject, public VideoThumbnailSource {
    Q_OBJECT
public:
    static constexpr int kMemoryLimit = 100;

    // The extractor is the libmpv one when none is given.
    explicit VideoThumbnailCache(std::shared_ptr<AttachmentCache> cache,
                                 std::shared_ptr<VideoFrameExtractor> extractor = nullptr);
    ~VideoThumbnailCache() override;

    std::optional<QByteArray> cachedThumbnail(const QString& key) const;
    // Memory, else disk; never extracts.
    QCoro::Task<std::optional<QByteArray>> thumbnailBytes(QString key);
    QCoro::Task<std::optional<QByteArray>> thumbnailFor(QString key, QString source);
    // Joins or starts the lookup; answers as soon as width, height and
    // duration are known.
    QCoro::Task<VideoMetadata> metadata(QString key, QString source) override;
    // A frame the video player captured.
    QCoro::Task<void> storeCaptured(QString key, QByteArray bytes, std::optional<qint64> durationMs,
                                    std::optional<qint64> height, std::optional<qint64> width);
    QCoro::Task<void> alias(QString fromKey, QString toKey) override;
    void reset();

    quint64 generation() const { return generation_; }
    // The keys in memory, oldest first.
    const QStringList& memoryKeys() const { return memoryOrder_; }

signals:
    void changed();

private:
    struct InFlight {
        Completer<VideoMetadata> early;
        Completer<VideoMetadata> full;
    };

    Completer<VideoMetadata> lookUp(const QString& key, const QString& source);
    QCoro::Task<void> runLookup(QString key, QString source, quint64 generation, std::shared_ptr<InFlight> pair);
    QCoro::Task<VideoMetadata> runExtractor(QString key, QString source, quint64 generation,
                                            std::shared_ptr<InFlight> pair);
    void storeInMemory(const QString& key, const QByteArray& bytes);
    void forgetAttempt(const QString& key, const QString& source);

    std::shared_ptr<AttachmentCache> cache_;
    std::shared_ptr<VideoFrameExtractor> extractor_;
    QHash<QString, QByteArray> memory_;
    QStringList memoryOrder_;
    QHash<QString, VideoMetadata> metadata_;
    QHash<QString, std::shared_ptr<InFlight>> inFlight_;
    QHash<QString, QString> attemptedSource_;
    quint64 generation_ = 0;
};

}  // namespace quillo
