#pragma once

#include "lib/messages/message_media_rules.h"
#include "lib/messages/views/painted_part.h"
#include "lib/models/chat_message.h"

#include <memory>
#include <optional>

namespace quillo {

class AttachmentUpload;

// The attachment part of a standard bubble (attachmentViewKindOf): an own
// image's upload overlay, the picture of an image, sticker or GIF (clipped
// by 10 px corners, at most 234 × 220, 6 px below; a tap when not sending
// opens the image viewer with the hero tag "msg-image-" and the id), a file
// card, or nothing at all.
class MessageAttachmentView : public PaintedPart {
public:
    static constexpr int kMaxWidth = 234;
    static constexpr int kMaxHeight = 220;

    MessageAttachmentView(PartContext context, ChatMessage message, bool own,
                          std::shared_ptr<AttachmentUpload> uploads);
    ~MessageAttachmentView() override;

    AttachmentViewKind kind() const { return kind_; }
    // The shown part, null for nothing.
    PaintedPart* child() const { return child_.get(); }
    const std::optional<QString>& url() const { return url_; }
    // The hero tag the viewer gets; none while sending or without an id.
    std::optional<QString> heroTag() const;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void openViewer(const TapContext& tap) const;

    ChatMessage message_;
    AttachmentViewKind kind_;
    std::optional<QString> url_;
    std::unique_ptr<PaintedPart> child_;
    QRect pictureRect_;
};

}  // namespace quillo
