#pragma once

#include "lib/messages/message_bubble_rules.h"
#include "lib/messages/views/painted_part.h"

#include <QByteArray>
#include <QImage>

#include <functional>
#include <optional>

namespace quillo {

// What a video card shows; the bubble works it out from the message, its
// upload job and the thumbnail cache.
struct VideoBubbleInputs {
    bool own = false;
    ChatVideoMessageState state = ChatVideoMessageState::Ready;
    double progress = 0;  // clamped to 0 … 1
    QString durationLabel;
    std::optional<QByteArray> thumbnail;
    bool canCancel = false;
    std::function<void()> onTap;     // the ready state's: opens the player
    std::function<void()> onCancel;  // while cancel is offered
};

// The 200 × 124 card of a video message: its first frame whole and centred
// (dark grey without one), a black layer (40 % while sending, else 12 %), the
// 44 px play mark (a ring at the progress with the cancel cross or a cloud
// while sending, a red "!" when failed, a triangle when ready) and the pill
// (the percent while sending, else the duration) 8 px from the left and 9
// from the bottom. A tap cancels while sending (when it may), else runs
// onTap; announced as "Video · " and the pill.
class VideoMessageBubble : public PaintedPart {
public:
    static constexpr int kWidth = 200;
    static constexpr int kHeight = 124;

    VideoMessageBubble(PartContext context, VideoBubbleInputs inputs);

    void setInputs(VideoBubbleInputs inputs);
    const VideoBubbleInputs& inputs() const { return inputs_; }
    QString pillText() const;
    bool isTappable() const;
    bool hasThumbnail() const { return !thumbnail_.isNull(); }
    // Which of the centre marks is drawn.
    enum class Mark { ProgressWithCancel, ProgressWithCloud, Failed, Play };
    Mark mark() const;

    QString accessibleName() const override;
    QAccessible::Role accessibleRole() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void decodeThumbnail();

    VideoBubbleInputs inputs_;
    QImage thumbnail_;
    QByteArray decodedFrom_;
};

}  // namespace quillo
