#pragma once

#include <QString>
#include <qcorotask.h>

#include <list>
#include <memory>

namespace quillo {

class ModuleAudioPlayer;
class MultimediaModule;
class MultimediaModuleLoader;

// The asset keys of the two tones.
inline constexpr const char* kCallWaitingToneAsset = "assets/sounds/call_waiting.mp3";
inline constexpr const char* kCallUnavailableToneAsset = "assets/sounds/call_unavailable.mp3";

// The caller's tones of one one-to-one call session, on the multimedia
// module's audio player: the ring-back that loops while the peer's phone
// rings, and the unavailable tone played once when the peer is busy,
// declines or does not answer. Failures are logged, never thrown. The
// module is opened on a worker the first time; a tone asked for meanwhile
// plays once it is open (the ring-back unless stopped by then).
class CallWaitingTone {
public:
    // Without a loader the players come from the process's multimedia module.
    explicit CallWaitingTone(MultimediaModuleLoader* module = nullptr);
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
    // The ring-back's player, none before the first play (and while its
    // module opens) and after dispose.
    const ModuleAudioPlayer* player() const { return player_.get(); }
    // The unavailable tones' players not yet released.
    int unavailablePlayers() const { return int(oneShots_.size()); }

private:
    // Ends once the module is open; throws when it cannot be opened.
    QCoro::Task<void> openModule();
    std::unique_ptr<ModuleAudioPlayer> openPlayer();
    void startRingBack();
    void releaseOneShot(ModuleAudioPlayer* player);

    MultimediaModuleLoader* loader_;
    std::unique_ptr<ModuleAudioPlayer> player_;
    std::list<std::unique_ptr<ModuleAudioPlayer>> oneShots_;
    bool playing_ = false;
    // A play waits for the module; it starts the ring-back if still asked for.
    bool opening_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
