/*
 * Lays out and paints images sent together as one bubble, with a grid of tiles inside a box and
 * name, caption, footer, reactions, avatar and failure badge around it. The constructor builds the
 * lasting children and subscribes to the upload service; a change there updates the shake and the
 * ring, then invalidates the layout. Layout measures the side element first, since it narrows the
 * box, then stacks the box's contents and stores the rectangles that painting reads back. Upload
 * state is not cached: each query walks the album and asks the service again.
 */
#include "lib/messages/views/image_album_bubble.h"

#include "lib/base/service_locator.h"
#include "lib/media/attachment_upload.h"
#include "lib/messages/bubble_footer_rules.h"
#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/message_media_rules.h"
#include "lib/messages/views/bubble_footer.h"
#include "lib/messages/views/failed_send_actions.h"
#include "lib/messages/views/image_message_bubble.h"
#include "lib/messages/views/media_painting.h"
#include "lib/messages/views/message_painting.h"
#include "lib/messages/views/painted_avatar.h"
#include "lib/messages/views/sender_name_color.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace quillo {

namespace {

QColor surfaceColor(const PartContext& context)
{
    return context.isDark() ? QColor(0x2A, 0x2F, 0x37) : QColor(Qt::white);
}

int textHeight(const QString& text, const QFont& font, int width)
{
    // The tall bounds let the text wrap without being cut off. The measured height is then
    // stretched by 1.3 / 1.2 and rounded up, so 40 px becomes 44.
    const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap, text);
    return static_cast<int>(std::ceil(bounds.height() * 1.3 / 1.2));
}

}  // namespace

ImageAlbumGrid::ImageAlbumGrid(PartContext context, QList<ChatMessage> album, std::shared_ptr<AttachmentUpload> uploads,
                               AlbumTileActions actions)
    : PaintedPart(std::move(context))
{
    // A lone image keeps its own ratio, while tiles of a larger album are square. Every tile also
    // receives the whole album, from which it works out what the viewer opens.
    const bool single = album.size() == 1;
    for (const ChatMessage& item : album) {
        tiles_.push_back(std::make_unique<ImageMessageBubble>(this->context(), item, uploads, album, single, actions));
        adoptChild(*tiles_.back());
    }
}

ImageAlbumGrid::~ImageAlbumGrid() = default;

QSize ImageAlbumGrid::layout(int width)
{
    // Rectangles are matched to tiles by index, so the list is emptied on each pass and place()
    // has to be called in tile order.
    rects_.clear();
    const int n = tileCount();
    if (n == 0)
        return QSize(width, 0);
    // The caller gives only position and width; the zero height is replaced by what the tile
    // measures for that width.
    const auto place = [&](int index, QRect rect) {
        const QSize size = tiles_[index]->measure(rect.width());
        rect.setSize(size);
        rects_.push_back(rect);
        addChildHitAreas(*tiles_[index], rect.topLeft());
    };
    int height = 0;
    if (n == 1) {
        place(0, QRect(0, 0, width, 0));
        height = rects_[0].height();
    } else if (n == 2) {
        // The second tile takes the odd pixel: a width of 261 splits into 130 and 131.
        const int half = width / 2;
        place(0, QRect(0, 0, half, 0));
        place(1, QRect(half, 0, width - half, 0));
        height = half;
    } else if (n == 3) {
        // The shorter column is centred against the taller one. At width 262 the large square is
        // 157 and the small ones 105, so top is (157 - 210) / 2 = -26: the large square starts at
        // y 26, the small ones at 0 and 105, and the height is 210.
        const int large = width * 3 / 5;
        const int small = width - large;
        const int top = (large - 2 * small) / 2;
        place(0, QRect(0, std::max(0, -top), large, 0));
        place(1, QRect(large, std::max(0, top), small, 0));
        place(2, QRect(large, std::max(0, top) + small, small, 0));
        height = std::max(large, 2 * small);
    } else {
        const int half = width / 2;
        place(0, QRect(0, 0, half, 0));
        place(1, QRect(half, 0, width - half, 0));
        const int others = n - 2;
        // The last cell takes what the division leaves over. Six images at width 262 put four
        // cells in the lower row, 65, 65, 65 and 67 px wide.
        const int cell = width / others;
        for (int i = 0; i < others; ++i) {
            const int w = i == others - 1 ? width - cell * i : cell;
            place(2 + i, QRect(cell * i, half, w, 0));
        }
        height = half + cell;
    }
    return QSize(width, height);
}

