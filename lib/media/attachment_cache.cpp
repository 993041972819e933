/*
 * Keeps attachments and thumbnails on disk in a folder that depends on server, tenant and user,
 * with an index in memory that is saved after changes. ensureReady() opens that index, letting
 * callers share one opening and waiting out a clear. schedulePersist() delays a save, and the
 * writes then run one after another through writeChain_. clear() raises generation_, which makes
 * openings and queued writes drop their results, and waits for them before deleting the folder.
 * Eviction removes the least recently used items when the total size exceeds the budget.
 */
#include "lib/media/attachment_cache.h"

#include "lib/app/app_lifecycle.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/http/http_types.h"
#include "lib/transport/stores/secure_store.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("AttachmentCache");

// What the opening's worker gave: the index, or why the folders failed.
struct OpenOutcome {
    AttachmentIndexLoad load;
    std::optional<QString> failure;
};

// Turns an exception into a value, so it crosses from the worker thread as plain text; open()
// throws it again as AttachmentCacheError.
OpenOutcome openOnWorker(AttachmentCacheFolders folders, qint64 nowMicros)
{
    OpenOutcome outcome;
    try {
        outcome.load = openAttachmentCacheFolders(folders, nowMicros);
    } catch (const std::exception& error) {
        outcome.failure = QString::fromUtf8(error.what());
    }
    return outcome;
}

bool removeFolder(QString path)
{
    return QDir(path).removeRecursively();
}

// Strips all trailing slashes and backslashes: "/data/app//" gives "/data/app". A bare "/" becomes
// empty, which both callers treat as having no folder.
QString withoutTrailingSeparators(QString text)
{
    while (text.endsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('\\')))
        text.chop(1);
    return text;
}

struct EvictionCandidate {
    QString key;
    qint64 lastAccess = 0;
    qint64 sizeBytes = 0;
    bool thumbnail = false;
};

}  // namespace

AttachmentCache::AttachmentCache(std::shared_ptr<UploadService> uploads, std::shared_ptr<SecureStore> secureStore,
                                 std::shared_ptr<TenantEndpointStore> endpoints, AttachmentCacheOptions options)
    : uploads_(std::move(uploads)), secureStore_(std::move(secureStore)), endpoints_(std::move(endpoints)),
      options_(std::move(options))
{
    // The chain starts out completed, since the first write waits for its predecessor and a clear
    // waits for the last write; both would hang otherwise.
    writeChain_.complete();
    AppLifecycleSource* lifecycle = options_.lifecycle;
    if (!lifecycle)
        lifecycle = &appLifecycle();
    connect(lifecycle, &AppLifecycleSource::stateChanged, this,
            [this](AppLifecycleState state) { onAppLifecycleChanged(state); });
}

AttachmentCache::~AttachmentCache() = default;

Clock& AttachmentCache::clock() const
{
    return options_.clock ? *options_.clock : appClock();
}

