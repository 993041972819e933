#pragma once

#include "lib/media/mpv_player.h"

#include <QPointer>
#include <qcorotask.h>

namespace quillo {

// Keeps at most one chat video playing: the player that starts pauses the
// one that played before. One for the process. Log tag
// "[VideoPlaybackCoordinator]".
class VideoPlaybackCoordinator {
public:
    // Pauses the current player (a failure is logged) unless it is this one;
    // this one is current afterwards.
    QCoro::Task<void> activate(MpvPlayer* player);
    // Clears current when it is this player.
    void release(MpvPlayer* player);
    MpvPlayer* current() const { return current_; }

private:
    QPointer<MpvPlayer> current_;
};

}  // namespace quillo
