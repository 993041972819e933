#pragma once

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/media/attachment_image_loader.h"

#include <QPointer>
#include <QWidget>

namespace quillo {

class ActivitySpinner;

// How the attachment view looks around its picture.
struct AttachmentThumbnailOptions {
    ImageFit fit = ImageFit::Cover;
    // Box size in logical pixels; none sizes by the parent's layout.
    std::optional<qreal> width;
    std::optional<qreal> height;
    // The viewers' look: a white ring while loading and a white broken
    // picture of 48 px at this opacity on failure (instead of grey boxes).
    std::optional<qreal> viewerErrorOpacity;
};

// Any attachment's picture through its AttachmentImageLoader: the cached
// file (pinned while shown), the loading or error box, or the URL through
// AuthenticatedImage.
class AttachmentThumbnailImage : public QWidget {
    Q_OBJECT
public:
    AttachmentThumbnailImage(AttachmentImageInputs inputs, AttachmentThumbnailOptions options = {},
                             QWidget* parent = nullptr, std::shared_ptr<AttachmentCache> cache = nullptr);
    ~AttachmentThumbnailImage() override;

    AttachmentImageLoader& loader() const { return *loader_; }
    // The URL picture while one is shown, else null.
    AuthenticatedImage* urlImage() const { return urlImage_; }
    void setInputs(AttachmentImageInputs inputs);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();

    AttachmentThumbnailOptions options_;
    AttachmentImageLoader* loader_;
    AuthenticatedImage* urlImage_ = nullptr;
    ActivitySpinner* spinner_;
};

}  // namespace quillo
