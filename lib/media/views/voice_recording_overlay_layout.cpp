#include "lib/media/views/voice_recording_overlay_layout.h"

#include <cmath>
#include <limits>

namespace quillo {

namespace {

// The larger of a candidate and its bound; a value that is not a number stays
// one instead of silently becoming the bound.
double atLeast(double candidate, double bound)
{
    if (std::isnan(candidate) || std::isnan(bound))
        return std::numeric_limits<double>::quiet_NaN();
    if (candidate > bound)
        return candidate;
    return bound;
}

}  // namespace

VoiceRecordingOverlayLayout voiceRecordingOverlayLayout(bool overCancel, const QSizeF& size)
{
    const double h = size.height();
    VoiceRecordingOverlayLayout l;
    l.timeTop = atLeast(0.39 * h, 104);
    l.waveTop = l.timeTop + 42;
    l.hintTop = l.timeTop + 146;
    if (overCancel) {
        l.cancelTop = atLeast(l.timeTop + 206, h - 290);
        l.cancelLeft = 42;
        l.cancelSize = 72;
        l.cancelLabelTop = l.cancelTop + l.cancelSize + 6;
    } else {
        l.cancelTop = atLeast(l.timeTop + 206, h - 284);
        l.cancelLeft = 48;
        l.cancelSize = 60;
        l.cancelLabelTop = l.cancelTop + l.cancelSize + 12;
    }
    l.ringsBottom = atLeast(h - 796, 20);
    l.bottomLabelBottom = atLeast(h - 820, 18);
    return l;
}

}  // namespace quillo