qint64 AttachmentCache::nowMicros() const
{
    if (options_.wallMicros)
        return options_.wallMicros();
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

// The counter tells apart stamps taken in the same microsecond, such as 1700000000000000.4 and
// 1700000000000000.5, so temporary index files of one cache do not collide.
QString AttachmentCache::nextStamp()
{
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    return QString::number(micros) + QLatin1Char('.') + QString::number(tempCounter_++);
}

// Trims the parts and joins them with bars: server S, tenant acme and user u7 give S|acme|u7, and
// without a tenant S||u7. A missing or blank user gives no scope, and open() then opens nothing.
QCoro::Task<std::optional<QString>> AttachmentCache::scopeKey()
{
    auto userLookup = readCurrentUserId(*secureStore_);
    const std::optional<QString> userId = co_await std::move(userLookup);
    if (!userId || userId->trimmed().isEmpty())
        co_return std::nullopt;
    auto baseLookup = endpoints_->apiBaseUrl();
    const QString baseUrl = co_await std::move(baseLookup);
    auto codeLookup = endpoints_->tenantCode();
    const std::optional<QString> tenantCode = co_await std::move(codeLookup);
    const QString scope = baseUrl.trimmed() + QLatin1Char('|') + tenantCode.value_or(QString()).trimmed() +
                          QLatin1Char('|') + userId->trimmed();
    co_return scope;
}

// Joins the opening in progress or starts one. Returning does not prove that the cache is ready:
// without a user or a base folder open() ends quietly, so callers still have to cope with ready_
// being false. If the opening throws, its waiters get the exception.
QCoro::Task<void> AttachmentCache::ensureReady()
{
    if (clearing_) {
        const Completer<void> clearing = *clearing_;
        auto waitForClear = clearing.future();
        co_await std::move(waitForClear);
    }
    if (ready_)
        co_return;
    Completer<void> opening;
    if (opening_) {
        opening = *opening_;
    } else {
        opening_ = opening;
        startDetached(runOpen(++openAttempt_, opening), kTag, QStringLiteral("open"));
    }
    auto waitForOpen = opening.future();
    co_await std::move(waitForOpen);
}

QCoro::Task<void> AttachmentCache::runOpen(quint64 attempt, Completer<void> done)
{
    std::exception_ptr failure;
    try {
        auto opening = open();
        co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    // Dropped before the waiters resume, so after a failure or a quiet end the next ensureReady()
    // starts afresh. The attempt number keeps this run from removing the record of a later one.
    if (openAttempt_ == attempt)
        opening_.reset();
    if (failure)
        done.completeError(failure);
    else
        done.complete();
}

QCoro::Task<void> AttachmentCache::open()
{
    const quint64 generation = generation_;
    auto scopeLookup = scopeKey();
    const std::optional<QString> scope = co_await std::move(scopeLookup);
    if (generation != generation_ || !scope || scope->isEmpty())
        co_return;
    const QString base = withoutTrailingSeparators(
        options_.supportFolder ? options_.supportFolder()
                               : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
    if (base.trimmed().isEmpty())
        co_return;
    const AttachmentCacheFolders folders = AttachmentCacheFolders::of(base, *scope);
    // Set before the worker touches the disk, so a clear that arrives during the opening knows
    // which folder to remove.
    scope_ = scope;
    folders_ = folders;
    QFuture<OpenOutcome> work = QtConcurrent::run(&openOnWorker, folders, nowMicros());
    const OpenOutcome outcome = co_await work;
    if (generation != generation_)
        co_return;
    if (outcome.failure)
        throw AttachmentCacheError(outcome.failure->toStdString());
    entries_ = outcome.load.entries;
    thumbnails_ = outcome.load.thumbnails;
    transfers_.clear();
    if (outcome.load.discarded)
        debugLog(QStringLiteral("[AttachmentCache] invalid index discarded: ") + *outcome.load.discarded);
    // Must precede the next two calls, which do nothing while the cache is not ready.
    ready_ = true;
    evictOverBudget(std::nullopt);
    schedulePersist();
    emit changed();
}

QCoro::Task<std::optional<CachedAttachment>> AttachmentCache::entryAsync(QString attachmentId)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    co_return cachedEntry(attachmentId);
}

// Answers from memory and checks the file on disk, but does not open the cache; entryAsync() does
// that first. An entry recorded with 1000 bytes whose file is gone or has 400 is dropped with its
// transfer state, and counts as a miss.
std::optional<CachedAttachment> AttachmentCache::cachedEntry(const QString& attachmentId)
{
    const QString id = attachmentId.trimmed();
    if (id.isEmpty() || !ready_)
        return std::nullopt;
    const auto found = entries_.constFind(id);
    if (found == entries_.constEnd())
        return std::nullopt;
    const CachedAttachment entry = found.value();
    const QFileInfo info(entry.path);
    if (info.isFile() && info.size() == entry.sizeBytes)
        return touch(entry);
    entries_.remove(id);
    transfers_.remove(id);
    schedulePersist();
    deleteFileQuietly(entry.path);
    return std::nullopt;
}

CachedAttachment AttachmentCache::touch(const CachedAttachment& entry)
{
    const qint64 now = nowMicros();
    // Skips refreshes closer together than the interval, so repeated reads don't each cause a
    // save. The absolute difference also corrects a stamp far in the future, as left when the
    // clock is set back.
    if (std::abs(entry.lastAccess - now) < kTouchIntervalMicros)
        return entry;
    CachedAttachment touched = entry;
    touched.lastAccess = now;
    entries_.insert(touched.attachmentId, touched);
    schedulePersist();
    return touched;
}

AttachmentTransferState AttachmentCache::transferStateOf(const QString& attachmentId) const
{
    const QString id = attachmentId.trimmed();
    if (id.isEmpty())
        return AttachmentTransferState::idle();
    return transfers_.value(id, AttachmentTransferState::idle());
}

void AttachmentCache::acquire(const QString& attachmentId)
{
    const QString id = attachmentId.trimmed();
    if (!id.isEmpty())
        pins_.insert(id, pins_.value(id) + 1);
}

// Two acquires need two releases. The last one erases the key instead of storing zero, because
// eviction asks only whether the key is present. Releasing an id without a pin does nothing, which
// also covers pins wiped by a clear.
void AttachmentCache::release(const QString& attachmentId)
{
    const QString id = attachmentId.trimmed();
    const auto found = pins_.find(id);
    if (found == pins_.end())
        return;
    if (found.value() <= 1)
        pins_.erase(found);
    else
        --found.value();
}

QCoro::Task<void> AttachmentCache::evict(QString attachmentId)
{
    const QString id = attachmentId.trimmed();
    if (id.isEmpty())
        co_return;
    auto ready = ensureReady();
    co_await std::move(ready);
    const std::optional<CachedAttachment> entry =
        entries_.contains(id) ? std::optional<CachedAttachment>(entries_.take(id)) : std::nullopt;
    if (entry)
        deleteFileQuietly(entry->path);
    transfers_.remove(id);
    schedulePersist();
    emit changed();
}

QCoro::Task<std::optional<QString>> AttachmentCache::localPathOf(QString attachmentId)
{
    const QString id = attachmentId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    auto signing = uploads_->signedUrl(id);
    co_return co_await std::move(signing);
}

// With a budget of 100 and items of 60, 50 and 30 from oldest to newest, the total is 140;
// removing the first leaves 80 and the loop stops. If that first one is pinned, the second goes
// instead, leaving 90.
void AttachmentCache::evictOverBudget(const std::optional<QString>& protectedKey)
{
    if (!ready_ || !folders_)
        return;
    qint64 total = 0;
    for (const CachedAttachment& entry : std::as_const(entries_))
        total += entry.sizeBytes;
    for (const CachedThumbnail& thumbnail : std::as_const(thumbnails_))
        total += thumbnail.sizeBytes;
    if (total <= options_.budgetBytes)
        return;
    std::vector<EvictionCandidate> candidates;
    candidates.reserve(entries_.size() + thumbnails_.size());
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it)
        candidates.push_back({it.key(), it->lastAccess, it->sizeBytes, false});
    for (auto it = thumbnails_.cbegin(); it != thumbnails_.cend(); ++it)
        candidates.push_back({it.key(), it->lastAccess, it->sizeBytes, true});
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.lastAccess < b.lastAccess; });
    for (const EvictionCandidate& candidate : candidates) {
        if (total <= options_.budgetBytes)
            break;
        // Skipped items still count toward the total, so newer ones may go in their place, and the
        // cache can stay over budget when too much is in use.
        if ((protectedKey && candidate.key == *protectedKey) || pins_.contains(candidate.key) ||
            tasks_.contains(candidate.key))
            continue;
        if (candidate.thumbnail) {
            const CachedThumbnail thumbnail = thumbnails_.take(candidate.key);
            deleteFileQuietly(folders_->thumbs + QLatin1Char('/') + thumbnail.fileName);
        } else {
            deleteFileQuietly(entries_.take(candidate.key).path);
        }
        total -= candidate.sizeBytes;
    }
}

