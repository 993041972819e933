/*
 * Wraps the multimedia module's callback-driven player in awaitable operations. The player is
 * opened on first need by setVolume(), setSource() or resume(), each of which awaits the module
 * first. An operation that has to wait puts a Completer into loading_ or stateWait_, starts the
 * action and awaits it in within(). The listeners, a stop or the time-out then complete it.
 */
#include "lib/media/voice_audio_player.h"

#include "lib/app/multimedia/multimedia_module.h"
#include "lib/base/clock.h"
#include "lib/base/logger.h"

#include <QPointer>
#include <QUrl>
#include <qcorotask.h>

#include <stdexcept>

namespace quillo {

AudioSource localAudioSource(QString path, QString mimeType)
{
    return AudioSource{AudioSource::Kind::local, std::move(path), std::move(mimeType)};
}

AudioSource remoteAudioSource(QString url, QString mimeType)
{
    return AudioSource{AudioSource::Kind::remote, std::move(url), std::move(mimeType)};
}

AudioSource audioSourceOf(const QString& pathOrUrl)
{
    // Only the scheme is looked at; the text itself is passed on unchanged. "C:/voice.m4a" has the
    // scheme "c" and so stays local.
    const QUrl url(pathOrUrl);
    const QString scheme = url.isValid() ? url.scheme().toLower() : QString();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("blob"))
        return remoteAudioSource(pathOrUrl);
    return localAudioSource(pathOrUrl);
}

namespace {

// The module is opened on a worker before the first player is made; a player
// destroyed meanwhile answers its call as closed.
QCoro::Task<void> openModuleFor(QPointer<QObject> owner)
{
    co_await openMultimediaModule();
    // Throwing here ends the calling operation before it touches members of a destroyed player.
    if (!owner)
        throw std::runtime_error("The audio player is closed");
}

}  // namespace

VoiceAudioPlayer::~VoiceAudioPlayer() = default;

ModuleVoiceAudioPlayer::ModuleVoiceAudioPlayer(Clock* clock, QObject* parent) : VoiceAudioPlayer(parent), clock_(clock)
{
}

ModuleVoiceAudioPlayer::~ModuleVoiceAudioPlayer()
{
    // The listeners capture this object, so they are removed before its members are destroyed.
    if (player_)
        player_->setListeners({});
}

Clock& ModuleVoiceAudioPlayer::clock() const
{
    return clock_ ? *clock_ : appClock();
}

// Opens the module's player on the first call and connects it. The module must be open by then,
// which is why callers await openModuleFor() first. If no player comes back, player_ stays empty
// and the next call tries again.
ModuleAudioPlayer& ModuleVoiceAudioPlayer::player()
{
    if (player_)
        return *player_;
    player_ = multimediaModule().openAudioPlayer();
    if (!player_)
        throw std::runtime_error("No audio player");
    ModuleAudioPlayer::Listeners listeners;
    listeners.stateChanged = [this](ModuleAudioPlayer::State) {
        // Settles a waiting resume or pause before the signal goes out.
        finishState();
        emit stateChanged();
    };
    listeners.loaded = [this] { finishLoad(nullptr); };
    listeners.completed = [this] {
        // Release mode stop: the player goes back to the start, stopped.
        player_->stop();
        emit completed();
    };
    listeners.failed = [this](const QString& text) {
        // One failure ends both kinds of wait, since neither the load nor the state change can be
        // expected any more.
        const auto error = std::make_exception_ptr(std::runtime_error(text.toStdString()));
        finishLoad(error);
        if (stateWait_) {
            Completer<void> waiting = stateWait_->second;
            stateWait_.reset();
            waiting.completeError(error);
        }
    };
    player_->setListeners(std::move(listeners));
    return *player_;
}

void ModuleVoiceAudioPlayer::finishLoad(std::exception_ptr error)
{
    if (!loading_)
        return;
    // The slot is emptied before completing, so a new wait begun by the code this resumes is not
    // wiped out afterwards.
    Completer<void> waiting = *loading_;
    loading_.reset();
    if (error)
        waiting.completeError(error);
    else
        waiting.complete();
}

