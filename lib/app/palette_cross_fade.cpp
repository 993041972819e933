/*
 * Drives a timed blend between two palettes. fadeTo records the start palette, the goal and the
 * clock time, then starts a timer; frame works out the blend from the time passed, starts the next
 * timer while time is left and hands the result to the callback. jumpTo sets the start, goal and
 * shown palettes to one value, which also serves the first target and durations of zero or less.
 */
#include "lib/app/palette_cross_fade.h"

#include <algorithm>

namespace quillo {
namespace {

// Each channel moves linearly, alpha included: red 0.2 to 0.6 at t = 0.25 gives 0.3.
QColor mixColor(const QColor& from, const QColor& to, double t)
{
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t),
                            static_cast<float>(a.alphaF() + (b.alphaF() - a.alphaF()) * t));
}

bool sameColors(const QPalette& a, const QPalette& b)
{
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            if (a.color(g, r) != b.color(g, r))
                return false;
        }
    }
    return true;
}

}  // namespace

PaletteCrossFade::PaletteCrossFade(Apply apply, std::chrono::milliseconds duration, Clock* timers)
    : apply_(std::move(apply)), duration_(duration), timers_(timers)
{
}

Clock& PaletteCrossFade::timers() const
{
    return timers_ ? *timers_ : appClock();
}

QPalette PaletteCrossFade::mix(const QPalette& from, const QPalette& to, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    // Returning the goal itself ends the fade on its exact colours, with no rounding left from the
    // blend.
    if (t >= 1.0)
        return to;
    QPalette result = to;
    for (int group = 0; group < QPalette::NColorGroups; ++group) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            const auto r = static_cast<QPalette::ColorRole>(role);
            result.setColor(g, r, mixColor(from.color(g, r), to.color(g, r), t));
        }
    }
    return result;
}

void PaletteCrossFade::jumpTo(const QPalette& target)
{
    // Dropped first, so that no frame of an earlier fade can paint over the target.
    frameTimer_.reset();
    started_ = true;
    target_ = target;
    from_ = target;
    shown_ = target;
    if (apply_)
        apply_(shown_);
}

void PaletteCrossFade::fadeTo(const QPalette& target)
{
    if (!started_ || duration_.count() <= 0) {
        jumpTo(target);
        return;
    }
    // Compared with the goal, not with the shown colours: repeating a request mid-fade does not
    // restart it, while asking for the former theme mid-fade does turn it back.
    if (sameColors(target, target_))
        return;
    from_ = shown_;
    target_ = target;
    fadeStart_ = timers().now();
    frameTimer_.reset();
    // The first frame comes one frame later: the colours shown now are `from`.
    frameTimer_ = timers().start(kFrame, [this]() { frame(); });
}

void PaletteCrossFade::frame()
{
    const auto elapsed = timers().now() - fadeStart_;
    // Both counts are microseconds: 50 ms into a 200 ms fade is 50000 / 200000 = 0.25. The divisor
    // is above zero because fadeTo jumps for other durations.
    const double t = std::min(1.0, static_cast<double>(elapsed.count()) /
                                       static_cast<double>(std::chrono::microseconds(duration_).count()));
    shown_ = mix(from_, target_, t);
    // The timer that called us is done; a new one is started before apply
    // runs so that a fadeTo from inside apply replaces it cleanly.
    if (t < 1.0) {
        // Cut to whole milliseconds, then held between 1 ms and one frame: 4.6 ms left waits 4 ms,
        // and 0.6 ms left becomes 0 and waits 1 ms.
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::microseconds(duration_) - elapsed);
        frameTimer_ =
            timers().start(std::clamp(remaining, std::chrono::milliseconds(1), kFrame), [this]() { frame(); });
    } else {
        frameTimer_.reset();
    }
    if (apply_)
        apply_(shown_);
}

}  // namespace quillo
