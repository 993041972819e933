/*
 * Turns taps on voice messages into calls on a single audio player. A tap enters through toggle,
 * which hands a new message to start or pauses and resumes the current one; start resolves a
 * source, pins its cached file and plays it. The coroutines share the current key, the loading
 * key, the pin and a generation number. Another tap, a stop or a lifecycle change can run during
 * any wait, so start compares its own generation with the shared one before it settles the keys.
 */
#include "lib/media/voice_playback_controller.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/voice_played_marks.h"
#include "lib/models/chat_message.h"

#include <QJsonObject>

#include <cmath>

namespace quillo {
namespace {

// An absent text and one of blanks only both come back empty, so callers need a single isEmpty
// check.
QString trimmedOr(const std::optional<QString>& text)
{
    return text ? text->trimmed() : QString();
}

QString mimeTypeOf(const ChatMessage& message)
{
    const QString mime = trimmedOr(message->mimeType());
    return mime.isEmpty() ? QStringLiteral("audio/mp4") : mime;
}

}  // namespace

// The attachment id is tested and returned trimmed, while the message and client ids are taken as
// they stand. An attachment id of blanks only with a message id of "m7" gives "m7". Playback state
// and played marks both use this key, so a change of the order here also changes which stored
// marks are found.
std::optional<QString> voiceKeyOf(const ChatMessage& message)
{
    const QString attachment = trimmedOr(message->attachmentId());
    if (!attachment.isEmpty())
        return attachment;
    if (!message->id.isEmpty())
        return message->id;
    if (message->clientId && !message->clientId->isEmpty())
        return *message->clientId;
    return std::nullopt;
}

QString toString(VoicePlaybackOutcome outcome)
{
    switch (outcome) {
    case VoicePlaybackOutcome::started: return QStringLiteral("VoicePlaybackOutcome.started");
    case VoicePlaybackOutcome::paused: return QStringLiteral("VoicePlaybackOutcome.paused");
    case VoicePlaybackOutcome::resumed: return QStringLiteral("VoicePlaybackOutcome.resumed");
    case VoicePlaybackOutcome::unchanged: break;
    }
    return QStringLiteral("VoicePlaybackOutcome.unchanged");
}

QString formatVoiceDuration(std::optional<qint64> durationMs)
{
    // 59,500 ms gives 59.5, rounds to 60 and prints as 1:00; 65,000 ms prints as 1:05, the seconds
    // being padded to two digits. A negative length prints as 0:00 and the upper limit as 1440:00.
    const double seconds = std::round(double(durationMs.value_or(0)) / 1000.0);
    const qint64 clamped = qint64(std::clamp(seconds, 0.0, 86400.0));
    return QStringLiteral("%1:%2").arg(clamped / 60).arg(clamped % 60, 2, 10, QLatin1Char('0'));
}

VoicePlaybackController::VoicePlaybackController(std::shared_ptr<AttachmentCache> cache,
                                                 std::unique_ptr<VoiceAudioPlayer> player, VoicePlaybackOptions options)
    : cache_(std::move(cache)), player_(std::move(player))
{
    AppLifecycleSource* lifecycle = options.lifecycle ? options.lifecycle : &appLifecycle();
    connect(lifecycle, &AppLifecycleSource::stateChanged, this, &VoicePlaybackController::onLifecycle);
    connect(player_.get(), &VoiceAudioPlayer::completed, this, &VoicePlaybackController::onCompleted);
    // Signal to signal: the player's own state changes reach listeners as changed without a slot
    // between.
    connect(player_.get(), &VoiceAudioPlayer::stateChanged, this, &VoicePlaybackController::changed);
}

VoicePlaybackController::~VoicePlaybackController()
{
    // The cache is shared and can outlive this object, so a pin still held here would otherwise
    // stay without its release.
    if (cache_ && pinnedAttachmentId_)
        cache_->release(*pinnedAttachmentId_);
}

bool VoicePlaybackController::isPlaying(const ChatMessage& message) const
{
    const std::optional<QString> key = voiceKeyOf(message);
    // The test of the key itself is needed: two empty optionals compare equal, so a message
    // without a key would otherwise match the idle state.
    return key && key == currentKey_ && player_->isPlaying();
}

bool VoicePlaybackController::isLoading(const ChatMessage& message) const
{
    const std::optional<QString> key = voiceKeyOf(message);
    return key && key == loadingKey_;
}

void VoicePlaybackController::onLifecycle(AppLifecycleState state)
{
    // A slot cannot wait for a coroutine, so the stop runs detached.
    if (state != AppLifecycleState::Resumed)
        startDetached(stop(), QStringLiteral("VoicePlaybackController"), QStringLiteral("stop"));
}

void VoicePlaybackController::onCompleted()
{
    // With the keys cleared, the next tap on the same message goes through start and loads its
    // source anew instead of resuming a finished one.
    releasePin();
    currentKey_.reset();
    loadingKey_.reset();
    emit changed();
}

void VoicePlaybackController::releasePin()
{
    if (!pinnedAttachmentId_)
        return;
    if (cache_)
        cache_->release(*pinnedAttachmentId_);
    pinnedAttachmentId_.reset();
}

void VoicePlaybackController::pin(const AudioSource& source, const ChatMessage& message)
{
    const QString id = trimmedOr(message->attachmentId());
    // Only a local file that came with an attachment id is pinned; a URL or a pending recording
    // without an id has no cache entry to hold. An id already pinned is not acquired again, as
    // releasePin gives back one acquire only.
    if (!source.isLocal() || id.isEmpty() || !cache_ || pinnedAttachmentId_ == id)
        return;
    releasePin();
    cache_->acquire(id);
    pinnedAttachmentId_ = id;
}

QCoro::Task<AudioSource> VoicePlaybackController::sourceFor(ChatMessage message)
{
    const QString id = trimmedOr(message->attachmentId());
    if (!id.isEmpty()) {
        std::optional<CachedAttachment> entry;
        if (cache_) {
            entry = cache_->cachedEntry(id);
            if (!entry) {
                const AttachmentDownloadRequest request = attachmentDownloadRequestOf(message);
                auto fetching = cache_->fetch(request, AttachmentCachePriority::foreground);
                entry = co_await std::move(fetching);
            }
        }
        // A message with an attachment id ends here when there is no cache or no entry; it does
        // not go on to its URL.
        if (!entry)
            throw VoiceAudioUnavailable();
        co_return localAudioSource(entry->path, mimeTypeOf(message));
    }
    // A sent message's http URL wins over a local path. In any other send state the local path is
    // tried first and an http URL last.
    const QString url = trimmedOr(message->mediaUrl());
    if (message->sendState == MessageSendState::Sent && url.startsWith(QLatin1String("http")))
        co_return remoteAudioSource(url, mimeTypeOf(message));
    // Only this device's own pending recordings carry the path: the records
    // drop it from what the server sends.
    if (message->metadata()) {
        const QString local = message->metadata()->value(QStringLiteral("localAudioPath")).toString();
        if (!local.isEmpty())
            co_return audioSourceOf(local);
    }
    if (url.startsWith(QLatin1String("http")))
        co_return audioSourceOf(url);
    throw VoiceAudioUnavailable();
}

QCoro::Task<void> VoicePlaybackController::play(AudioSource source, quint64 generation)
{
    auto volume = player_->setVolume(1.0);
    co_await std::move(volume);
    // Set before the load rather than after it, so that a start overtaken during setSource still
    // knows the player holds its source and can stop it.
    sourceOwner_ = generation;
    auto loading = player_->setSource(source);
    co_await std::move(loading);
    // A newer start or a stop came during the load: this start has lost and
    // does not begin to play.
    if (generation_ != generation)
        co_return;
    auto resuming = player_->resume();
    co_await std::move(resuming);
}

QCoro::Task<VoicePlaybackOutcome> VoicePlaybackController::toggle(ChatMessage message)
{
    const std::optional<QString> key = voiceKeyOf(message);
    if (!key)
        co_return VoicePlaybackOutcome::unchanged;
    // start sets both keys before its first wait, so a second tap on a loading message skips this
    // branch and ends at the loading check below.
    if (key != currentKey_) {
        auto starting = start(message, *key);
        co_return co_await std::move(starting);
    }
    if (key == loadingKey_)
        co_return VoicePlaybackOutcome::unchanged;
    if (player_->isPlaying()) {
        auto pausing = player_->pause();
        co_await std::move(pausing);
        emit changed();
        co_return VoicePlaybackOutcome::paused;
    }
    auto resuming = player_->resume();
    co_await std::move(resuming);
    emit changed();
    co_return VoicePlaybackOutcome::resumed;
}

QCoro::Task<VoicePlaybackOutcome> VoicePlaybackController::start(ChatMessage message, QString key)
{
    // The number is taken before the first wait. If the count was 4, this start is 5; a tap on
    // another message during the download makes it 6, and this start then finds 6 against 5 and
    // gives up.
    const quint64 generation = ++generation_;
    loadingKey_ = key;
    currentKey_ = key;
    emit changed();
    try {
        auto stopping = player_->stop();
        co_await std::move(stopping);
        // The previous file is released only after the player has stopped, because the pin has to
        // last as long as the file is in use.
        releasePin();
        auto resolving = sourceFor(message);
        AudioSource source = co_await std::move(resolving);
        // Leaves the keys alone: whoever raised the generation has already set or cleared them.
        if (generation_ != generation)
            co_return VoicePlaybackOutcome::unchanged;
        pin(source, message);
        const QString id = trimmedOr(message->attachmentId());
        // C++ does not allow co_await inside a catch handler, so the failure is carried out of it
        // and the second try runs below.
        std::exception_ptr failure;
        try {
            auto playing = play(source, generation);
            co_await std::move(playing);
        } catch (...) {
            // A second try makes sense only where there is a cache entry to replace; any other
            // failure goes straight to the outer handler.
            if (!source.isLocal() || id.isEmpty() || !cache_)
                throw;
            failure = std::current_exception();
        }
        if (failure) {
            // A cached file the player refuses is damaged: fetched once more.
            debugLog(QStringLiteral("[VoicePlaybackController] playing the cached file failed, downloading again: %1")
                         .arg(describeError(failure)));
            // The pin goes before the entry it belongs to, and the new file gets its own. An
            // exception from this second round is not caught here, so there is one retry at most.
            releasePin();
            auto evicting = cache_->evict(id);
            co_await std::move(evicting);
            if (generation_ != generation)
                co_return VoicePlaybackOutcome::unchanged;
            auto again = sourceFor(message);
            source = co_await std::move(again);
            if (generation_ != generation)
                co_return VoicePlaybackOutcome::unchanged;
            pin(source, message);
            auto retry = play(source, generation);
            co_await std::move(retry);
        }
        // play also returns normally when it gave up after the load, so only a matching generation
        // proves that this start won.
        if (generation_ == generation) {
            loadingKey_.reset();
            emit changed();
            co_return VoicePlaybackOutcome::started;
        }
        // Lost to a newer start or a stop: never keep playing, but leave a
        // newer start's source alone.
        if (sourceOwner_ == generation) {
            auto stale = player_->stop();
            co_await std::move(stale);
        }
        co_return VoicePlaybackOutcome::unchanged;
    } catch (...) {
        // Only the newest start may reset the state; an overtaken one would wipe the keys and the
        // pin of its successor.
        if (generation_ == generation) {
            releasePin();
            currentKey_.reset();
            loadingKey_.reset();
            emit changed();
        }
        throw;
    }
}

QCoro::Task<void> VoicePlaybackController::stop()
{
    // Raised before the wait, so a start that is still resolving or loading gives up at its next
    // check. Clearing the keys here makes isPlaying and isLoading false at once, even before the
    // player has stopped.
    ++generation_;
    currentKey_.reset();
    loadingKey_.reset();
    try {
        auto stopping = player_->stop();
        co_await std::move(stopping);
    } catch (...) {
        debugLog(
            QStringLiteral("[VoicePlaybackController] stop failed: %1").arg(describeError(std::current_exception())));
    }
    // Reached after a failed stop too, so an error in the player does not leave the file pinned.
    releasePin();
    emit changed();
}

QCoro::Task<void> playVoiceMessageFromBubble(QPointer<QObject> context, ChatMessage message,
                                             std::shared_ptr<VoicePlaybackController> controller,
                                             std::shared_ptr<VoicePlayedMarks> marks, bool isOutgoing)
{
    try {
        auto toggling = controller->toggle(message);
        const VoicePlaybackOutcome outcome = co_await std::move(toggling);
        // A pause does not count as played, nor does an unchanged tap: one without a key, still
        // loading or overtaken.
        const bool began = outcome == VoicePlaybackOutcome::started || outcome == VoicePlaybackOutcome::resumed;
        if (!isOutgoing && began && marks) {
            auto marking = marks->mark(message);
            co_await std::move(marking);
        }
    } catch (...) {
        // The QPointer turns null when its object is destroyed during a wait, so it is tested
        // before the texts are looked up through it.
        if (!context)
            co_return;
        const AppLocalizations texts = appTextsOf(context);
        const QString fallback = texts.pick("语音播放失败", "Couldn't play this voice message");
        ErrorMessageOptions options;
        options.genericFallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
        const std::optional<QString> text = errorMessageOfException(std::current_exception(), fallback, options);
        showToast(text.value_or(fallback));
    }
}

}  // namespace quillo