void ModuleVoiceAudioPlayer::finishState()
{
    if (!stateWait_ || !player_)
        return;
    // Anything but playing satisfies a wait for false, so a stopped player ends a pause as well. A
    // change to a state other than the awaited one leaves the wait in place.
    const bool playing = player_->state() == ModuleAudioPlayer::State::playing;
    if (playing != stateWait_->first)
        return;
    Completer<void> waiting = stateWait_->second;
    stateWait_.reset();
    waiting.complete();
}

QCoro::Task<void> ModuleVoiceAudioPlayer::within(Completer<void> done, QString what)
{
    // The timer lives in this coroutine's frame and goes away once the wait is over. Its callback
    // holds copies of the completer and the word, not this object.
    const std::unique_ptr<ClockTimer> timer = clock().start(kTimeout, [done, what]() mutable {
        if (!done.isCompleted())
            done.completeError(std::make_exception_ptr(
                std::runtime_error(QStringLiteral("The audio player did not %1 in time").arg(what).toStdString())));
    });
    co_await done.future();
}

QCoro::Task<void> ModuleVoiceAudioPlayer::stop()
{
    // A player never opened has nothing to stop (and Qt Multimedia stays unloaded).
    if (!player_)
        co_return;
    player_->stop();
    // A stop ends the waits of the source it stopped.
    finishLoad(nullptr);
    // The wait ends without an error: a resume that is stopped before it played returns normally.
    if (stateWait_) {
        Completer<void> waiting = stateWait_->second;
        stateWait_.reset();
        waiting.complete();
    }
    co_return;
}

QCoro::Task<void> ModuleVoiceAudioPlayer::setVolume(double volume)
{
    if (!player_) {
        // A guarded pointer, because this object may be destroyed while the module opens.
        const QPointer<QObject> self(this);
        co_await openModuleFor(self);
    }
    player().setVolume(volume);
    co_return;
}

QCoro::Task<void> ModuleVoiceAudioPlayer::setSource(AudioSource source)
{
    if (!player_) {
        const QPointer<QObject> self(this);
        co_await openModuleFor(self);
    }
    ModuleAudioPlayer& audio = player();
    // A newer source ends the older wait: that start has lost.
    finishLoad(nullptr);
    Completer<void> done;
    // Stored before the source is set, so that a loaded or failed callback arriving inside that
    // call finds it.
    loading_ = done;
    audio.setSource(source.location);
    // Covers a source that is loaded by the time the call returns; if a callback has already ended
    // the wait, loading_ is empty.
    if (audio.isLoaded() && loading_)
        finishLoad(nullptr);
    const QString what = QStringLiteral("load");
    co_await within(done, what);
}

QCoro::Task<void> ModuleVoiceAudioPlayer::resume()
{
    if (!player_) {
        const QPointer<QObject> self(this);
        co_await openModuleFor(self);
    }
    ModuleAudioPlayer& audio = player();
    Completer<void> done;
    // Already playing, there may be no further state change to wait for.
    if (audio.state() == ModuleAudioPlayer::State::playing)
        co_return;
    stateWait_ = std::make_pair(true, done);
    audio.play();
    // The state may have changed within play() itself, so it is checked once here instead of
    // relying on a later callback. pause() does the same.
    finishState();
    const QString what = QStringLiteral("play");
    co_await within(done, what);
}

QCoro::Task<void> ModuleVoiceAudioPlayer::pause()
{
    // Pausing what does not play succeeds at once and does not open the module.
    if (!player_ || player_->state() != ModuleAudioPlayer::State::playing)
        co_return;
    Completer<void> done;
    stateWait_ = std::make_pair(false, done);
    player_->pause();
    finishState();
    const QString what = QStringLiteral("pause");
    co_await within(done, what);
}

bool ModuleVoiceAudioPlayer::isPlaying() const
{
    return player_ && player_->state() == ModuleAudioPlayer::State::playing;
}

}  // namespace quillo