void ImageAlbumGrid::paintPart(QPainter& painter)
{
    // Bounded by both lists, because there are no rectangles until a layout has run.
    for (int i = 0; i < tileCount() && i < static_cast<int>(rects_.size()); ++i)
        tiles_[i]->paint(painter, rects_[i].topLeft(), rects_[i].width());
}

// own_ is read from inputs_ after the move, which relies on inputs_ being declared before it. An
// empty album counts as someone else's.
ImageAlbumBubble::ImageAlbumBubble(PartContext context, ImageAlbumInputs inputs)
    : PaintedPart(std::move(context)), inputs_(std::move(inputs)),
      own_(!inputs_.album.isEmpty() && inputs_.album.first()->isMine), shake_(*this, kShakeMs), spin_(*this, 1000)
{
    // With no service given or registered the bubble still works: jobOf() then finds no job, and a
    // failure shows only through the message's send state.
    if (!inputs_.uploads && ServiceLocator::instance().isRegistered<AttachmentUpload>())
        inputs_.uploads = ServiceLocator::instance().get<AttachmentUpload>();
    grid_ = std::make_unique<ImageAlbumGrid>(this->context(), inputs_.album, inputs_.uploads, inputs_.actions);
    adoptChild(*grid_);
    if (!inputs_.album.isEmpty()) {
        const QList<ReactionSummary> reactions = visibleReactions(inputs_.album.first());
        if (!reactions.isEmpty()) {
            chips_ = std::make_unique<BubbleReactionChips>(this->context(), reactions);
            adoptChild(*chips_);
        }
    }
    if (!own_ && inputs_.shownName)
        avatar_ = std::make_unique<PaintedAvatar>(*inputs_.shownName, std::nullopt, inputs_.senderDeleted,
                                                  [this] { requestRepaint(); });
    if (inputs_.uploads) {
        // The service is both sender and context object, so Qt does not end this connection when
        // the bubble goes; the destructor has to.
        connection_ = QObject::connect(inputs_.uploads.get(), &AttachmentUploadJobs::jobsChanged, inputs_.uploads.get(),
                                       [this] { onUploadsChanged(); });
        // Records a failure that is already showing, so that a bubble rebuilt within the hint's
        // window does not shake for it again.
        wasRecentlyFailed_ = recentlyFailed();
    }
    if (isUploading())
        spin_.start(PartAnimation::Mode::Repeat);
}

ImageAlbumBubble::~ImageAlbumBubble()
{
    // The connected lambda holds a plain pointer to this bubble and would be called on a destroyed
    // object if the connection stayed.
    QObject::disconnect(connection_);
}

std::optional<AttachmentUploadSnapshot> ImageAlbumBubble::jobOf(const ChatMessage& item) const
{
    if (!inputs_.uploads)
        return std::nullopt;
    return inputs_.uploads->uploadStateOf(uploadKeyOf(item));
}

// One failed image marks the whole album. Either source is enough: the upload job, or the send
// state of the message itself.
bool ImageAlbumBubble::isFailed() const
{
    for (const ChatMessage& item : inputs_.album) {
        const auto job = jobOf(item);
        if ((job && job->state.status == AttachmentUploadStatus::Failed) || item->sendState == MessageSendState::Failed)
            return true;
    }
    return false;
}

// Waiting for the network counts as uploading, so the footer's ring keeps turning while the device
// is offline.
bool ImageAlbumBubble::isUploading() const
{
    for (const ChatMessage& item : inputs_.album) {
        const auto job = jobOf(item);
        if (job && (job->state.status == AttachmentUploadStatus::Uploading ||
                    job->state.status == AttachmentUploadStatus::WaitingForNetwork))
            return true;
    }
    return false;
}

std::optional<QString> ImageAlbumBubble::caption() const
{
    return albumCaption(inputs_.album);
}

QString ImageAlbumBubble::failedKey() const
{
    for (const ChatMessage& item : inputs_.album) {
        const auto job = jobOf(item);
        if (job && job->state.status == AttachmentUploadStatus::Failed)
            return uploadKeyOf(item);
    }
    // Reached when no upload job failed, for example when only a message's send state did; the
    // first image then stands for the album.
    return inputs_.album.isEmpty() ? QString() : uploadKeyOf(inputs_.album.first());
}

bool ImageAlbumBubble::recentlyFailed() const
{
    // The upload service keeps a failed job's hint for 2.6 s after the
    // failure; that window is what "recently" means.
    for (const ChatMessage& item : inputs_.album) {
        const auto job = jobOf(item);
        if (job && job->state.offlineHint)
            return true;
    }
    return false;
}

