/*
 * Answers thumbnail and metadata requests from memory, then the disk cache, then by running a
 * hidden player over the source. Callers enter through lookUp(), which joins a running lookup or
 * starts a detached one; runLookup() tries thumbnailBytes(), falls back to runExtractor(), and
 * completes the shared early and full answers. The maps are shared by all of these coroutines, so
 * each takes the generation before waiting and compares it afterwards: a reset in between means
 * its result must not enter the maps. The extractor side, inspect(), opens the video, waits for
 * size and duration, pauses, seeks to the start and takes a screenshot.
 */
#include "lib/media/video_thumbnail_cache.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/mpv_player.h"

#include <algorithm>

namespace quillo {
namespace {

using namespace std::chrono_literals;

constexpr auto kReadyLimit = 1800ms;
constexpr auto kOpenLimit = 1800ms;
constexpr auto kEventLimit = 1800ms;
constexpr auto kPauseLimit = 500ms;
constexpr auto kSeekLimit = 700ms;
constexpr auto kFrameSettle = 80ms;
constexpr auto kScreenshotSpan = 1400ms;
constexpr auto kScreenshotLimit = 600ms;
constexpr auto kDisposeLimit = 700ms;

QCoro::Task<void> pauseFor(Clock& clock, std::chrono::milliseconds delay)
{
    // The callback holds its own copy of the completer, and the timer handle stays in this
    // coroutine's frame until the delay is over.
    Completer<void> done;
    const auto timer = clock.start(delay, [done]() mutable { done.complete(); });
    co_await done.future();
}

// The first report of a player's stream that passes `accept`, or, after the
// limit, whatever the player reads now.
template <typename Value> struct FirstReport {
    Completer<void> done;
    // Stays empty when the limit ended the wait, which tells the reader to ask the player itself.
    std::optional<Value> value;
    std::unique_ptr<ClockTimer> timer;
    QMetaObject::Connection connection;
};

// Ends the player without letting a time-out or a standard exception out, so a result already read
// is not lost to a failing clean-up.
QCoro::Task<void> disposePlayer(MpvPlayer& player)
{
    try {
        co_await player.dispose(kDisposeLimit);
    } catch (const MpvTimeout&) {
        // It ends on its worker.
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VideoThumbnailCache] dispose failed: %1").arg(describeError(error)));
    }
}

// Turns zero and negative readings into "unknown": 0 gives none, 1 gives 1.
std::optional<qint64> positive(qint64 value)
{
    if (value < 1)
        return std::nullopt;
    return value;
}

QCoro::Task<VideoMetadata> inspect(MpvPlayer& player, QString source, std::function<void(VideoMetadata)> onEarly,
                                   Clock& clock)
{
    co_await player.start(kReadyLimit);

    auto params = std::make_shared<FirstReport<MpvVideoParams>>();
    // Weak everywhere: the report owns its timer and its connection.
    const std::weak_ptr<FirstReport<MpvVideoParams>> paramsWait = params;
    params->connection = QObject::connect(
        &player, &MpvPlayer::videoParamsChanged, &player, [paramsWait](const MpvVideoParams& reported) {
            const auto report = paramsWait.lock();
            // A report without a usable size, such as 0x0, does not end the wait; the first one
            // with both sides at least 1 does, and later ones are ignored.
            if (!report || report->value || reported.shownWidth() <= 0 || reported.shownHeight() < 1)
                return;
            report->value = reported;
            report->done.complete();
        });
    // This limit starts before the open, so it runs alongside it: an open that takes 1000 ms
    // leaves 800 ms of the 1800 for the size to arrive.
    params->timer = clock.start(kEventLimit, [paramsWait] {
        if (const auto report = paramsWait.lock())
            report->done.complete();
    });
    auto duration = std::make_shared<FirstReport<qint64>>();
    const std::weak_ptr<FirstReport<qint64>> durationSeen = duration;
    duration->connection = QObject::connect(&player, &MpvPlayer::duration, &player, [durationSeen](qint64 micros) {
        const auto report = durationSeen.lock();
        if (!report || report->value || micros <= 0)
            return;
        report->value = micros;
        report->done.complete();
    });
    const std::weak_ptr<FirstReport<qint64>> durationWait = duration;
    duration->timer = clock.start(kEventLimit, [durationWait] {
        if (const auto report = durationWait.lock())
            report->done.complete();
    });

    // Both listeners are connected by now, so a size or duration reported while the file opens is
    // not missed.
    co_await player.open(source, true, kOpenLimit);
    co_await params->done.future();
    try {
        // A time-out here is tolerated, but another exception leaves inspect() and makes extract()
        // return the empty record.
        co_await player.pause(kPauseLimit);
    } catch (const MpvTimeout&) {
        // Counts as paused.
    }
    co_await duration->done.future();
    // After a time-out the value is still empty, and a late report would otherwise fill it between
    // the early and the final reading.
    QObject::disconnect(params->connection);
    QObject::disconnect(duration->connection);

    // Prefers what the player reads now and falls back to the first report, for each side on its
    // own. With a current reading of 0x0 and a report of 1920x1080, the result is 1920x1080;
    // without either, the side stays empty.
    const auto readSize = [&](VideoMetadata& into) {
        const MpvVideoParams current = params->value ? *params->value : player.videoParams();
        const MpvVideoParams now = player.videoParams();
        into.width = positive(now.shownWidth() >= 1 ? now.shownWidth() : current.shownWidth());
        into.height = positive(now.shownHeight() >= 1 ? now.shownHeight() : current.shownHeight());
    };
    const qint64 streamedMicros = duration->value.value_or(0);
    VideoMetadata early;
    readSize(early);
    const qint64 earlyMicros = streamedMicros > 0 ? streamedMicros : player.durationMicros();
    // The early answer goes out only when all three values are known. The division drops
    // fractions, so 2500000 microseconds give 2500 ms, while 999 give 0 and count as unknown.
    if (early.width && early.height && earlyMicros / 1000 > 0) {
        early.durationMs = earlyMicros / 1000;
        if (onEarly)
            onEarly(early);
    }

    // A failed seek does not end the run; the screenshot is then taken from wherever the player
    // stands.
    try {
        co_await player.seek(0ms, kSeekLimit);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VideoThumbnailCache] seek to first frame failed: %1").arg(describeError(error)));
    }
    co_await pauseFor(clock, kFrameSettle);

