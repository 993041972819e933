/*
 * Decides what a press, move, release or loss means for a voice recording, using the shared
 * recording state and the position over the overlay's cancel circle. Moves update the armed flag,
 * and the release turns it into send or discard. Starting, stopping and cancelling are left to the
 * supplied operations.
 */
#include "lib/screens/chats/chat/hold_to_record_gestures.h"

#include "lib/chat/voice_recording_state.h"
#include "lib/media/views/voice_recording_overlay_layout.h"

#include <cmath>

namespace quillo {

bool isOverRecordingCancel(const QWidget* overlay, bool overCancel, const QPointF& globalPosition)
{
    if (!overlay || overlay->width() <= 0 || overlay->height() <= 0)
        return false;
    // The layout depends on the armed flag, so the caller passes the stored one and the test
    // measures the circle for that state. For a circle 80 wide centred at (100, 100), a pointer at
    // (140, 100) is 40 away and counts as inside.
    const QRectF rect = voiceRecordingOverlayLayout(overCancel, QSizeF(overlay->size())).cancelRect();
    const QPointF topLeft = overlay->mapToGlobal(rect.topLeft());
    const QPointF bottomRight = overlay->mapToGlobal(rect.bottomRight());
    const QPointF centre = (topLeft + bottomRight) / 2;
    const double side = bottomRight.x() - topLeft.x();
    const double distance = std::hypot(globalPosition.x() - centre.x(), globalPosition.y() - centre.y());
    if (std::isnan(distance) || std::isnan(side))
        return false;
    return distance <= side / 2;
}

HoldToRecordGestures::HoldToRecordGestures(VoiceRecordingState* state, Operations operations)
    : state_(state), operations_(std::move(operations))
{
}

bool HoldToRecordGestures::active() const
{
    return state_->recording && !state_->stopping;
}

bool HoldToRecordGestures::trackOverCancel(const QPointF& globalPosition)
{
    const bool over = isOverRecordingCancel(overlay_.data(), state_->overCancel, globalPosition);
    // Once unmounted the state is left alone, but the result is still returned, so a release can
    // still choose between send and discard.
    if (over != state_->overCancel && mounted_)
        state_->setOverCancel(over);
    return over;
}

void HoldToRecordGestures::onHoldStart(const QPointF&)
{
    if (operations_.beginHold)
        operations_.beginHold();
}

void HoldToRecordGestures::onHoldMove(const QPointF& globalPosition)
{
    if (!active())
        return;
    trackOverCancel(globalPosition);
}

void HoldToRecordGestures::onHoldEnd(const QPointF& globalPosition)
{
    // Cleared even when no recording is active yet, so a release during the start is still
    // recorded in the state.
    state_->pressed = false;
    if (!active())
        return;
    // Tested again at the release point, since the pointer may have moved after the last reported
    // move.
    const bool discard = trackOverCancel(globalPosition);
    if (operations_.stopAndSend)
        operations_.stopAndSend(discard);
}

void HoldToRecordGestures::onHoldCancel()
{
    state_->pressed = false;
    ++state_->generation;
    // Covers a recorder that is still starting and a leftover file path as well as a running
    // recording. The generation above moves on even when there is nothing to cancel.
    if ((state_->recording || state_->starting || state_->filePath) && operations_.cancel)
        operations_.cancel();
}

void HoldToRecordGestures::onOverlayCancel()
{
    if (active() && operations_.stopAndSend)
        operations_.stopAndSend(true);
}

}  // namespace quillo