void ImageAlbumBubble::onUploadsChanged()
{
    // Only the step from no recent failure to one starts the shake. Further changes inside the
    // same window, even a second image failing, do not restart it.
    if (!context().reducedMotion) {
        const bool now = recentlyFailed();
        if (now && !wasRecentlyFailed_) {
            ++shakeStarts_;
            shake_.start();
        }
        wasRecentlyFailed_ = now;
    }
    // A ring that already turns is left alone, as progress changes arrive repeatedly during an
    // upload.
    if (isUploading() && !spin_.isRunning())
        spin_.start(PartAnimation::Mode::Repeat);
    else if (!isUploading())
        spin_.reset();
    // A status change can add or remove the failure badge, which alters the box's width, so a
    // repaint alone would not do.
    invalidate();
}

double ImageAlbumBubble::shakeOffset() const
{
    if (!shake_.isRunning() || context().reducedMotion)
        return 0;
    // One full swing in pixels: a value of 0.25 gives 5 to the right, 0.5 gives 0 and 0.75 gives 5
    // to the left.
    return 5 * std::sin(2 * M_PI * shake_.value());
}

QSize ImageAlbumBubble::layout(int width)
{
    // The badge needs an own failed album, a service to resend through and a delete action; if one
    // of them is missing, the failure shows only in the footer icon.
    const bool failedRow = own_ && isFailed() && inputs_.uploads && inputs_.onDeleteFailed;
    if (failedRow && !failedActions_) {
        failedActions_ =
            std::make_unique<FailedSendActions>(context(), failedKey(), inputs_.uploads, inputs_.onDeleteFailed);
        adoptChild(*failedActions_);
    } else if (!failedRow) {
        failedActions_.reset();
    }
    int sideSpace = 0;
    QSize failedSize;
    if (failedActions_) {
        failedSize = failedActions_->measure(width);
        sideSpace = failedSize.width() + 8;
    } else if (avatar_) {
        // Reserved even when showAvatar is false, so boxes with and without a drawn avatar start
        // at the same x.
        sideSpace = 32 + 8;
    }
    // With an avatar, a width of 360 gives min(262, 320) = 262 and a width of 280 gives 240. The
    // floor of 60 keeps the inner widths, such as boxWidth - 24, positive.
    const int boxWidth = std::max(60, std::min(kMaxWidth, width - sideSpace));
    // From here y runs down inside the box: name, grid, caption and footer rectangles are relative
    // to its corner, while those of the chips, badge and avatar are relative to the bubble.
    int y = 0;
    const bool showName = inputs_.shownName && !own_ && inputs_.showSenderName;
    const QFont nameFont = messageFont(12.5, QFont::Bold);
    if (showName) {
        nameRect_ = QRect(8, 8, boxWidth - 16, QFontMetrics(nameFont).height());
        // QRect::bottom() is the last row inside the rectangle, hence the extra 1. A name 15 px
        // high starts at 8, ends at 22 and puts the grid at 31.
        y = nameRect_.bottom() + 1 + 8;
    } else {
        nameRect_ = QRect();
    }
    const QSize grid = grid_->measure(boxWidth);
    gridRect_ = QRect(QPoint(0, y), grid);
    y += grid.height();
    if (const std::optional<QString> text = caption()) {
        const int h = textHeight(*text, messageFont(15), boxWidth - 24);
        captionRect_ = QRect(12, y + 6, boxWidth - 24, h);
        y = captionRect_.bottom() + 1;
    } else {
        captionRect_ = QRect();
    }
    y += 6;
    footerRect_ = QRect(12, y, boxWidth - 24, QFontMetrics(messageFont(10.5)).height());
    y = footerRect_.bottom() + 1 + 8;
    const int boxHeight = y;
    // The row: badge or avatar on the side, the box on the own side.
    const int rowWidth = sideSpace + boxWidth;
    // Own rows are pushed to the right edge: at width 360, a badge of 20 px plus its gap of 8 and
    // a box of 262 give left 70 and a box starting at 98.
    const int left = own_ ? width - rowWidth : 0;
    int boxLeft = left;
    if (failedActions_) {
        boxLeft = left + sideSpace;
    } else if (avatar_) {
        boxLeft = left + sideSpace;
    }
    box_ = QRect(boxLeft, 4, boxWidth, boxHeight);
    int bottom = box_.bottom() + 1;
    if (chips_) {
        const QSize chips = chips_->measure(boxWidth);
        const int x = own_ ? box_.right() + 1 - 6 - chips.width() : box_.left() + 6;
        // The chips overlap the box's lower edge by 8 px, so the bubble grows by their height less
        // that overlap.
        chipsRect_ = QRect(QPoint(x, bottom - 8), chips);
        bottom = chipsRect_.bottom() + 1;
    }
    bottom += 4;
    if (failedActions_) {
        failedRect_ = QRect(QPoint(left, box_.center().y() - failedSize.height() / 2), failedSize);
        addChildHitAreas(*failedActions_, failedRect_.topLeft());
    }
    if (avatar_) {
        avatarRect_ = inputs_.showAvatar ? QRect(left, box_.bottom() + 1 - 32, 32, 32) : QRect();
    }
    HitArea box;
    box.rect = box_;
    box.key = QStringLiteral("image-album-message-bubble");
    box.role = QAccessible::Grouping;
    addHitArea(box);
    // The tiles lie over the box: their areas must come last to win.
    addChildHitAreas(*grid_, box_.topLeft() + gridRect_.topLeft());
    if (chips_)
        addChildHitAreas(*chips_, chipsRect_.topLeft());
    return QSize(width, bottom);
}