    std::optional<QByteArray> shot;
    const auto deadline = clock.now() + std::chrono::microseconds(kScreenshotSpan);
    // Only an empty picture is tried again; a time-out or an error ends the loop. Each try gets
    // the smaller of 600 ms and the time left of 1400. If empty pictures come back after 500 ms
    // each, the tries start at 0, 580 and 1160 ms, with limits of 600, 600 and 240 ms.
    while (clock.now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock.now());
        const auto limit = std::min<std::chrono::milliseconds>(left, kScreenshotLimit);
        try {
            QByteArray bytes = co_await player.screenshot(limit);
            if (!bytes.isEmpty()) {
                shot = std::move(bytes);
                break;
            }
        } catch (const MpvTimeout&) {
            break;
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[VideoThumbnailCache] screenshot failed: %1").arg(describeError(error)));
            break;
        }
        co_await pauseFor(clock, kFrameSettle);
    }

    VideoMetadata result;
    // Read again because the player may know the duration by now even if no report came in time;
    // the full record can therefore hold values that were too late for the early one.
    const qint64 micros = streamedMicros > 0 ? streamedMicros : player.durationMicros();
    result.durationMs = positive(micros / 1000);
    readSize(result);
    result.thumbnail = shot;
    co_return result;
}

}  // namespace

VideoFrameExtractor::~VideoFrameExtractor() = default;

MpvFrameExtractor::MpvFrameExtractor(Clock* clock) : clock_(clock) {}

