#include "lib/messages/views/image_upload_overlay.h"

#include "lib/app/widgets/components/authenticated_image.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/upload_progress.h"
#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/message_media_rules.h"
#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_painting.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillo {

struct ImageUploadOverlay::Job {
    AttachmentUploadStatus status;
    qint64 sent = 0;
    qint64 total = 0;
    std::optional<double> fraction;
};

ImageUploadOverlay::ImageUploadOverlay(PartContext context, ChatMessage message,
                                       std::shared_ptr<AttachmentUpload> uploads)
    : PaintedPart(std::move(context)), message_(std::move(message)), uploads_(std::move(uploads))
{
    if (!uploads_ && ServiceLocator::instance().isRegistered<AttachmentUpload>())
        uploads_ = ServiceLocator::instance().get<AttachmentUpload>();
    if (uploads_) {
        connection_ = QObject::connect(uploads_.get(), &AttachmentUploadJobs::jobsChanged, uploads_.get(), [this] {
            readJob();
            invalidate();
        });
    }
    readJob();
}

ImageUploadOverlay::~ImageUploadOverlay()
{
    QObject::disconnect(connection_);
}

QString ImageUploadOverlay::uploadKey() const
{
    return uploadKeyOf(message_);
}

void ImageUploadOverlay::readJob()
{
    job_.reset();
    if (!uploads_)
        return;
    const std::optional<AttachmentUploadSnapshot> snapshot = uploads_->uploadStateOf(uploadKey());
    if (!snapshot || snapshot->request.data.isEmpty())
        return;
    const AttachmentSendRequest& request = snapshot->request;
    job_ = std::make_unique<Job>(Job{snapshot->state.status, snapshot->state.sentBytes, snapshot->state.totalBytes,
                                     uploadProgressFraction(snapshot->state)});
    ratio_ = uploadPictureRatio(message_, request);
    // The request's bytes are shared by every snapshot of the job: the same
    // buffer is decoded once, however often progress changes.
    if (request.data.constData() != decodedBytes_.constData() || request.data.size() != decodedBytes_.size()) {
        decodedBytes_ = request.data;
        picture_ = QImage::fromData(request.data);
        ++decodes_;
    }
}

double ImageUploadOverlay::dimOpacity() const
{
    if (!job_)
        return 0;
    switch (job_->status) {
    case AttachmentUploadStatus::Uploading:
    case AttachmentUploadStatus::WaitingForNetwork: return 0.32;
    case AttachmentUploadStatus::Failed: return 0.45;
    case AttachmentUploadStatus::Sent: break;
    }
    return 0;
}

QString ImageUploadOverlay::percentText() const
{
    if (!job_ || job_->status != AttachmentUploadStatus::Uploading || job_->total <= 0)
        return QString();
    return QString::number(std::lround(job_->fraction.value_or(0.0) * 100)) + QLatin1Char('%');
}

QSize ImageUploadOverlay::layout(int width)
{
    if (!job_) {
        ring_.reset();
        retry_.reset();
        return QSize(0, 0);
    }
    const double w = std::min({static_cast<double>(width), 234.0, 220.0 * ratio_});
    box_ = QRect(0, 0, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(w / ratio_)));
    const bool busy =
        job_->status == AttachmentUploadStatus::Uploading || job_->status == AttachmentUploadStatus::WaitingForNetwork;
    const bool waiting = job_->status == AttachmentUploadStatus::WaitingForNetwork;
    const QString key = uploadKey();
    const std::weak_ptr<AttachmentUpload> service = uploads_;
    if (busy) {
        retry_.reset();
        if (!ring_) {
            ring_ = std::make_unique<UploadProgressRing>(
                context(), job_->fraction,
                [service, key] {
                    if (auto uploads = service.lock())
                        uploads->cancelIfStale(key);
                },
                context().pick("取消上传图片", "Cancel image upload"), waiting);
            adoptChild(*ring_);
        } else {
            ring_->setState(job_->fraction, waiting);
        }
        const QSize ring = ring_->measure(UploadProgressRing::kSize);
        addChildHitAreas(*ring_, box_.center() - QPoint(ring.width() / 2, ring.height() / 2));
    } else {
        ring_.reset();
    }
    if (job_->status == AttachmentUploadStatus::Failed) {
        if (!retry_) {
            retry_ = std::make_unique<RoundOverlayButton>(
                context(), BubbleSymbol::Refresh, context().pick("重试上传", "Retry upload"), true, [service, key] {
                    if (auto uploads = service.lock())
                        startDetached(uploads->retry(key), QStringLiteral("ImageUploadOverlay"),
                                      QStringLiteral("retry"));
                });
            adoptChild(*retry_);
        }
        const QSize button = retry_->measure(0);
        addChildHitAreas(*retry_, box_.center() - QPoint(button.width() / 2, button.height() / 2));
    }
    return QSize(box_.width(), box_.height() + 6);
}

void ImageUploadOverlay::paintPart(QPainter& painter)
{
    if (!job_)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box_), 10, 10);
    painter.setClipPath(clip);
    if (!picture_.isNull()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(fittedImageRect(QSizeF(picture_.size()), QRectF(box_), ImageFit::Contain), picture_);
    } else {
        painter.fillRect(box_, QColor(0, 0, 0, 31));
        const QRectF icon(box_.center().x() - 16, box_.center().y() - 16, 32, 32);
        drawBubbleSymbol(painter, icon, BubbleSymbol::BrokenImage, QColor(255, 255, 255, 180));
    }
    if (dimOpacity() > 0) {
        QColor layer(0, 0, 0);
        layer.setAlphaF(static_cast<float>(dimOpacity()));
        painter.fillRect(box_, layer);
    }
    painter.restore();
    if (ring_) {
        const QSize ring = ring_->size();
        ring_->paint(painter, box_.center() - QPoint(ring.width() / 2, ring.height() / 2), UploadProgressRing::kSize);
    }
    if (retry_) {
        const QSize button = retry_->size();
        retry_->paint(painter, box_.center() - QPoint(button.width() / 2, button.height() / 2), 0);
    }
    const QString percent = percentText();
    if (!percent.isEmpty()) {
        const QFont font = messageFont(11, QFont::Medium);
        QRectF pill = pillRect(percent, font, QPointF(), 7, 2);
        pill.moveBottomLeft(QPointF(box_.left() + 8, box_.bottom() - 8));
        drawPill(painter, pill, percent, font, 9, 0.5);
    }
}

}  // namespace quillo
