#pragma once

#include "lib/models/chat_message.h"

#include <QStringList>
#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace quillo {

class ZoomableView;

// The black full-screen viewer of one picture: the attachment's file through
// AttachmentThumbnailImage when a file id is known (the given id, the
// message's, or the one in the URL's "/api/files/<id>"), else the URL
// through AuthenticatedImage; a double tap zooms to 2.5× around the tapped
// point and back, a single tap or the close button closes it.
class ImageViewerPage : public QWidget {
    Q_OBJECT
public:
    ImageViewerPage(QString imageUrl, std::optional<QString> heroTag = std::nullopt,
                    std::optional<QString> attachmentId = std::nullopt,
                    std::optional<ChatMessage> message = std::nullopt, QWidget* parent = nullptr);

    ZoomableView* zoomView() const { return zoom_; }
    const std::optional<QString>& fileId() const { return fileId_; }
    const std::optional<QString>& heroTag() const { return heroTag_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void closePage();

    std::optional<QString> fileId_;
    std::optional<QString> heroTag_;
    ZoomableView* zoom_;
    QToolButton* close_;
};

// The album viewer: the pictures swiped horizontally, "2 of 5" when there is
// more than one, a drag up or down closes it.
class AlbumViewerPage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDismissDistance = 120;

    AlbumViewerPage(QStringList urls, int initialIndex, QWidget* parent = nullptr);

    int index() const { return index_; }
    void setIndex(int index);
    const QStringList& urls() const { return urls_; }
    QWidget* pageAt(int index) const { return pages_.value(index); }
    // The counter's text, empty for one picture.
    QString counterText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void layOut();
    void closePage();

    QStringList urls_;
    int index_ = 0;
    QList<QWidget*> pages_;
    QWidget* strip_;
    QLabel* counter_;
    QToolButton* close_;
    std::optional<QPointF> dragFrom_;
    QPointF drag_;
};

// The bubbles open the viewers and the video player through these.
void openImageViewer(QWidget* context, const QString& imageUrl, std::optional<QString> heroTag = std::nullopt,
                     std::optional<QString> attachmentId = std::nullopt,
                     std::optional<ChatMessage> message = std::nullopt);
void openAlbumViewer(QWidget* context, const QStringList& urls, int initialIndex);
void openChatVideoPlayer(QWidget* context, const ChatMessage& message);

}  // namespace quillo