QCoro::Task<VideoMetadata> MpvFrameExtractor::extract(QString source, std::function<void(VideoMetadata)> onEarly)
{
    // The same clock drives the player and the waits in inspect(), so a clock passed to the
    // constructor must outlive the run.
    Clock& clock = clock_ ? *clock_ : appClock();
    MpvPlayerOptions options;
    options.silent = true;
    options.clock = &clock;
    MpvPlayer player(options);
    VideoMetadata result;
    // C++ allows no co_await inside a catch block, so the failure is only noted there and the
    // player is disposed below on both paths.
    bool failed = false;
    try {
        result = co_await inspect(player, source, onEarly, clock);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VideoThumbnailCache] inspect failed: %1").arg(describeError(error)));
        failed = true;
    }
    co_await disposePlayer(player);
    if (failed)
        co_return VideoMetadata{};
    co_return result;
}

VideoThumbnailCache::VideoThumbnailCache(std::shared_ptr<AttachmentCache> cache,
                                         std::shared_ptr<VideoFrameExtractor> extractor)
    : cache_(std::move(cache)), extractor_(std::move(extractor))
{
    if (!extractor_)
        extractor_ = std::make_shared<MpvFrameExtractor>();
}

VideoThumbnailCache::~VideoThumbnailCache() = default;

std::optional<QByteArray> VideoThumbnailCache::cachedThumbnail(const QString& key) const
{
    const auto found = memory_.constFind(key);
    if (found == memory_.constEnd())
        return std::nullopt;
    return *found;
}

// Keeps memoryOrder_ and memory_ on the same set of keys, each listed once. A new key at the limit
// of 100 pushes out the oldest, while replacing the bytes of a known key leaves its age unchanged.
// An evicted key keeps its metadata_ record, from which runExtractor() can still answer.
void VideoThumbnailCache::storeInMemory(const QString& key, const QByteArray& bytes)
{
    if (!memory_.contains(key)) {
        if (memoryOrder_.size() >= kMemoryLimit)
            memory_.remove(memoryOrder_.takeFirst());
        memoryOrder_.append(key);
    }
    memory_.insert(key, bytes);
    emit changed();
}

void VideoThumbnailCache::forgetAttempt(const QString& key, const QString& source)
{
    // The source is compared so that an attempt noted for a different source of the same key
    // survives.
    const auto found = attemptedSource_.find(key);
    if (found != attemptedSource_.end() && *found == source)
        attemptedSource_.erase(found);
}

QCoro::Task<std::optional<QByteArray>> VideoThumbnailCache::thumbnailBytes(QString key)
{
    if (const std::optional<QByteArray> held = cachedThumbnail(key))
        co_return held;
    const quint64 generation = generation_;
    const std::shared_ptr<AttachmentCache> cache = cache_;
    const std::optional<CachedThumbnailInfo> entry = co_await cache->thumbnailOf(key);
    // Checked after every wait in this method, because a reset may have emptied the maps
    // meanwhile.
    if (!entry || generation != generation_)
        co_return std::nullopt;
    const std::optional<QByteArray> bytes = co_await cache->thumbnailBytes(key);
    if (generation != generation_ || !bytes || bytes->isEmpty())
        co_return std::nullopt;
    const bool decodable = co_await isDecodableImage(*bytes);
    if (generation != generation_)
        co_return std::nullopt;
    // A broken image is removed from disk and its attempt forgotten; otherwise runExtractor()
    // would take the source as done and not extract it again.
    if (!decodable) {
        attemptedSource_.remove(key);
        co_await cache->removeThumbnail(key);
        co_return std::nullopt;
    }
    metadata_.insert(key, VideoMetadata{entry->width, entry->height, entry->durationMs, *bytes});
    storeInMemory(key, *bytes);
    co_return bytes;
}

