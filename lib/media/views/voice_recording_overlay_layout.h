#pragma once

#include <QRectF>
#include <QSizeF>

namespace quillo {

// Where the recording overlay's parts stand, in logical pixels from the
// overlay's top-left corner, except the two bottom rows, which count up from
// its bottom edge; only the height matters. A height that is not a number
// gives metrics that are not numbers.
struct VoiceRecordingOverlayLayout {
    double timeTop = 0;
    double waveTop = 0;
    double hintTop = 0;
    double cancelTop = 0;
    double cancelLeft = 0;
    double cancelSize = 0;
    double cancelLabelTop = 0;
    double ringsBottom = 0;        // the outer ring's bottom, up from the overlay's bottom
    double bottomLabelBottom = 0;  // the label under the microphone, likewise

    QRectF cancelRect() const { return QRectF(cancelLeft, cancelTop, cancelSize, cancelSize); }
};

// Armed (over cancel), the cancel button grows from 60 to 72 px and moves
// 6 px up and left.
VoiceRecordingOverlayLayout voiceRecordingOverlayLayout(bool overCancel, const QSizeF& size);

}  // namespace quillo
