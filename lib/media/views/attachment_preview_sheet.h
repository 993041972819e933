#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QToolButton;

namespace quillo {

class AnimationController;
struct StagedAttachment;

// The card of the composer's staged file: a 44 x 44 picture or kind icon,
// the name (bold, two lines), the kind and size line or "File too large" in
// red, and the close button that removes the file. It fades in while moving
// up from 8 px below its place over 200 ms.
class AttachmentPreviewSheet : public QWidget {
    Q_OBJECT
public:
    AttachmentPreviewSheet(QString fileName, QString mimeType, qint64 size, std::function<void()> onRemove,
                           std::optional<QByteArray> imageBytes = std::nullopt, bool tooLarge = false,
                           QWidget* parent = nullptr);
    ~AttachmentPreviewSheet() override;
    // The composer's card of a staged file: its name or "File" / "文件", its
    // MIME type or "application/octet-stream", too large above 25 MiB.
    static AttachmentPreviewSheet* forStaged(const StagedAttachment& staged, std::function<void()> onRemove,
                                             QWidget* parent = nullptr);

    QString fileName() const { return fileName_; }
    QString mimeType() const { return mimeType_; }
    QString detailText() const;
    bool showsImage() const { return !thumbnail_.isNull(); }
    bool tooLarge() const { return tooLarge_; }
    double entryProgress() const;
    QSize sizeHint() const override { return {360, 72}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void retranslate();
    QString fileName_;
    QString mimeType_;
    qint64 size_;
    std::function<void()> onRemove_;
    bool tooLarge_;
    QPixmap thumbnail_;
    QToolButton* closeButton_;
    std::unique_ptr<AnimationController> entry_;
};

}  // namespace quillo
