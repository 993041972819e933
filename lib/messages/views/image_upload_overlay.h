#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/messages/views/round_overlay_button.h"
#include "lib/messages/views/upload_progress_ring.h"
#include "lib/models/chat_message.h"

#include <QByteArray>
#include <QImage>
#include <QMetaObject>

#include <memory>
#include <optional>

namespace quillo {

class AttachmentUpload;

// An own image on its way: the picked bytes of its upload job, decoded once
// per job on a worker at no more than the bubble's size and kept for the job,
// so that neither progress nor a part built again decodes it anew (an empty
// box until the picture arrives), shown whole at the
// picture's ratio (at most 234 × 220, 6 px below), dimmed while busy (32 %)
// or failed (45 %); while busy the UploadProgressRing (dimmed while waiting
// for the network) whose cancel calls cancelIfStale, and while uploading with
// a known total a percent pill; after a failure only the retry button. It
// follows the upload service (the given one, else the registered one) and
// takes no space without a job, a state or bytes.
class ImageUploadOverlay : public PaintedPart {
public:
    ImageUploadOverlay(PartContext context, ChatMessage message, std::shared_ptr<AttachmentUpload> uploads = nullptr);
    ~ImageUploadOverlay() override;

    bool isEmpty() const { return !job_; }
    double ratio() const { return ratio_; }
    // The dark layer's opacity: 0, 0.32 or 0.45.
    double dimOpacity() const;
    const UploadProgressRing* ring() const { return ring_.get(); }
    const RoundOverlayButton* retryButton() const { return retry_.get(); }
    // "50%", empty when the pill is not shown.
    QString percentText() const;
    bool decodedPicture() const { return !picture_.isNull(); }
    QSize pictureSize() const { return picture_.size(); }
    // Whether the job's picture is still being decoded.
    bool decoding() const { return decoding_; }
    // How many times the picked bytes of the job were decoded.
    int decodeCount() const { return decodes_; }
    // The largest picture kept for a job: the bubble's box at pixel ratio 2.
    static QSize maxPictureSize() { return QSize(468, 440); }
    // A decode that finished: the parts of its job take the picture.
    void pictureArrived();

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    struct Job;
    void readJob();
    QString uploadKey() const;

    ChatMessage message_;
    std::shared_ptr<AttachmentUpload> uploads_;
    QMetaObject::Connection connection_;
    std::unique_ptr<Job> job_;
    double ratio_ = 4.0 / 3.0;
    QImage picture_;
    bool decoding_ = false;
    int decodes_ = 0;
    std::unique_ptr<UploadProgressRing> ring_;
    std::unique_ptr<RoundOverlayButton> retry_;
    QRect box_;
};

}  // namespace quillo
