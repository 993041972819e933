/*
 * Shows the picture of an upload job from the bytes the job still holds, with its progress, cancel
 * and retry controls on top. The constructor, the service's jobsChanged signal and a finished
 * decode all lead to readJob, which copies the job's state into the part; layout then sizes the
 * box and sets up the controls from that state, and paintPart draws them. Decoded pictures sit in
 * a cache shared by the overlays and keyed by upload key, while the decoding itself runs on a
 * worker. The result comes back through the set of live overlays, so a decode never holds on to a
 * part that may be gone.
 */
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

#include <QBuffer>
#include <QCache>
#include <QFuture>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <cmath>

namespace quillo {
namespace {

// The decoded picture of one upload job, kept while the job has bytes.
struct UploadPicture {
    // The job's bytes, shared with its request and held so that their buffer
    // cannot be reused by another job's.
    QByteArray bytes;
    QImage picture;
    // True until decodeForJob has stored its result. False with a null picture means that the
    // bytes could not be decoded.
    bool decoding = true;
    // Carried over when the job's bytes are replaced, so it counts decodes across buffers.
    int decodes = 0;
};

// By upload key; a few jobs at a time are shown, so a small bound suffices.
QCache<QString, UploadPicture>& uploadPictures()
{
    // Each entry costs 1, so at most 32 are kept. The cache owns its entries and deletes them on
    // eviction, replacement or removal, so a pointer from object() must not be used after an
    // insert.
    static QCache<QString, UploadPicture> pictures(32);
    return pictures;
}

// Plain pointers without ownership: an overlay adds itself on construction and takes itself out on
// destruction.
QSet<ImageUploadOverlay*>& liveOverlays()
{
    static QSet<ImageUploadOverlay*> overlays;
    return overlays;
}

// Compares address and size, not content, which costs the same for a large photo as for a small
// one. Equal bytes in another buffer count as different and are decoded again.
bool sameBuffer(const QByteArray& a, const QByteArray& b)
{
    return a.constData() == b.constData() && a.size() == b.size();
}

// Worker: at no more than the bubble's box, so that a photo of many
// megapixels is never held, or drawn, whole.
QImage decodeUploadPicture(QByteArray bytes, QSize bound)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    // The size comes from the image's header, before pixels are decoded. A 4000 × 3000 photo with
    // a 468 × 440 bound is read at 468 × 351; a 10000 × 5 strip would scale to a height of 0,
    // which expandedTo lifts to 1.
    if (full.isValid() && (full.width() > bound.width() || full.height() > bound.height()))
        reader.setScaledSize(full.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

// Key and bytes are taken by value because the coroutine outlives the call that starts it;
// references would dangle after the co_await.
QCoro::Task<void> decodeForJob(QString key, QByteArray bytes)
{
    QFuture<QImage> decoding = QtConcurrent::run(&decodeUploadPicture, bytes, ImageUploadOverlay::maxPictureSize());
    const QImage picture = co_await decoding;
    // Looked up only after the wait, since the entry may have been evicted or replaced meanwhile.
    UploadPicture* entry = uploadPictures().object(key);
    if (!entry || !sameBuffer(entry->bytes, bytes))
        co_return;  // the job ended or has other bytes now
    entry->picture = picture;
    entry->decoding = false;
    // Walks a copy, as a repaint may lead to overlays being built or destroyed; the contains check
    // then skips those that are gone.
    const QList<ImageUploadOverlay*> overlays = liveOverlays().values();
    for (ImageUploadOverlay* overlay : overlays) {
        if (liveOverlays().contains(overlay))
            overlay->pictureArrived();
    }
}

}  // namespace

// The part of the service's snapshot that layout and painting need. A null job_ means there is
// nothing to show.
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
        // The lambda holds a bare this and the connection's context is the service, not the part,
        // so the destructor has to disconnect it.
        connection_ = QObject::connect(uploads_.get(), &AttachmentUploadJobs::jobsChanged, uploads_.get(), [this] {
            readJob();
            invalidate();
        });
    }
    // Entered before readJob, which may start the decode whose result is delivered through this
    // set.
    liveOverlays().insert(this);
    readJob();
}

ImageUploadOverlay::~ImageUploadOverlay()
{
    liveOverlays().remove(this);
    QObject::disconnect(connection_);
}

// Called on live overlays whatever their job. One that still waits after reading its job again was
// not meant, and is not repainted.
void ImageUploadOverlay::pictureArrived()
{
    if (!decoding_)
        return;
    const bool before = decoding_;
    readJob();
    if (before != decoding_)
        invalidate();
}

