/*
 * Runs one chat video from finding its source to disposing its player. create builds the object
 * and calls begin, which hooks up the signals and starts openLoop as a detached task. openLoop
 * resolves a source, pins it if it is a cached file, opens it in the player and, for a local file,
 * starts capture as a second detached task. Both tasks hold a shared_ptr to the playback, and they
 * test closed_ after waits because close can run while they are suspended. A failure ends in fail,
 * which sets the error text and emits changed.
 */
#include "lib/media/chat_video_playback.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/mpv_player.h"
#include "lib/media/upload_progress.h"
#include "lib/media/upload_service.h"
#include "lib/media/video_playback_coordinator.h"
#include "lib/media/video_thumbnail_cache.h"

namespace quillo {
namespace {

constexpr std::chrono::milliseconds kStartTimeout{10000};
constexpr std::chrono::milliseconds kOpenTimeout{30000};
constexpr std::chrono::milliseconds kDisposeTimeout{5000};
const QString kTag = QStringLiteral("ChatVideoPlayer");

template <typename T> std::shared_ptr<T> lookUpIfRegistered()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<T>())
        return nullptr;
    return locator.get<T>();
}

// Thrown by nobody: openLoop wraps it in an exception_ptr when no source is found, so that fail
// handles this case like a player error.
class VideoSourceUnavailable : public std::runtime_error {
public:
    VideoSourceUnavailable() : std::runtime_error("Video source is unavailable") {}
};

// The coroutine frame owns the player, which keeps it alive until its dispose has finished, even
// when the playback is already gone.
QCoro::Task<void> disposePlayer(std::unique_ptr<MpvPlayer> player)
{
    auto disposing = player->dispose(kDisposeTimeout);
    co_await std::move(disposing);
}

}  // namespace

bool isRemoteVideoSource(const QString& source)
{
    return source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://")) ||
           source.startsWith(QLatin1String("blob:"));
}

std::shared_ptr<ChatVideoPlayback> ChatVideoPlayback::create(ChatMessage message, ChatVideoPlaybackOptions options)
{
    // begin is separate from the constructor because it calls shared_from_this, which needs a
    // shared_ptr to own the object already. The constructor is private, so make_shared could not
    // reach it.
    std::shared_ptr<ChatVideoPlayback> playback(new ChatVideoPlayback(std::move(message), std::move(options)));
    playback->begin();
    return playback;
}

ChatVideoPlayback::ChatVideoPlayback(ChatMessage message, ChatVideoPlaybackOptions options)
    : message_(std::move(message)), options_(std::move(options))
{
    // A missing or blank id becomes an empty string, which the other methods read as "no
    // attachment".
    attachmentId_ = message_->attachmentId().value_or(QString()).trimmed();
    MpvPlayerOptions playerOptions;
    playerOptions.clock = options_.clock;
    player_ = std::make_unique<MpvPlayer>(playerOptions);
    cache_ = options_.cache;
    thumbnails_ = options_.thumbnails;
    coordinator_ = options_.coordinator;
    uploads_ = options_.uploads;
    // Services passed in the options win over registered ones. With lookUpServices false, a null
    // service stays null and its step is skipped.
    if (options_.lookUpServices) {
        if (!cache_)
            cache_ = lookUpIfRegistered<AttachmentCache>();
        if (!thumbnails_)
            thumbnails_ = lookUpIfRegistered<VideoThumbnailCache>();
        if (!coordinator_)
            coordinator_ = lookUpIfRegistered<VideoPlaybackCoordinator>();
        if (!uploads_)
            uploads_ = lookUpIfRegistered<UploadService>();
    }
}

ChatVideoPlayback::~ChatVideoPlayback()
{
    // openLoop and capture hold references, so this runs after both have let go. close must not
    // use shared_from_this, which throws during destruction.
    close();
}

Clock& ChatVideoPlayback::clock() const
{
    return options_.clock ? *options_.clock : appClock();
}

void ChatVideoPlayback::begin()
{
    AppLifecycleSource* lifecycle = options_.lifecycle ? options_.lifecycle : &appLifecycle();
    connect(lifecycle, &AppLifecycleSource::stateChanged, this, &ChatVideoPlayback::onLifecycle);
    if (cache_)
        connect(cache_.get(), &AttachmentCache::changed, this, &ChatVideoPlayback::onCacheChanged);
    // A QCoro task runs at once up to its first suspension, so part of openLoop may be over before
    // create returns. A listener attached afterwards should read the current state as well as wait
    // for changed.
    startDetached(openLoop(shared_from_this()), kTag, QStringLiteral("open"));
}

std::optional<double> ChatVideoPlayback::progress() const
{
    return uploadProgressFraction(transfer_);
}

void ChatVideoPlayback::onLifecycle(AppLifecycleState state)
{
    // Coming back does not resume: the user plays it again.
    if (state == AppLifecycleState::Resumed || closed_)
        return;
    startDetached(player_->pause(kStartTimeout), kTag, QStringLiteral("pause"));
}