void AttachmentCache::schedulePersist()
{
    if (!ready_)
        return;
    persistTimer_ = clock().start(kPersistDelay, [this] {
        // The handle goes first; the callback may not touch its closure after.
        AttachmentCache* self = this;
        self->persistTimer_.reset();
        startDetached(self->persistIndex(), kTag, QStringLiteral("persist"));
    });
}

QCoro::Task<void> AttachmentCache::persistIndex()
{
    if (!ready_ || !folders_)
        co_return;
    const quint64 generation = generation_;
    // Serialised now, on this thread: the write must hold the state of this moment.
    QByteArray text = serializeAttachmentIndex(entries_, thumbnails_);
    // Each write waits for the one before it and becomes the predecessor of the next. The link is
    // swapped in before any wait, so saves A, B and C reach the disk in that order.
    const Completer<void> previous = writeChain_;
    Completer<void> done;
    writeChain_ = done;
    startDetached(writeLink(previous, done, generation, *folders_, std::move(text)), kTag,
                  QStringLiteral("index write"));
    auto written = done.future();
    co_await std::move(written);
}

QCoro::Task<void> AttachmentCache::writeLink(Completer<void> previous, Completer<void> done, quint64 generation,
                                             AttachmentCacheFolders folders, QByteArray text)
{
    auto waitForPrevious = previous.future();
    co_await std::move(waitForPrevious);
    // Checked after the wait, because a clear may have begun while this write was queued, and its
    // text then describes entries that are gone.
    if (generation == generation_) {
        const QString temporary = folders.root + QStringLiteral("/index.") + nextStamp() + QStringLiteral(".tmp");
        QFuture<std::optional<QString>> work =
            QtConcurrent::run(&writeAttachmentIndexFile, folders, std::move(text), temporary);
        const std::optional<QString> error = co_await work;
        if (error)
            debugLog(QStringLiteral("[AttachmentCache] persist failed: ") + *error);
    }
    // Completed even when the write failed or was skipped; otherwise later writes and a clear
    // would wait for ever.
    done.complete();
}

