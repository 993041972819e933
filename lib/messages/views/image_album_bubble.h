#pragma once

#include "lib/messages/views/message_bubble.h"
#include "lib/messages/views/painted_part.h"

#include <QMetaObject>

#include <memory>
#include <optional>
#include <vector>

namespace quillo {

class AttachmentUpload;
class BubbleReactionChips;
class FailedSendActions;
class ImageMessageBubble;
class PaintedAvatar;

// The tiles of an album: one at the image's ratio; two squares in a row;
// three as a large square (three fifths) beside two stacked ones; four or
// more as images 1 and 2 over a row of the others.
class ImageAlbumGrid : public PaintedPart {
public:
    ImageAlbumGrid(PartContext context, QList<ChatMessage> album, std::shared_ptr<AttachmentUpload> uploads,
                   AlbumTileActions actions);
    ~ImageAlbumGrid() override;

    int tileCount() const { return static_cast<int>(tiles_.size()); }
    ImageMessageBubble* tile(int index) const { return tiles_.at(index).get(); }
    // Where each tile was laid, in the grid's coordinates.
    const std::vector<QRect>& tileRects() const { return rects_; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    std::vector<std::unique_ptr<ImageMessageBubble>> tiles_;
    std::vector<QRect> rects_;
};

// What an album bubble is given by the message bubble.
struct ImageAlbumInputs {
    QList<ChatMessage> album;
    std::shared_ptr<AttachmentUpload> uploads;  // none: the registered one, if any
    std::optional<QString> shownName;
    bool senderDeleted = false;
    bool showAvatar = false;
    bool showSenderName = false;
    AlbumTileActions actions;
    std::function<void()> onDeleteFailed;
};

// Images sent together: the grid in a box of at most 262 px (accent for own
// albums, else the surface), the sender's name above it, one caption, the
// time and one status icon for the whole album (a ring while uploading, a red
// mark when failed, else a check), the first image's reactions under it,
// the failed-send badge beside a failed own album and a 32 px initials
// avatar beside someone else's. A new upload failure shakes it for 320 ms
// (not under reduced motion).
class ImageAlbumBubble : public PaintedPart {
public:
    static constexpr int kMaxWidth = 262;
    static constexpr qint64 kShakeMs = 320;

    ImageAlbumBubble(PartContext context, ImageAlbumInputs inputs);
    ~ImageAlbumBubble() override;

    bool isOwn() const { return own_; }
    bool isFailed() const;
    bool isUploading() const;
    std::optional<QString> caption() const;
    const ImageAlbumGrid& grid() const { return *grid_; }
    const FailedSendActions* failedActions() const { return failedActions_.get(); }
    // The upload key FailedSendActions is given: the first failed item's.
    QString failedKey() const;
    bool isShaking() const { return shake_.isRunning(); }
    // How many times a new failure started the shake.
    int shakeStarts() const { return shakeStarts_; }
    // The sideways offset now: 5 × sin(2πt) while shaking, else 0.
    double shakeOffset() const;
    QRect boxRect() const { return box_; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void onUploadsChanged();
    bool recentlyFailed() const;
    std::optional<AttachmentUploadSnapshot> jobOf(const ChatMessage& item) const;

    ImageAlbumInputs inputs_;
    bool own_;
    QMetaObject::Connection connection_;
    bool wasRecentlyFailed_ = false;
    int shakeStarts_ = 0;
    PartAnimation shake_;
    PartAnimation spin_;
    std::unique_ptr<ImageAlbumGrid> grid_;
    std::unique_ptr<BubbleReactionChips> chips_;
    std::unique_ptr<FailedSendActions> failedActions_;
    std::unique_ptr<PaintedAvatar> avatar_;
    QRect box_;
    QRect nameRect_;
    QRect gridRect_;
    QRect captionRect_;
    QRect footerRect_;
    QRect chipsRect_;
    QRect failedRect_;
    QRect avatarRect_;
};

}  // namespace quillo