void ChatVideoPlayback::onCacheChanged()
{
    if (closed_ || attachmentId_.isEmpty() || !cache_)
        return;
    // The slot is told no attachment id, so it compares this attachment's own state with the last
    // one seen. Without that, transfers of other attachments would also emit changed.
    const AttachmentTransferState state = cache_->transferStateOf(attachmentId_);
    if (state.status == transfer_.status && state.receivedBytes == transfer_.receivedBytes &&
        state.totalBytes == transfer_.totalBytes)
        return;
    transfer_ = state;
    emit changed();
}

QCoro::Task<std::optional<QString>> ChatVideoPlayback::resolveSource()
{
    if (!attachmentId_.isEmpty() && cache_) {
        std::optional<CachedAttachment> entry = cache_->cachedEntry(attachmentId_);
        if (!entry) {
            const AttachmentDownloadRequest request = attachmentDownloadRequestOf(message_);
            auto fetching = cache_->fetch(request, AttachmentCachePriority::foreground);
            entry = co_await std::move(fetching);
        }
        // With a cache, a download that yields nothing ends the search; the signed URL and the
        // message's URL are not tried. Without a cache, an absent or empty signed URL does fall
        // through to the message's URL.
        if (!entry)
            co_return std::nullopt;
        co_return entry->path;
    }
    if (!attachmentId_.isEmpty() && uploads_) {
        auto signing = uploads_->signedUrl(attachmentId_);
        const std::optional<QString> url = co_await std::move(signing);
        if (url && !url->isEmpty())
            co_return url;
    }
    const QString url = message_->mediaUrl().value_or(QString()).trimmed();
    if (url.isEmpty())
        co_return std::nullopt;
    co_return url;
}

void ChatVideoPlayback::pinSource(const QString& source)
{
    // The last test keeps acquire and release paired: an id that is already pinned is not acquired
    // a second time, as releasePin gives back just one.
    if (isRemoteVideoSource(source) || attachmentId_.isEmpty() || !cache_ || pinnedAttachmentId_ == attachmentId_)
        return;
    releasePin();
    cache_->acquire(attachmentId_);
    pinnedAttachmentId_ = attachmentId_;
}

void ChatVideoPlayback::releasePin()
{
    if (!pinnedAttachmentId_)
        return;
    if (cache_)
        cache_->release(*pinnedAttachmentId_);
    // Clearing the id makes a repeated call do nothing, so fail, close and the retry can each call
    // this without knowing whether a pin is held.
    pinnedAttachmentId_.reset();
}

QCoro::Task<void> ChatVideoPlayback::openLoop(std::shared_ptr<ChatVideoPlayback> self)
{
    // Limits the loop to two passes: a second failure to open goes to fail.
    bool retried = false;
    while (true) {
        std::optional<QString> source;
        try {
            auto resolving = self->resolveSource();
            source = co_await std::move(resolving);
        } catch (...) {
            self->fail(std::current_exception());
            co_return;
        }
        if (self->closed_)
            co_return;
        if (!source || source->isEmpty()) {
            self->fail(std::make_exception_ptr(VideoSourceUnavailable()));
            co_return;
        }
        self->source_ = source;
        self->pinSource(*source);
        const bool local = !isRemoteVideoSource(*source);
        try {
            if (self->coordinator_) {
                auto activating = self->coordinator_->activate(self->player_.get());
                co_await std::move(activating);
            }
            if (!self->player_->isStarted()) {
                auto starting = self->player_->start(kStartTimeout);
                co_await std::move(starting);
            }
            if (self->closed_)
                co_return;
            const QString path = *source;
            auto opening = self->player_->open(path, true, kOpenTimeout);
            co_await std::move(opening);
            if (self->closed_)
                co_return;
            // Detached, so loading ends now instead of waiting for the still.
            if (local)
                startDetached(capture(self), kTag, QStringLiteral("capture"));
            self->loading_ = false;
            emit self->changed();
            co_return;
        } catch (...) {
            if (self->closed_)
                co_return;
            // A retry helps only when the file can be fetched anew, so it needs a local source, an
            // attachment id and a cache. A remote URL that does not open fails on the first pass.
            if (retried || !local || self->attachmentId_.isEmpty() || !self->cache_) {
                self->fail(std::current_exception());
                co_return;
            }
            debugLog(QStringLiteral("[ChatVideoPlayer] the cached file did not open, downloading again: %1")
                         .arg(describeError(std::current_exception())));
        }
        // A damaged cached file: thrown away and downloaded once more.
        retried = true;
        // The pin goes first: the playback no longer holds the file when it is evicted, and
        // pinSource takes a new pin on the second pass instead of returning early. This stands
        // after the try block because co_await is not allowed in a catch handler.
        self->releasePin();
        auto evicting = self->cache_->evict(self->attachmentId_);
        co_await std::move(evicting);
        if (self->closed_)
            co_return;
    }
}

