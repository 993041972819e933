#pragma once

#include "lib/base/clock.h"

#include <QPalette>

#include <chrono>
#include <functional>
#include <memory>

namespace quillo {

// Moves the app's colours from one theme to the other over a short time
// instead of at once: every frame applies a palette whose colours lie that far
// (linearly in time) between the shown colours and the target's. A new target
// during a fade starts from the colours shown at that moment. The frames come
// from a timer source, so tests move time by hand.
class PaletteCrossFade {
public:
    using Apply = std::function<void(const QPalette&)>;

    static constexpr std::chrono::milliseconds kDuration{200};
    static constexpr std::chrono::milliseconds kFrame{16};

    // Without a timer source the app's is used (read at every fade).
    explicit PaletteCrossFade(Apply apply, std::chrono::milliseconds duration = kDuration, Clock* timers = nullptr);

    // The first target is applied at once (there is nothing to fade from);
    // later ones fade. A target equal to the one being reached changes nothing.
    void fadeTo(const QPalette& target);
    // Applies the target now and stops any fade.
    void jumpTo(const QPalette& target);

    bool running() const { return frameTimer_ != nullptr; }
    const QPalette& shown() const { return shown_; }
    const QPalette& target() const { return target_; }

    // Every colour role of every group, t of the way from `from` to `to`.
    static QPalette mix(const QPalette& from, const QPalette& to, double t);

private:
    Clock& timers() const;
    void frame();

    Apply apply_;
    std::chrono::milliseconds duration_;
    Clock* timers_;
    bool started_ = false;
    QPalette from_;
    QPalette target_;
    QPalette shown_;
    std::chrono::microseconds fadeStart_{0};
    std::unique_ptr<ClockTimer> frameTimer_;
};

}  // namespace quillo
