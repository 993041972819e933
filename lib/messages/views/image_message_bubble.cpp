/*
 * Shows one image of an album together with the state of its upload. Each change in the upload
 * service runs readJob(), which derives the status and ring target and starts the animations
 * between old and new values; the layout that follows creates or drops the cancel and retry
 * buttons to match. Painting then stacks picture or placeholder, dimming, size label, ring and
 * offline strip inside a rounded clip, with the buttons on top. Values on display are computed
 * from a start, a target and an animation's progress, so the start must be captured before the
 * state changes.
 */
#include "lib/messages/views/image_message_bubble.h"

#include "lib/base/detached_task.h"
#include "lib/media/attachment_upload.h"
#include "lib/media/upload_progress.h"
#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_painting.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillo {

// Without a service the stand-by one is used, so the rest of the class can call uploads_ without a
// null check.
ImageMessageBubble::ImageMessageBubble(PartContext context, ChatMessage message,
                                       std::shared_ptr<AttachmentUpload> uploads, QList<ChatMessage> album, bool single,
                                       AlbumTileActions actions)
    : PaintedPart(std::move(context)), message_(std::move(message)),
      uploads_(uploads ? std::move(uploads) : AttachmentUpload::standBy()), album_(std::move(album)), single_(single),
      actions_(std::move(actions)), ringMove_(*this, kAnimationMs), labelFade_(*this, kAnimationMs), spin_(*this, 1000)
{
    // Without a URL no picture is created: the tile shows the placeholder and cannot be opened.
    url_ = imageTileUrl(message_);
    if (url_) {
        AttachmentImageInputs inputs;
        // An id that is empty or only spaces is left unset instead of being passed on as an
        // attachment id.
        const QString id = message_->attachmentId().value_or(QString()).trimmed();
        if (!id.isEmpty())
            inputs.attachmentId = message_->attachmentId();
        inputs.message = message_;
        inputs.url = url_;
        inputs.priority = AttachmentCachePriority::prefetch;
        // Twice the 262 px an album box can reach, so 524 px, which keeps the picture sharp at two
        // device pixels per logical one.
        inputs.decodeWidth = 2 * 262;
        picture_ = std::make_unique<PaintedPicture>(inputs, url_->startsWith(QLatin1String("http")),
                                                    [this] { requestRepaint(); });
    }
    connection_ = QObject::connect(uploads_.get(), &AttachmentUploadJobs::jobsChanged, uploads_.get(), [this] {
        readJob();
        invalidate();
    });
    readJob();
    // Must follow readJob(), which may have started an animation from the defaults. With start
    // equal to target, a tile created at 40 % shows 0.4 at once instead of sweeping up from 0.
    ringFrom_ = ringTarget_;
    labelFrom_ = status_ == ImageTileStatus::WaitingForNetwork ? 0.55 : 1.0;
}

ImageMessageBubble::~ImageMessageBubble()
{
    // The service is the connection's context object, so the lambda holding this tile has to be
    // disconnected by hand.
    QObject::disconnect(connection_);
}

void ImageMessageBubble::readJob()
{
    // Both shown values depend on status_ and the targets, so they are sampled before these are
    // overwritten.
    const double wasLabel = cornerLabelOpacity();
    const double wasRing = ringValue().value_or(0.0);
    const ImageTileStatus previous = status_;
    job_ = uploads_->uploadStateOf(uploadKeyOf(message_));
    status_ = imageTileStatusOf(message_, job_);
    const double fraction = job_ ? uploadProgressFraction(job_->state).value_or(0.0) : 0.0;
    // A new fraction continues from what is on screen. Halfway from 0.2 to 0.6 the ring shows 0.4;
    // if 0.8 arrives then, it moves on from 0.4 without a jump.
    if (fraction != ringTarget_) {
        ringFrom_ = wasRing;
        ringTarget_ = fraction;
        ringMove_.start();
    }
    const bool wasWaiting = previous == ImageTileStatus::WaitingForNetwork;
    // The label fades only on entering or leaving the waiting state; other status changes leave
    // its opacity alone.
    if (wasWaiting != (status_ == ImageTileStatus::WaitingForNetwork)) {
        labelFrom_ = wasLabel;
        labelFade_.start();
    }
    // The ring turns only while there is no progress to show. Once the fraction is above 0, the
    // growing arc takes over.
    const bool spinning =
        (status_ == ImageTileStatus::Uploading || status_ == ImageTileStatus::WaitingForNetwork) && ringTarget_ <= 0;
    if (spinning && !spin_.isRunning())
        spin_.start(PartAnimation::Mode::Repeat);
    else if (!spinning)
        spin_.reset();
}

