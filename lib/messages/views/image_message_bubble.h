#pragma once

#include "lib/messages/message_media_rules.h"
#include "lib/messages/views/message_bubble.h"
#include "lib/messages/views/painted_part.h"
#include "lib/messages/views/painted_picture.h"
#include "lib/messages/views/round_overlay_button.h"

#include <QMetaObject>

#include <memory>
#include <optional>

namespace quillo {

class AttachmentUpload;

// One tile of an image album with its image's upload state over it: the
// picture (imageTileUrl: through the attachment when it has an id, else the
// URL, with request headers only for an http address), dimmed while it
// uploads (28 %), waits (45 %) or failed (45 %); the size or "Waiting…"
// label in the upper left; the ring with a small cancel button; the retry
// button after a failure; the "No internet connection" strip while the job
// reports its offline hint. A tap opens the album viewer when the image is
// sent and has an address, else retries a failed one. Square, or at the
// image's ratio when it is the album's only image; 1.5 px around it. It
// follows the upload service (a stand-by one when none is given).
class ImageMessageBubble : public PaintedPart {
public:
    static constexpr qint64 kAnimationMs = 200;

    ImageMessageBubble(PartContext context, ChatMessage message, std::shared_ptr<AttachmentUpload> uploads,
                       QList<ChatMessage> album, bool single, AlbumTileActions actions);
    ~ImageMessageBubble() override;

    const ChatMessage& message() const { return message_; }
    ImageTileStatus status() const { return status_; }
    bool isOpenable() const;
    double ratio() const;
    // The upper-left label, none when it is not shown (an empty text is a
    // shown, empty pill).
    std::optional<QString> cornerLabel() const;
    double cornerLabelOpacity() const;
    double dimOpacity() const;
    // The ring's value now (animated towards the job's fraction); none when
    // there is no ring, 0 while it spins.
    std::optional<double> ringValue() const;
    const RoundOverlayButton* cancelButton() const { return cancel_.get(); }
    const RoundOverlayButton* retryButton() const { return retry_.get(); }
    bool showsNoConnection() const;
    const PaintedPicture* picture() const { return picture_.get(); }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void readJob();
    void open();

    ChatMessage message_;
    std::shared_ptr<AttachmentUpload> uploads_;
    QList<ChatMessage> album_;
    bool single_;
    AlbumTileActions actions_;
    QMetaObject::Connection connection_;
    std::optional<AttachmentUploadSnapshot> job_;
    ImageTileStatus status_ = ImageTileStatus::Sent;
    std::optional<QString> url_;
    std::unique_ptr<PaintedPicture> picture_;
    std::unique_ptr<RoundOverlayButton> cancel_;
    std::unique_ptr<RoundOverlayButton> retry_;
    // The ring's value moves from ringFrom_ to ringTarget_ over 200 ms.
    double ringFrom_ = 0;
    double ringTarget_ = 0;
    PartAnimation ringMove_;
    double labelFrom_ = 1;
    PartAnimation labelFade_;
    PartAnimation spin_;
    QRectF tile_;
};

}  // namespace quillo