QCoro::Task<void> AttachmentCache::clear()
{
    Completer<void> clearing;
    if (clearing_) {
        clearing = *clearing_;
    } else {
        clearing_ = clearing;
        startDetached(runClear(clearing), kTag, QStringLiteral("clear"));
    }
    auto waitForClear = clearing.future();
    co_await std::move(waitForClear);
}

QCoro::Task<void> AttachmentCache::runClear(Completer<void> done)
{
    // Raised before any wait, so that whatever resumes during the waits below already sees that it
    // is outdated.
    ++generation_;
    ready_ = false;
    persistTimer_.reset();
    const QList<std::shared_ptr<AttachmentDownloadTask>> inFlight = tasks_.values();
    for (const auto& task : inFlight) {
        task->cancelled = true;
        if (task->cancellation)
            task->cancellation->cancel(QStringLiteral("Attachment cache cleared"));
        task->waiter.complete(std::nullopt);
    }
    tasks_.clear();
    foregroundQueue_.clear();
    prefetchQueue_.clear();
    entries_.clear();
    thumbnails_.clear();
    transfers_.clear();
    pins_.clear();

    // Copied because running_ may change while this coroutine is suspended, which could break a
    // loop over the map itself. Downloads, the last write and any opening must end before the
    // folder goes, or they could still put files into it.
    std::vector<Completer<void>> downloads;
    for (const auto& [key, running] : running_)
        downloads.push_back(running);
    for (const Completer<void>& running : downloads) {
        auto ended = running.future();
        co_await std::move(ended);
    }
    const Completer<void> lastWrite = writeChain_;
    auto written = lastWrite.future();
    co_await std::move(written);
    if (opening_) {
        const Completer<void> opening = *opening_;
        // A failed opening is no reason to stop clearing; only its end matters here.
        try {
            auto opened = opening.future();
            co_await std::move(opened);
        } catch (...) {
        }
    }

    // When no folder is known yet, it is worked out the way open() does it, so files from an
    // earlier run go too. If no scope can be found, the root stays empty and nothing is deleted.
    QString root;
    if (folders_) {
        root = folders_->root;
    } else {
        std::optional<QString> scope = scope_;
        if (!scope) {
            try {
                auto scopeLookup = scopeKey();
                scope = co_await std::move(scopeLookup);
            } catch (...) {
            }
        }
        const QString base = withoutTrailingSeparators(
            options_.supportFolder ? options_.supportFolder()
                                   : QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        if (scope && !scope->isEmpty() && !base.trimmed().isEmpty())
            root = AttachmentCacheFolders::of(base, *scope).root;
    }
    if (!root.isEmpty() && QFileInfo(root).isDir()) {
        // A cache of gigabytes takes a while to delete; not on this thread.
        QFuture<bool> removal = QtConcurrent::run(&removeFolder, root);
        const bool removed = co_await removal;
        if (!removed)
            debugLog(QStringLiteral("[AttachmentCache] clear failed: ") + QStringLiteral("cannot remove ") + root);
    }
    folders_.reset();
    scope_.reset();
    emit changed();
    // Reset before completing, so a waiter that resumes and calls ensureReady() starts a new
    // opening rather than waiting on the finished clear.
    clearing_.reset();
    done.complete();
}

// Any state other than Resumed ends prefetching, and coming back does not restart it here.
void AttachmentCache::onAppLifecycleChanged(AppLifecycleState state)
{
    if (state != AppLifecycleState::Resumed)
        cancelPrefetches();
}

}  // namespace quillo