bool ImageMessageBubble::isOpenable() const
{
    return status_ == ImageTileStatus::Sent && url_.has_value();
}

// The square of a larger album is what the grid's rows count on; only a lone image follows its own
// dimensions.
double ImageMessageBubble::ratio() const
{
    return single_ ? mediaAspectRatio(message_->width(), message_->height()) : 1.0;
}

std::optional<QString> ImageMessageBubble::cornerLabel() const
{
    if (status_ == ImageTileStatus::WaitingForNetwork)
        return context().pick("等待中…", "Waiting…");
    if (status_ == ImageTileStatus::Uploading)
        return imageTileSizeText(job_);
    return std::nullopt;
}

double ImageMessageBubble::cornerLabelOpacity() const
{
    const double target = status_ == ImageTileStatus::WaitingForNetwork ? 0.55 : 1.0;
    // Halfway through the fade from 1.0 to 0.55 this gives 0.775.
    return labelFrom_ + (target - labelFrom_) * labelFade_.value();
}

double ImageMessageBubble::dimOpacity() const
{
    switch (status_) {
    case ImageTileStatus::Uploading: return 0.28;
    case ImageTileStatus::WaitingForNetwork:
    case ImageTileStatus::Failed: return 0.45;
    case ImageTileStatus::Sent: break;
    }
    return 0;
}

std::optional<double> ImageMessageBubble::ringValue() const
{
    if (status_ != ImageTileStatus::Uploading && status_ != ImageTileStatus::WaitingForNetwork)
        return std::nullopt;
    return ringFrom_ + (ringTarget_ - ringFrom_) * ringMove_.value();
}

bool ImageMessageBubble::showsNoConnection() const
{
    return job_ && job_->state.offlineHint;
}

void ImageMessageBubble::open()
{
    // The position in the viewer is worked out at the moment of the tap; a target without URLs
    // opens nothing.
    const AlbumViewerTarget target = albumViewerTarget(album_, message_);
    if (!target.urls.isEmpty() && actions_.onOpen)
        actions_.onOpen(target.urls, target.index);
}

QSize ImageMessageBubble::layout(int width)
{
    // The minimum of 4 leaves a positive tile width after the 1.5 px margin on both sides. Those
    // margins make the 3 px gap between neighbouring tiles.
    const int w = std::max(4, width);
    const int h = static_cast<int>(std::lround(w / ratio()));
    tile_ = QRectF(1.5, 1.5, w - 3, h - 3);
    const bool busy = status_ == ImageTileStatus::Uploading || status_ == ImageTileStatus::WaitingForNetwork;
    const ChatMessage message = message_;
    if (busy) {
        // Every job change causes a new layout, so an existing button is kept; rebuilding it would
        // replace it repeatedly during an upload. Busy and failed exclude each other, so at most
        // one of the two buttons exists.
        if (!cancel_) {
            std::function<void()> action;
            if (actions_.onCancel) {
                const auto cancel = actions_.onCancel;
                action = [cancel, message] { cancel(message); };
            }
            cancel_ = std::make_unique<RoundOverlayButton>(
                context(), BubbleSymbol::Close, context().pick("取消上传图片", "Cancel image upload"), false, action);
            adoptChild(*cancel_);
        }
    } else {
        cancel_.reset();
    }
    if (status_ == ImageTileStatus::Failed) {
        if (!retry_) {
            std::function<void()> action;
            if (actions_.onRetry) {
                const auto retry = actions_.onRetry;
                action = [retry, message] { retry(message); };
            }
            retry_ = std::make_unique<RoundOverlayButton>(context(), BubbleSymbol::Refresh,
                                                          context().pick("重试上传", "Retry upload"), true, action);
            adoptChild(*retry_);
        }
    } else {
        retry_.reset();
    }
    HitArea tile;
    tile.rect = QRect(0, 0, w, h);
    tile.key = QStringLiteral("image-album-tile");
    tile.accessibleName = context().pick("图片", "Image");
    tile.role = QAccessible::Graphic;
    // A sent image opens and a failed one retries from anywhere on the tile. While uploading, the
    // tile has no tap of its own and only the cancel button reacts.
    if (isOpenable() && actions_.onOpen) {
        tile.onTap = [this](const TapContext&) { open(); };
        tile.cursor = Qt::PointingHandCursor;
        tile.role = QAccessible::Button;
    } else if (status_ == ImageTileStatus::Failed && actions_.onRetry) {
        const auto retry = actions_.onRetry;
        tile.onTap = [retry, message](const TapContext&) { retry(message); };
        tile.cursor = Qt::PointingHandCursor;
    }
    // Added before the button's areas, since later areas win where they overlap.
    addHitArea(tile);
    const QPointF centre = tile_.center();
    if (cancel_) {
        const QSize s = cancel_->measure(0);
        addChildHitAreas(*cancel_, (centre - QPointF(s.width() / 2.0, s.height() / 2.0)).toPoint());
    }
    if (retry_) {
        const QSize s = retry_->measure(0);
        addChildHitAreas(*retry_, (centre - QPointF(s.width() / 2.0, s.height() / 2.0)).toPoint());
    }
    return QSize(w, h);
}