QString ImageUploadOverlay::uploadKey() const
{
    return uploadKeyOf(message_);
}

// Brings the part in line with the service's state and starts a decode when the cache has none for
// these bytes. The job is cleared first, so that each early return leaves the part empty.
void ImageUploadOverlay::readJob()
{
    job_.reset();
    if (!uploads_)
        return;
    const QString key = uploadKey();
    const std::optional<AttachmentUploadSnapshot> snapshot = uploads_->uploadStateOf(key);
    if (!snapshot || snapshot->request.data.isEmpty()) {
        uploadPictures().remove(key);  // the job is over, or its bytes are gone
        picture_ = QImage();
        decoding_ = false;
        return;
    }
    const AttachmentSendRequest& request = snapshot->request;
    job_ = std::make_unique<Job>(Job{snapshot->state.status, snapshot->state.sentBytes, snapshot->state.totalBytes,
                                     uploadProgressFraction(snapshot->state)});
    ratio_ = uploadPictureRatio(message_, request);
    // The request's bytes are shared by every snapshot of the job: the same
    // buffer is decoded once, however often progress changes or the part is built.
    UploadPicture* entry = uploadPictures().object(key);
    if (!entry || !sameBuffer(entry->bytes, request.data)) {
        // The old count is read here, before the insert below deletes the old entry.
        auto* fresh = new UploadPicture{request.data, QImage(), true, entry ? entry->decodes + 1 : 1};
        uploadPictures().insert(key, fresh);
        // Fetched anew because the former pointer may be dangling. The entry must be in place
        // before the decode starts, as the result is dropped when no matching entry is found.
        entry = uploadPictures().object(key);
        startDetached(decodeForJob(key, request.data), QStringLiteral("ImageUploadOverlay"), QStringLiteral("decode"));
    }
    if (!entry)
        return;
    // QImage shares its pixels, so this copy is cheap and keeps the picture even if the cache
    // evicts the entry.
    picture_ = entry->picture;
    decoding_ = entry->decoding;
    decodes_ = entry->decodes;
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
    // A fraction of 0.504 gives "50%"; a missing one counts as 0.
    return QString::number(std::lround(job_->fraction.value_or(0.0) * 100)) + QLatin1Char('%');
}

QSize ImageUploadOverlay::layout(int width)
{
    if (!job_) {
        ring_.reset();
        retry_.reset();
        return QSize(0, 0);
    }
    // Limits the width so that the height stays within 220 too: in 300 px a ratio of 2 gives 234 ×
    // 117, and a ratio of 0.5 gives 110 × 220.
    const double w = std::min({static_cast<double>(width), 234.0, 220.0 * ratio_});
    box_ = QRect(0, 0, static_cast<int>(std::lround(w)), static_cast<int>(std::lround(w / ratio_)));
    const bool busy =
        job_->status == AttachmentUploadStatus::Uploading || job_->status == AttachmentUploadStatus::WaitingForNetwork;
    const bool waiting = job_->status == AttachmentUploadStatus::WaitingForNetwork;
    const QString key = uploadKey();
    // The buttons' callbacks hold the service weakly and the key by value: they neither prolong
    // the service's life nor reach back into this part.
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
            // An existing ring is kept and only told the new state, rather than being rebuilt on
            // each progress change.
            ring_->setState(job_->fraction, waiting);
        }
        const QSize ring = ring_->measure(UploadProgressRing::kSize);
        // The same centring as in paintPart; the two must agree or taps would miss the drawn
        // control.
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
        // While decoding the box stays plain grey; the broken symbol appears only once the decode
        // ended without a picture.
        if (!decoding_)
            drawBubbleSymbol(painter, icon, BubbleSymbol::BrokenImage, QColor(255, 255, 255, 180));
    }
    if (dimOpacity() > 0) {
        QColor layer(0, 0, 0);
        layer.setAlphaF(static_cast<float>(dimOpacity()));
        painter.fillRect(box_, layer);
    }
    // Ends the rounded clip here, so that it applies to the picture and its dark layer but not to
    // the controls.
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
        // Measured at the origin first, then moved by its lower left corner, because its height
        // depends on the font.
        QRectF pill = pillRect(percent, font, QPointF(), 7, 2);
        pill.moveBottomLeft(QPointF(box_.left() + 8, box_.bottom() - 8));
        drawPill(painter, pill, percent, font, 9, 0.5);
    }
}

}  // namespace quillo
