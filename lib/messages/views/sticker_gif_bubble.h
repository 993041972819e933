#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/messages/views/painted_picture.h"
#include "lib/models/chat_message.h"

#include <memory>
#include <optional>

namespace quillo {

// The picture of an image, sticker or GIF message that has an address, at its
// own ratio (mediaAspectRatio of the given size) in the width it is given:
// a grey box with a ring while it loads, a grey box with a broken picture and
// "Image" when it fails. While sending it is drawn at 55 % under a
// "Sending…" pill; after a failed send a round black badge with a white
// error mark sits on it at full opacity. Stickers and GIFs load from their
// address only, other messages through their attachment.
class StickerGifBubble : public PaintedPart {
public:
    StickerGifBubble(PartContext context, ChatMessage message, QString url, std::optional<qint64> width,
                     std::optional<qint64> height, bool sending, bool failed);
    ~StickerGifBubble() override;

    double ratio() const { return ratio_; }
    bool isSending() const { return sending_; }
    bool isFailed() const { return failed_; }
    const PaintedPicture& picture() const { return *picture_; }
    // The attachment the picture is read through; none for stickers and GIFs.
    const std::optional<QString>& attachmentId() const { return attachmentId_; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    ChatMessage message_;
    double ratio_;
    bool sending_;
    bool failed_;
    std::optional<QString> attachmentId_;
    std::unique_ptr<PaintedPicture> picture_;
    PartAnimation spin_;
};

}  // namespace quillo
