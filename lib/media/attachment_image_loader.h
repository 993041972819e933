#pragma once

#include "lib/media/attachment_cache_records.h"
#include "lib/models/chat_message.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AttachmentCache;

// What an attachment's picture is read from.
struct AttachmentImageInputs {
    std::optional<QString> attachmentId;
    std::optional<ChatMessage> message;
    std::optional<AttachmentDownloadRequest> downloadRequest;
    std::optional<QString> url;
    AttachmentCachePriority priority = AttachmentCachePriority::prefetch;
    // Decoded this many pixels wide when set (width × device pixel ratio).
    std::optional<int> decodeWidth;
};

// The picture of an attachment, read through the attachment cache when it
// knows the id and a cache is there (the file downloaded first when needed,
// pinned while it is shown, evicted and downloaded once more when it does
// not decode), else straight from its URL. It follows the cache: a file the
// cache drops falls back to the URL, and comes back when the cache reports
// it ready. The views that show an attachment (a widget, a painted message
// list) draw what it says; it owns its pin and nothing else. Results of
// loads begun for older inputs are dropped (the token). Listeners hear
// `changed`. Log tag "[AttachmentImageLoader]".
class AttachmentImageLoader : public QObject {
    Q_OBJECT
public:
    // What to draw now.
    enum class Display {
        image,    // image(): the cached file
        loading,  // the placeholder or the loading box
        error,    // the error view or the error box
        url,      // an image of urlToShow() through the app's picture cache
        empty,    // the placeholder, else nothing
    };

    // The cache when null and lookUp is set: the registered one, if any.
    explicit AttachmentImageLoader(AttachmentImageInputs inputs, std::shared_ptr<AttachmentCache> cache = nullptr,
                                   bool lookUp = true, QObject* parent = nullptr);
    ~AttachmentImageLoader() override;

    // New inputs; nothing happens when the ids and the URL are unchanged.
    void setInputs(AttachmentImageInputs inputs);
    const AttachmentImageInputs& inputs() const { return inputs_; }

    Display display() const;
    const QImage& image() const { return image_; }
    // The URL image's address and its picture-cache key ("attachment:" + id),
    // and whether it may carry the API's request headers (only with an id).
    QString urlToShow() const;
    std::optional<QString> urlCacheKey() const;
    bool urlWithHeaders() const { return !id_.isEmpty(); }

    bool usesCache() const { return cache_ && !id_.isEmpty(); }
    const std::optional<QString>& localPath() const { return localPath_; }
    bool isLoading() const { return loading_; }
    const std::optional<QString>& error() const { return error_; }
    const std::optional<QString>& pinnedId() const { return pinnedId_; }
    const QString& token() const { return token_; }
    // The view tells that it went (the pin is released, results dropped).
    void detach();

signals:
    void changed();

private:
    void restart();
    void load();
    static QCoro::Task<void> fetchFile(QPointer<AttachmentImageLoader> self, QString token,
                                       AttachmentDownloadRequest request);
    static QCoro::Task<void> decodeFile(QPointer<AttachmentImageLoader> self, QString token, QString path);
    static QCoro::Task<void> evictAndReload(QPointer<AttachmentImageLoader> self, QString token);
    void setLocalPath(const std::optional<QString>& path);
    void releasePin();
    void onCacheChanged();
    void onDecodeFailed();
    AttachmentDownloadRequest downloadRequest() const;
    bool isCurrent(const QString& token) const { return !detached_ && token == token_; }

    AttachmentImageInputs inputs_;
    std::shared_ptr<AttachmentCache> cache_;
    QString id_;
    std::optional<QString> localPath_;
    std::optional<QString> urlOverride_;
    bool loading_ = false;
    std::optional<QString> error_;
    std::optional<QString> pinnedId_;
    bool evictScheduled_ = false;
    bool decodeFailed_ = false;
    QString token_;
    QImage image_;
    // The path image_ was decoded from.
    QString imagePath_;
    bool detached_ = false;
};

}  // namespace quillo
