#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

namespace quillo {

class ChatWallpaperCache;
class ChatWallpaperImage;

// What the chats and the preview put behind their content: the colour over
// the whole area, the wallpaper (cover) over it when the trimmed URL is not
// empty, with nothing drawn while the file is missing or unreadable so the
// colour shows, and the content on top, filling the area.
class ChatWallpaperLayer : public QWidget {
    Q_OBJECT
public:
    ChatWallpaperLayer(std::optional<QString> imageSource, std::shared_ptr<ChatWallpaperCache> cache, QColor baseColor,
                       QWidget* content, QWidget* parent = nullptr);
    ~ChatWallpaperLayer() override;

    // The chat screens call these on every notification of their controller.
    void setImageSource(std::optional<QString> imageSource);
    void setCache(std::shared_ptr<ChatWallpaperCache> cache);
    void setBaseColor(QColor color);
    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);

    const std::optional<QString>& imageSource() const { return source_; }
    QColor baseColor() const { return base_; }
    QWidget* content() const { return content_; }
    // The image view; none while the URL is empty.
    ChatWallpaperImage* image() const { return image_; }
    // Whether a decoded picture is drawn now.
    bool hasImage() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void syncImage();

    std::optional<QString> source_;
    std::shared_ptr<ChatWallpaperCache> cache_;
    QColor base_;
    QPointer<QWidget> content_;
    ChatWallpaperImage* image_ = nullptr;
};

}  // namespace quillo
