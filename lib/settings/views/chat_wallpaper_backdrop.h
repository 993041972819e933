#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillo {

class ChatWallpaperCache;

// The chat's background: the base colour over the whole area, the wallpaper
// image over it (scaled to cover the area, centred) when the trimmed source
// is not empty and the cache holds its file, and the content on top, filling
// the area. A source not cached yet is fetched and painted once it arrives.
class ChatWallpaperBackdrop : public QWidget {
    Q_OBJECT
public:
    ChatWallpaperBackdrop(std::optional<QString> imageSource, std::shared_ptr<ChatWallpaperCache> cache,
                          QColor baseColor, QWidget* content, QWidget* parent = nullptr);
    ~ChatWallpaperBackdrop() override;

    void setImageSource(std::optional<QString> imageSource);
    void setBaseColor(QColor color);
    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);

    const std::optional<QString>& imageSource() const { return source_; }
    QColor baseColor() const { return base_; }
    QWidget* content() const { return content_; }
    // Whether an image is painted now.
    bool hasImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshImage();

    std::optional<QString> source_;
    std::shared_ptr<ChatWallpaperCache> cache_;
    QColor base_;
    QPointer<QWidget> content_;
    QImage image_;
    QString imagePath_;
};

}  // namespace quillo