void ImageAlbumBubble::paintPart(QPainter& painter)
{
    painter.save();
    // Box and chips move with the shake. The badge and the avatar are painted after the matching
    // restore and stand still.
    painter.translate(shakeOffset(), 0);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = bubbleShape(QRectF(box_), 16, 6, own_, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(own_ ? kMessageAccent : surfaceColor(context()));
    painter.drawPath(shape);
    painter.save();
    painter.translate(box_.topLeft());
    if (!nameRect_.isNull()) {
        painter.setPen(senderNameColor(*inputs_.shownName, context().isDark()));
        painter.setFont(messageFont(12.5, QFont::Bold));
        painter.drawText(
            nameRect_, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(painter.font()).elidedText(*inputs_.shownName, Qt::ElideRight, nameRect_.width()));
    }
    painter.save();
    // The painter's origin is now the box's corner, so the shape is moved back to match. The clip
    // rounds the outer tiles and is lifted again before the caption.
    painter.setClipPath(shape.translated(-box_.topLeft()));
    grid_->paint(painter, gridRect_.topLeft(), gridRect_.width());
    painter.restore();
    if (!captionRect_.isNull()) {
        painter.setPen(own_ ? QColor(Qt::white)
                            : (context().isDark() ? QColor(0xF1, 0xF5, 0xF9) : QColor(0x11, 0x18, 0x27)));
        painter.setFont(messageFont(15));
        painter.drawText(captionRect_, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, *caption());
    }
    const QFont timeFont = messageFont(10.5);
    const QString time =
        inputs_.album.isEmpty() ? QString() : footerTimeText(inputs_.album.first()->createdAt, context().texts);
    const qreal timeWidth = QFontMetricsF(timeFont).horizontalAdvance(time);
    const qreal iconWidth = own_ ? 4 + 13 : 0;
    // Own footers are right-aligned with 17 px kept for the icon. If the footer ends at 250 and
    // the time is 30 wide, the text starts at 203 and the icon fills 237 to 250.
    qreal x = own_ ? footerRect_.right() + 1 - timeWidth - iconWidth : footerRect_.left();
    painter.setFont(timeFont);
    painter.setPen(own_ ? QColor(255, 255, 255, 179) : footerColor(context()));
    painter.drawText(QRectF(x, footerRect_.top(), timeWidth + 1, footerRect_.height()), Qt::AlignVCenter, time);
    if (own_) {
        const QRectF icon(x + timeWidth + 4, footerRect_.center().y() - 6.5, 13, 13);
        // Uploading outranks failure: while one image is still on its way the ring shows, even if
        // another has failed. The ring is given no fraction, as it stands for several jobs at
        // once.
        if (isUploading())
            drawProgressRing(painter, icon.adjusted(1, 1, -1, -1), 1.6, std::nullopt, Qt::white, Qt::transparent,
                             spin_.value());
        else if (isFailed())
            drawMessageSymbol(painter, icon, MessageSymbol::ErrorOutline, kMessageErrorRed);
        else
            drawMessageSymbol(painter, icon, MessageSymbol::Check, Qt::white);
    }
    painter.restore();
    if (chips_)
        chips_->paint(painter, chipsRect_.topLeft(), chipsRect_.width());
    painter.restore();
    if (failedActions_)
        failedActions_->paint(painter, failedRect_.topLeft(), failedRect_.width());
    if (avatar_ && !avatarRect_.isNull())
        avatar_->paint(painter, QRectF(avatarRect_));
}

}  // namespace quillo
