/*
 * Passes the one playing slot between players: the old player's pause is awaited first, and a
 * pause that fails is only logged, so the slot still changes hands.
 */
#include "lib/media/video_playback_coordinator.h"

#include "lib/base/logger.h"
#include "lib/media/mpv_player.h"

namespace quillo {

QCoro::Task<void> VideoPlaybackCoordinator::activate(MpvPlayer* player)
{
    QPointer<MpvPlayer> previous = current_;
    if (previous && previous != player) {
        try {
            auto pausing = previous->pause(std::chrono::seconds(2));
            co_await std::move(pausing);
        } catch (...) {
            debugLog(QStringLiteral("[VideoPlaybackCoordinator] pause previous failed: %1")
                         .arg(describeError(std::current_exception())));
        }
    }
    current_ = player;
}

void VideoPlaybackCoordinator::release(MpvPlayer* player)
{
    // A player that was already replaced must not clear its successor.
    if (current_ == player)
        current_ = nullptr;
}

}  // namespace quillo