Completer<VideoMetadata> VideoThumbnailCache::lookUp(const QString& key, const QString& source)
{
    // Joined by key alone: a caller that names another source still gets the running lookup's
    // answer.
    if (const auto running = inFlight_.value(key))
        return running->full;
    if (memory_.contains(key)) {
        Completer<VideoMetadata> ready;
        const auto known = metadata_.constFind(key);
        if (known != metadata_.constEnd()) {
            ready.complete(*known);
        } else {
            // alias() can put a thumbnail in memory without a metadata record, so the answer may
            // hold the picture only.
            VideoMetadata onlyThumbnail;
            onlyThumbnail.thumbnail = memory_.value(key);
            ready.complete(onlyThumbnail);
        }
        return ready;
    }
    auto pair = std::make_shared<InFlight>();
    // Entered before the start, since the task may run to its end at once and remove the entry
    // itself; inserting afterwards would leave a finished lookup in the map. The local pair keeps
    // the answer reachable either way.
    inFlight_.insert(key, pair);
    startDetached(runLookup(key, source, generation_, pair), QStringLiteral("VideoThumbnailCache"),
                  QStringLiteral("lookup"));
    return pair->full;
}

QCoro::Task<void> VideoThumbnailCache::runLookup(QString key, QString source, quint64 generation,
                                                 std::shared_ptr<InFlight> pair)
{
    VideoMetadata result;
    try {
        const std::optional<QByteArray> bytes = co_await thumbnailBytes(key);
        // After a reset thumbnailBytes() also returns none, which would look like a plain miss and
        // start the extractor for the old generation.
        if (generation != generation_) {
            result = VideoMetadata{};
        } else if (!bytes) {
            result = co_await runExtractor(key, source, generation, pair);
        } else {
            const auto known = metadata_.constFind(key);
            if (known != metadata_.constEnd()) {
                result = *known;
            } else {
                result.thumbnail = *bytes;
            }
        }
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VideoThumbnailCache] lookup failed: %1").arg(describeError(error)));
        result = VideoMetadata{};
    }
    // After a reset a newer lookup may hold this key, so only our own pair is removed. It goes
    // before the completions, so that callers they resume do not join a finished lookup.
    if (inFlight_.value(key) == pair)
        inFlight_.remove(key);
    // Answers metadata() callers when no early report came, as after a disk hit or a failure.
    pair->early.complete(result);
    pair->full.complete(result);
}

QCoro::Task<VideoMetadata> VideoThumbnailCache::runExtractor(QString key, QString source, quint64 generation,
                                                             std::shared_ptr<InFlight> pair)
{
    const auto attempted = attemptedSource_.constFind(key);
    // Reached when this source already gave a thumbnail that is now gone from both memory and
    // disk: the kept record answers, or an empty one if there is none.
    if (attempted != attemptedSource_.constEnd() && *attempted == source) {
        const VideoMetadata known = metadata_.value(key);
        co_return known;
    }
    attemptedSource_.insert(key, source);
    VideoMetadata record;
    try {
        const std::shared_ptr<VideoFrameExtractor> extractor = extractor_;
        const std::function<void(VideoMetadata)> onEarly = [pair](VideoMetadata early) {
            pair->early.complete(std::move(early));
        };
        record = co_await extractor->extract(source, onEarly);
    } catch (const std::exception& error) {
        if (generation == generation_)
            forgetAttempt(key, source);
        debugLog(QStringLiteral("[VideoThumbnailCache] extractor failed: %1").arg(describeError(error)));
        co_return VideoMetadata{};
    }
    // The waiting callers still receive the record, but nothing of it is stored.
    if (generation != generation_)
        co_return record;
    metadata_.insert(key, record);
    const bool hasThumbnail = record.thumbnail && !record.thumbnail->isEmpty();
    if (hasThumbnail) {
        // Memory comes first, so listeners of changed() can read the thumbnail before the disk
        // write is done.
        storeInMemory(key, *record.thumbnail);
        const std::shared_ptr<AttachmentCache> cache = cache_;
        co_await cache->saveThumbnail(key, *record.thumbnail, record.durationMs, record.height, record.width);
    } else {
        // Size and duration stay in metadata_, but the next lookup may extract again. The empty
        // record that MpvFrameExtractor returns on failure ends up here too.
        forgetAttempt(key, source);
    }
    co_return record;
}

