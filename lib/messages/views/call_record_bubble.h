#pragma once

#include "lib/messages/views/painted_part.h"
#include "lib/models/chat_message.h"

namespace quillo {

// A one-to-one call's record: the type and outcome's icon, the line of what
// happened and the time, in a compact bubble on the caller's side (at most
// 262 px, measured for the row's width). No tap of its own.
class CallRecordBubble : public PaintedPart {
public:
    CallRecordBubble(ChatMessage message, bool isMine, PartContext context);

    const QString& text() const { return text_; }
    const QString& time() const { return time_; }
    bool negative() const { return negative_; }
    bool video() const { return video_; }
    // The bubble's rectangle inside the row.
    QRect bubbleRect() const { return bubble_; }
    QString accessibleName() const override { return text_ + QLatin1Char(' ') + time_; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    ChatMessage message_;
    bool isMine_;
    QString text_;
    QString time_;
    bool negative_ = false;
    bool video_ = false;
    QRect bubble_;
    QRect icon_;
    QRect textRect_;
    QRect timeRect_;
};

}  // namespace quillo
