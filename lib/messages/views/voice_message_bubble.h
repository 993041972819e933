#pragma once

#include "lib/messages/views/painted_part.h"

#include <functional>
#include <vector>

namespace quillo {

// What a voice bubble shows; the message bubble derives it.
struct VoiceBubbleInputs {
    bool isMine = false;
    qint64 seconds = 0;
    std::vector<int> barHeights;
    int width = 200;
    bool showUnreadDot = false;
    bool isPlaying = false;
    bool isLoading = false;
    std::function<void()> onTap;  // none without a playback controller
};

// A voice message: a 200 × 36 bubble with the play picture (a spinner while
// the audio loads), the level bars (pulsing on a 760 ms repeating animation
// while it plays) and the length in seconds ("12″"); others' on the left,
// own mirrored. An unplayed message of someone else has a red dot 14 px
// beyond its right edge. Without a tap action a tap only toggles the bars.
class VoiceMessageBubble : public PaintedPart {
public:
    static constexpr int kHeight = 36;
    static constexpr qint64 kPulseMs = 760;

    VoiceMessageBubble(PartContext context, VoiceBubbleInputs inputs);

    // New inputs; the animation follows a change of isPlaying.
    void setInputs(VoiceBubbleInputs inputs);
    const VoiceBubbleInputs& inputs() const { return inputs_; }
    // Starts the repeating animation (unless running) or stops it at 0.
    void setAnimating(bool playing);
    bool isAnimating() const { return pulse_.isRunning(); }
    // Playing: the input with a tap action, else the local flag.
    bool isPlaying() const;
    QString lengthText() const;
    // The vertical scale of bar i now: 1 at rest.
    double barScale(int index) const;
    static double barScaleAt(int index, double t);

    QString accessibleName() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    void tap();

    VoiceBubbleInputs inputs_;
    bool localPlaying_ = false;
    PartAnimation pulse_;
    PartAnimation spin_;
};

}  // namespace quillo