QCoro::Task<std::optional<QByteArray>> VideoThumbnailCache::thumbnailFor(QString key, QString source)
{
    if (const std::optional<QByteArray> held = cachedThumbnail(key))
        co_return held;
    const Completer<VideoMetadata> full = lookUp(key, source);
    const VideoMetadata result = co_await full.future();
    co_return result.thumbnail;
}

QCoro::Task<VideoMetadata> VideoThumbnailCache::metadata(QString key, QString source)
{
    const Completer<VideoMetadata> full = lookUp(key, source);
    // No entry means the answer came from memory or the lookup finished at once; the full answer
    // is then complete already.
    if (const auto running = inFlight_.value(key)) {
        // The early answer; it is the full one when that came first.
        const Completer<VideoMetadata> early = running->early;
        const VideoMetadata result = co_await early.future();
        co_return result;
    }
    const VideoMetadata result = co_await full.future();
    co_return result;
}

QCoro::Task<void> VideoThumbnailCache::storeCaptured(QString key, QByteArray bytes, std::optional<qint64> durationMs,
                                                     std::optional<qint64> height, std::optional<qint64> width)
{
    key = key.trimmed();
    if (key.isEmpty() || bytes.isEmpty())
        co_return;
    const quint64 generation = generation_;
    // The record takes width before height, while this method and saveThumbnail() take height
    // first; both have the same type, so a swap would compile.
    metadata_.insert(key, VideoMetadata{width, height, durationMs, bytes});
    storeInMemory(key, bytes);
    const std::shared_ptr<AttachmentCache> cache = cache_;
    co_await cache->saveThumbnail(key, bytes, durationMs, height, width);
    // A reset during the save cannot stop the write, so the stored thumbnail is taken out again
    // afterwards.
    if (generation != generation_)
        co_await cache->removeThumbnail(key);
}

QCoro::Task<void> VideoThumbnailCache::alias(QString fromKey, QString toKey)
{
    fromKey = fromKey.trimmed();
    toKey = toKey.trimmed();
    if (fromKey.isEmpty() || toKey.isEmpty() || fromKey == toKey)
        co_return;
    try {
        const quint64 generation = generation_;
        // Waits for a lookup of the old key, so that its result is there to be copied.
        if (const auto running = inFlight_.value(fromKey)) {
            const Completer<VideoMetadata> full = running->full;
            co_await full.future();
        }
        if (generation != generation_)
            co_return;
        const auto known = metadata_.constFind(fromKey);
        std::optional<QByteArray> bytes;
        if (known != metadata_.constEnd()) {
            // What the new key already has wins, for the record here and for the thumbnail below.
            if (!metadata_.contains(toKey))
                metadata_.insert(toKey, *known);
            bytes = known->thumbnail;
        }
        // The record may lack a picture that memory holds under the old key.
        if (!bytes || bytes->isEmpty())
            bytes = cachedThumbnail(fromKey);
        if (bytes && !bytes->isEmpty() && !memory_.contains(toKey))
            storeInMemory(toKey, *bytes);
        const std::shared_ptr<AttachmentCache> cache = cache_;
        // Runs even when memory had nothing to copy, since the thumbnail may exist on disk only.
        co_await cache->aliasThumbnail(fromKey, toKey);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[VideoThumbnailCache] alias failed: %1").arg(describeError(error)));
    }
}

void VideoThumbnailCache::reset()
{
    // Lookups still running see the new number after their next wait. They hold their own pair, so
    // clearing inFlight_ does not leave their callers without an answer. Thumbnails on disk are
    // not touched here.
    ++generation_;
    memory_.clear();
    memoryOrder_.clear();
    metadata_.clear();
    inFlight_.clear();
    attemptedSource_.clear();
    emit changed();
}

}  // namespace quillo
