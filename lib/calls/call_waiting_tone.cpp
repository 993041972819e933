/*
 * Plays the ring-back and the unavailable tone through the multimedia module. Both paths check a
 * shared alive flag after waiting for the module, because the tone can be destroyed during the
 * wait. The ring-back keeps one player between plays and is steered by playing_, which play sets
 * before waiting and which stop, dispose or a failure clears. Unavailable tones run apart from
 * that state, each on its own player in oneShots_ until a queued release erases it.
 */
#include "lib/calls/call_waiting_tone.h"

#include "lib/app/multimedia/multimedia_module.h"
#include "lib/base/logger.h"

#include "embedding/asset_bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>

#include <stdexcept>

namespace quillo {
namespace {

QString assetPath(const char* key)
{
    return QDir(embedding::AssetBundle::root()).filePath(QString::fromLatin1(key));
}

QString failureText(const std::exception_ptr& error)
{
    return describeError(error);
}

}  // namespace

CallWaitingTone::CallWaitingTone(MultimediaModuleLoader* module) : loader_(module) {}

// Clears the flag that waiting coroutines and queued releases hold a copy of, then detaches the
// listeners so the players' teardown reports nothing here.
CallWaitingTone::~CallWaitingTone()
{
    *alive_ = false;
    if (player_)
        player_->setListeners({});
    for (auto& player : oneShots_)
        player->setListeners({});
}

// Touches nothing of the tone after its wait: the tone may be gone by then.
QCoro::Task<void> CallWaitingTone::openModule()
{
    if (loader_)
        co_await loader_->open();
    else
        co_await openMultimediaModule();
}

std::unique_ptr<ModuleAudioPlayer> CallWaitingTone::openPlayer()
{
    MultimediaModule& module = loader_ ? loader_->module() : multimediaModule();
    std::unique_ptr<ModuleAudioPlayer> player = module.openAudioPlayer();
    if (!player)
        throw std::runtime_error("No audio player");
    return player;
}

QCoro::Task<void> CallWaitingTone::play()
{
    if (playing_)
        co_return;
    // Set before the wait so that stop can cancel it. After play, stop, play during the opening,
    // the second play just sets this again and the first one starts the tone once.
    playing_ = true;
    // The play that waits for the module starts the ring-back once it is open.
    if (opening_)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    if (!player_) {
        opening_ = true;
        try {
            co_await openModule();
        } catch (...) {
            // Kept rather than logged here: the checks below come first, so a tone stopped
            // meanwhile ends without a log line.
            failure = std::current_exception();
        }
        if (!*alive)
            co_return;
        opening_ = false;
        // Stopped or disposed while the module opened.
        if (!playing_)
            co_return;
    }
    try {
        if (failure)
            std::rethrow_exception(failure);
        startRingBack();
    } catch (...) {
        // Lets a later play try again.
        playing_ = false;
        debugLog(QStringLiteral("[CallWaitingTone] play failed: ") + failureText(std::current_exception()));
    }
}

void CallWaitingTone::startRingBack()
{
    // Created once and reused after stop; if openPlayer throws, player_ stays null and the next
    // play opens the module again.
    if (!player_) {
        player_ = openPlayer();
        ModuleAudioPlayer::Listeners listeners;
        const std::shared_ptr<bool> alive = alive_;
        // The player may report one failure twice (the media and the error).
        listeners.failed = [this, alive](const QString& errorText) {
            if (!*alive || !playing_)
                return;
            playing_ = false;
            debugLog(QStringLiteral("[CallWaitingTone] play failed: ") + errorText);
        };
        player_->setListeners(std::move(listeners));
    }
    player_->setLooping(true);
    player_->setSource(assetPath(kCallWaitingToneAsset));
    player_->play();
}

QCoro::Task<void> CallWaitingTone::stop()
{
    if (!playing_)
        co_return;
    playing_ = false;
    try {
        // Null while the module is still opening for the first play; clearing playing_ is then
        // enough, as the waiting play sees it.
        if (player_)
            player_->stop();
    } catch (...) {
        debugLog(QStringLiteral("[CallWaitingTone] stop failed: ") + failureText(std::current_exception()));
    }
    co_return;
}

QCoro::Task<void> CallWaitingTone::dispose()
{
    playing_ = false;
    try {
        // Moved out first, so player_ is null even if stop throws, and a later play makes a new
        // player.
        std::unique_ptr<ModuleAudioPlayer> player = std::move(player_);
        if (player) {
            player->setListeners({});
            player->stop();
        }
    } catch (...) {
        debugLog(QStringLiteral("[CallWaitingTone] dispose failed: ") + failureText(std::current_exception()));
    }
    co_return;
}

QCoro::Task<void> CallWaitingTone::playUnavailable()
{
    const std::shared_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    try {
        co_await openModule();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive)
        co_return;
    ModuleAudioPlayer* raw = nullptr;
    try {
        if (failure)
            std::rethrow_exception(failure);
        // Owned by the list before it starts, so that a failure below can release it too.
        oneShots_.push_back(openPlayer());
        raw = oneShots_.back().get();
        ModuleAudioPlayer::Listeners listeners;
        listeners.completed = [this, alive, raw] {
            if (*alive)
                releaseOneShot(raw);
        };
        // Shared by copies of the listener and set at the first failure, so a repeated report is
        // ignored.
        auto reported = std::make_shared<bool>(false);
        listeners.failed = [this, alive, raw, reported](const QString& errorText) {
            if (!*alive || *reported)
                return;
            *reported = true;
            debugLog(QStringLiteral("[CallWaitingTone] playUnavailable failed: ") + errorText);
            releaseOneShot(raw);
        };
        raw->setListeners(std::move(listeners));
        raw->setLooping(false);
        raw->setSource(assetPath(kCallUnavailableToneAsset));
        raw->play();
    } catch (...) {
        debugLog(QStringLiteral("[CallWaitingTone] playUnavailable failed: ") + failureText(std::current_exception()));
        if (raw)
            releaseOneShot(raw);
    }
}

// Released on the next turn of the event loop: the player is still inside
// the notification that reported its end.
void CallWaitingTone::releaseOneShot(ModuleAudioPlayer* player)
{
    const std::shared_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive, player] {
            if (!*alive)
                return;
            // The pointer is just compared, never dereferenced, so a player already released is
            // not touched.
            for (auto it = oneShots_.begin(); it != oneShots_.end(); ++it) {
                if (it->get() == player) {
                    (*it)->setListeners({});
                    oneShots_.erase(it);
                    // The erase invalidates the iterator, so the loop must end here.
                    return;
                }
            }
        },
        Qt::QueuedConnection);
}

}  // namespace quillo
