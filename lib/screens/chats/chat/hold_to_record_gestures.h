#pragma once

#include <QPointF>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace quillo {

class VoiceRecordingState;

// Whether a global pointer position lies within the circle inscribed in the
// overlay's cancel button, laid out with the given armed flag and the
// overlay's present size. False without an overlay, for an overlay without a
// size, and for positions that are not numbers. A position exactly on the
// circle's edge counts as inside.
bool isOverRecordingCancel(const QWidget* overlay, bool overCancel, const QPointF& globalPosition);

// The hold-to-record button's four reports and the overlay's cancel button,
// turned into the chat screen's recording steps. Each chat screen has one
// over its own recording state.
class HoldToRecordGestures {
public:
    struct Operations {
        std::function<void()> beginHold;  // checks the permission and starts the recorder
        std::function<void(bool discard)> stopAndSend;
        std::function<void()> cancel;  // stops and discards
    };

    HoldToRecordGestures(VoiceRecordingState* state, Operations operations);

    // The overlay the hit test measures; none while no overlay is shown.
    void setOverlay(QWidget* overlay) { overlay_ = overlay; }
    // A screen that is no longer shown takes no state changes.
    void setMounted(bool mounted) { mounted_ = mounted; }

    void onHoldStart(const QPointF& globalPosition);
    void onHoldMove(const QPointF& globalPosition);
    void onHoldEnd(const QPointF& globalPosition);
    void onHoldCancel();
    // The overlay's own cancel button.
    void onOverlayCancel();

private:
    bool active() const;
    // The armed flag for the position, stored when it changed.
    bool trackOverCancel(const QPointF& globalPosition);

    VoiceRecordingState* state_;
    Operations operations_;
    QPointer<QWidget> overlay_;
    bool mounted_ = true;
};

}  // namespace quillo
