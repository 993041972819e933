#pragma once

#include <QColor>
#include <QFutureWatcher>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillo {

class ChatWallpaperCache;

// What a decode on the worker gives back.
struct ChatWallpaperDecode {
    QImage image;
    // The key and generation the decode was asked for; an older one is dropped.
    QString key;
    QSize target;
    bool offUiThread = false;
};

// One cached wallpaper file, drawn to cover the view. It follows the cache
// (a download or a discard rebuilds it) and keys the picture by
// "{url}|{modified micros}|{generation}", so a replaced file or a retry
// decodes afresh. The file is decoded on a worker at the shown size times the
// device pixel ratio (a wallpaper may be 10 MiB, a tile is small); the UI
// thread only makes the pixmap, and the previous picture stays while a new
// one decodes. A file that cannot be decoded shows the fallback and is
// repaired once per URL after the frame: discarded from the cache, its
// picture dropped, the generation raised and the file asked for again.
// Without a file the placeholder shows. An invalid colour draws nothing.
// Log tag "[ChatWallpaperImage]".
class ChatWallpaperImage : public QWidget {
    Q_OBJECT
public:
    ChatWallpaperImage(std::shared_ptr<ChatWallpaperCache> cache, QString url, QColor placeholder, QColor fallback,
                       QWidget* parent = nullptr);
    ~ChatWallpaperImage() override;

    // Another cache or URL clears the recovering mark and the retry count and
    // asks for the file.
    void setSource(std::shared_ptr<ChatWallpaperCache> cache, QString url);
    void setPlaceholder(QColor placeholder, QColor fallback);

    const QString& url() const { return url_; }
    const std::shared_ptr<ChatWallpaperCache>& cache() const { return cache_; }
    // The key of the file shown or being decoded; empty without a file.
    const QString& imageKey() const { return key_; }
    bool hasPicture() const { return !pixmap_.isNull(); }
    bool showsFallback() const { return failed_; }
    QSize decodedSize() const { return pixmap_.size(); }
    bool decodedOffUiThread() const { return offUiThread_; }
    int generation() const { return generation_; }
    int retryCount() const { return retries_; }
    bool isRecovering() const { return recovering_; }
    bool isDecoding() const { return decoding_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void requestFile();
    void startDecode();
    void onDecoded();
    void onDecodeFailed();
    void recover(std::shared_ptr<ChatWallpaperCache> cache, QString url);
    void afterDiscard(const std::shared_ptr<ChatWallpaperCache>& cache, const QString& url, bool ok);
    QSize targetSize() const;

    friend struct ChatWallpaperImageRecovery;

    std::shared_ptr<ChatWallpaperCache> cache_;
    QString url_;
    QColor placeholder_;
    QColor fallback_;
    QMetaObject::Connection cacheConnection_;
    QString key_;
    QString path_;
    QString decodedKey_;
    QSize decodedTarget_;
    QPixmap pixmap_;
    bool failed_ = false;
    bool offUiThread_ = false;
    bool decoding_ = false;
    QString decodingKey_;
    QSize decodingTarget_;
    QFutureWatcher<ChatWallpaperDecode> watcher_;
    bool recovering_ = false;
    int generation_ = 0;
    int retries_ = 0;
};

}  // namespace quillo