void ImageMessageBubble::paintPart(QPainter& painter)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(tile_, 10, 10);
    painter.setClipPath(clip);
    const bool shown = picture_ && picture_->state() == PaintedPicture::State::Shown;
    if (shown) {
        picture_->paint(painter, tile_, ImageFit::Cover);
    } else {
        painter.fillRect(tile_, context().isDark() ? QColor(0x3A, 0x3F, 0x47) : QColor(0xEC, 0xEE, 0xF1));
        const QRectF icon(tile_.center() - QPointF(14, 14), QSizeF(28, 28));
        drawBubbleSymbol(painter, icon, BubbleSymbol::Image, QColor(0x9E, 0xA4, 0xAD));
    }
    // Painted before the label, ring and strip, so that these keep their full brightness over the
    // darkened picture.
    if (dimOpacity() > 0) {
        QColor layer(0, 0, 0);
        layer.setAlphaF(static_cast<float>(dimOpacity()));
        painter.fillRect(tile_, layer);
    }
    if (const std::optional<QString> label = cornerLabel()) {
        const QFont font = messageFont(10, QFont::DemiBold);
        const QRectF pill = pillRect(*label, font, tile_.topLeft() + QPointF(6, 6), 6, 2);
        painter.save();
        // Multiplied with the opacity already set on the painter, so the label also follows a fade
        // applied from outside.
        painter.setOpacity(painter.opacity() * cornerLabelOpacity());
        drawPill(painter, pill, *label, font, pill.height() / 2, 0.5);
        painter.restore();
    }
    if (const std::optional<double> value = ringValue()) {
        const QRectF ring(tile_.center() - QPointF(22, 22), QSizeF(44, 44));
        // A value of 0 is passed as no value, and the ring is then turned by spin_ instead of
        // showing an empty arc.
        std::optional<double> shownValue;
        if (*value > 0)
            shownValue = value;
        drawProgressRing(painter, ring, 3, shownValue, Qt::white, QColor(255, 255, 255, 61), spin_.value());
    }
    if (showsNoConnection()) {
        const QFont font = messageFont(11, QFont::DemiBold);
        // The strip is the text height plus 6 px, so 20 px for a 14 px line, and sits 6 px above
        // the tile's lower edge.
        const qreal h = QFontMetricsF(font).height() + 6;
        const QRectF strip(tile_.left() + 6, tile_.bottom() - 6 - h, tile_.width() - 12, h);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 230));
        painter.drawRoundedRect(strip, 6, 6);
        painter.setPen(Qt::white);
        painter.setFont(font);
        const QString text = QFontMetricsF(font).elidedText(context().pick("无网络连接", "No internet connection"),
                                                            Qt::ElideRight, strip.width() - 8);
        painter.drawText(strip, Qt::AlignCenter, text);
    }
    painter.restore();
    // The rounded clip has been lifted here. The buttons use the size measured in layout and the
    // same centring as their hit areas, so the two must be changed together.
    const QPointF centre = tile_.center();
    if (cancel_) {
        const QSize s = cancel_->size();
        cancel_->paint(painter, (centre - QPointF(s.width() / 2.0, s.height() / 2.0)).toPoint(), 0);
    }
    if (retry_) {
        const QSize s = retry_->size();
        retry_->paint(painter, (centre - QPointF(s.width() / 2.0, s.height() / 2.0)).toPoint(), 0);
    }
}

}  // namespace quillo
