#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <list>
#include <memory>

namespace quillo {

class ModuleAudioPlayer;

// The asset keys of the two tones.
inline constexpr const char* kCallWaitingToneAsset = "assets/sounds/call_waiting.mp3";
inline constexpr const char* kCallUnavailableToneAsset = "assets/sounds/call_unavailable.mp3";

// The caller's tones of one one-to-one call session, on the multimedia
// module's audio player: the ring-back that loops while the peer's phone
// rings, and the unavailable tone played once when the peer is busy,
// declines or does not answer. Failures are logged, never thrown.
class CallWaitingTone {
public:
    using PlayerFactory = std::function<std::unique_ptr<ModuleAudioPlayer>()>;

    // Without a factory the players come from the process's multimedia module.
    explicit CallWaitingTone(PlayerFactory openPlayer = {});
    ~CallWaitingTone();
    CallWaitingTone(const CallWaitingTone&) = delete;
    CallWaitingTone& operator=(const CallWaitingTone&) = delete;

    // The ring-back, looping; a second play while playing does nothing.
    QCoro::Task<void> play();
    QCoro::Task<void> stop();
    // Stops and releases the ring-back's player.
    QCoro::Task<void> dispose();
    // The unavailable tone once, on a player of its own that is released
    // when it completes or fails.
    QCoro::Task<void> playUnavailable();

    bool isPlaying() const { return playing_; }
    // The ring-back's player, none before the first play and after dispose.
    const ModuleAudioPlayer* player() const { return player_.get(); }
    // The unavailable tones' players not yet released.
    int unavailablePlayers() const { return int(oneShots_.size()); }

private:
    std::unique_ptr<ModuleAudioPlayer> openPlayer();
    void releaseOneShot(ModuleAudioPlayer* player);

    PlayerFactory factory_;
    std::unique_ptr<ModuleAudioPlayer> player_;
    std::list<std::unique_ptr<ModuleAudioPlayer>> oneShots_;
    bool playing_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