void ChatVideoPlayback::fail(std::exception_ptr error)
{
    if (closed_)
        return;
    releasePin();
    const AppLocalizations texts = currentAppTexts();
    const QString fallback = texts.pick("视频播放失败", "Couldn't play this video");
    ErrorMessageOptions options;
    options.genericFallback = texts.pick("出错了，请重试。", "Something went wrong. Please try again.");
    loading_ = false;
    // The text is never absent after a failure: when the exception gives no message, the fallback
    // is used. It is set together with loading_ before the single changed below, so listeners see
    // both at once.
    errorText_ = errorMessageOfException(error, fallback, options).value_or(fallback);
    debugLog(QStringLiteral("[ChatVideoPlayer] playing failed: %1").arg(describeError(error)));
    emit changed();
}

QCoro::Task<void> ChatVideoPlayback::capture(std::shared_ptr<ChatVideoPlayback> self)
{
    try {
        if (self->attachmentId_.isEmpty() || !self->thumbnails_ ||
            self->thumbnails_->cachedThumbnail(self->attachmentId_)) {
            // Done without captureRan_ marks a skipped capture; the flag below is set just when
            // attempts begin.
            self->captureDone_ = true;
            co_return;
        }
        self->captureRan_ = true;
        Clock& clock = self->clock();
        // The deadline is tested before an attempt, not during it, so the last one may run past
        // it. If attempts take their full 400 ms with 80 ms pauses, they start at 0, 480 and 960
        // ms; the next test, at 1440 ms, is past the 1200 ms window.
        const auto deadline = clock.now() + std::chrono::duration_cast<std::chrono::microseconds>(kCaptureWindow);
        QByteArray bytes;
        while (!self->closed_ && clock.now() < deadline) {
            try {
                auto shooting = self->player_->screenshot(kCaptureAttempt);
                bytes = co_await std::move(shooting);
            } catch (...) {
                // A failed screenshot counts as an empty one, so the loop tries again while time
                // remains.
                bytes.clear();
            }
            if (!bytes.isEmpty() || self->closed_)
                break;
            // A pause that the close ends early.
            Completer<void> paused;
            // The list lets close complete this pause, while the timer holds its own copy. Either
            // may come first, so both test isCompleted before completing it.
            self->pauses_.push_back(paused);
            const std::unique_ptr<ClockTimer> timer = clock.start(kCapturePause, [paused]() mutable {
                if (!paused.isCompleted())
                    paused.complete();
            });
            co_await paused.future();
            std::erase_if(self->pauses_, [](const Completer<void>& pause) { return pause.isCompleted(); });
        }
        // A still that arrives after the close is dropped too: player_ may by then be the
        // replacement made in close, whose size and duration do not belong to this video.
        if (bytes.isEmpty() || self->closed_) {
            self->captureDone_ = true;
            co_return;
        }
        const MpvVideoParams params = self->player_->videoParams();
        std::optional<qint64> width;
        std::optional<qint64> height;
        if (params.shownWidth() >= 1)
            width = params.shownWidth();
        if (params.shownHeight() >= 1)
            height = params.shownHeight();
        std::optional<qint64> durationMs = self->message_->durationMs();
        // The player's duration replaces the message's if it is at least one millisecond; 999
        // microseconds divide to 0 and leave the message's value.
        const qint64 playerMs = self->player_->durationMicros() / 1000;
        if (playerMs >= 1)
            durationMs = playerMs;
        const QString key = self->attachmentId_;
        auto storing = self->thumbnails_->storeCaptured(key, bytes, durationMs, height, width);
        co_await std::move(storing);
    } catch (...) {
        debugLog(QStringLiteral("[ChatVideoPlayer] thumbnail capture failed: %1")
                     .arg(describeError(std::current_exception())));
    }
    self->captureDone_ = true;
}

void ChatVideoPlayback::close()
{
    if (closed_)
        return;
    // Set before the teardown, so that a second close returns at once and tasks resuming later see
    // it. The next line drops the listeners of changed, so the close itself is not announced.
    closed_ = true;
    disconnect(this, nullptr, nullptr, nullptr);
    QObject::disconnect(&appLifecycle(), nullptr, this, nullptr);
    if (options_.lifecycle)
        QObject::disconnect(options_.lifecycle, nullptr, this, nullptr);
    if (cache_)
        QObject::disconnect(cache_.get(), nullptr, this, nullptr);
    releasePin();
    for (Completer<void>& pause : pauses_) {
        if (!pause.isCompleted())
            pause.complete();
    }
    pauses_.clear();
    // Must come before player_ is moved from and replaced below, since the coordinator is given
    // the player by its address.
    if (coordinator_)
        coordinator_->release(player_.get());
    if (player_ && player_->isStarted()) {
        // The open or capture still running hold the playback and see it closed.
        auto player = std::make_shared<std::unique_ptr<MpvPlayer>>(std::move(player_));
        // player() and the suspended tasks dereference player_, so it must not stay null after the
        // move. A player that was never started skips this branch and is freed with the playback.
        player_ = std::make_unique<MpvPlayer>();
        startDetached(disposePlayer(std::move(*player)), kTag, QStringLiteral("dispose"));
    }
}

}  // namespace quillo
