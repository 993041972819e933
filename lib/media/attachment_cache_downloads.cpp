// The download side of the attachment cache: one task per attachment id, at
// most two running, foreground before prefetch, the newest prefetch first and
// at most 64 of them waiting; each fetches a signed URL, streams the file into
// a temporary, checks its length and moves it into place.
#include "lib/base/detached_task.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/upload_service.h"
#include "lib/models/chat_message.h"
#include "lib/transport/http/http_error.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("AttachmentCache");

// A std::exception_ptr can only be examined by rethrowing it, so it must not be null. Status 403
// alone gives true; a 404, a 500 or an exception of another type does not earn a second try in
// download().
bool isRefusal(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const HttpError& httpError) {
        return httpError.statusCode() == 403;
    } catch (...) {
        return false;
    }
}

// The fetch is taken by value and lives in this coroutine's frame until it ends. A prefetch has
// nobody waiting for its error, so a failed open and a failed download both stop here.
QCoro::Task<void> ignoreOutcome(QCoro::Task<std::optional<CachedAttachment>> fetching)
{
    try {
        co_await std::move(fetching);
    } catch (...) {
    }
}

}  // namespace

// Requests for one id share one task and its waiter. After ensureReady() there is no co_await
// until the task is found or inserted, and on the single UI thread this keeps two callers from
// creating a task each.
QCoro::Task<std::optional<CachedAttachment>> AttachmentCache::fetch(AttachmentDownloadRequest request,
                                                                    AttachmentCachePriority priority)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    if (!ready_)
        co_return std::nullopt;
    const QString id = request.attachmentId.trimmed();
    if (id.isEmpty())
        co_return std::nullopt;
    const std::optional<CachedAttachment> cached = cachedEntry(id);
    if (cached)
        co_return cached;
    std::shared_ptr<AttachmentDownloadTask> task = tasks_.value(id);
    if (!task) {
        task = std::make_shared<AttachmentDownloadTask>();
        request.attachmentId = id;
        task->request = std::move(request);
        task->priority = priority;
        task->generation = generation_;
        tasks_.insert(id, task);
        enqueue(task);
        pumpQueue();
    } else if (priority == AttachmentCachePriority::foreground) {
        // Decided before the priority changes, since the test reads the old one. A prefetch
        // already running is in neither queue and just gets the new priority, which spares it from
        // cancelPrefetches(); queueing it again would download the file twice.
        const bool waitingPrefetch =
            task->priority == AttachmentCachePriority::prefetch &&
            std::find(prefetchQueue_.begin(), prefetchQueue_.end(), task) != prefetchQueue_.end();
        task->priority = AttachmentCachePriority::foreground;
        if (waitingPrefetch) {
            unqueue(task);
            enqueue(task);
            pumpQueue();
        }
    } else if (task->priority == AttachmentCachePriority::prefetch) {
        // Asked for again: the row is on screen now, so it goes first among the prefetches.
        const auto found = std::find(prefetchQueue_.begin(), prefetchQueue_.end(), task);
        if (found != prefetchQueue_.end()) {
            // The back starts next and the front is dropped first. With P1, P2, P3 waiting, asking
            // for P1 again gives P2, P3, P1: P1 is the next prefetch to start and P2 is now the
            // oldest.
            prefetchQueue_.erase(found);
            prefetchQueue_.push_back(task);
        }
    }
    const Completer<std::optional<CachedAttachment>> waiter = task->waiter;
    auto waiting = waiter.future();
    const std::optional<CachedAttachment> result = co_await std::move(waiting);
    co_return result;
}

void AttachmentCache::prefetchMessage(const ChatMessage& message)
{
    if (message->isDeleted)
        return;
    if (message->type != QLatin1String("IMAGE") && message->type != QLatin1String("VOICE"))
        return;
    const std::optional<QString> id = messageAttachmentId(message);
    if (!id || id->trimmed().isEmpty())
        return;
    startDetached(ignoreOutcome(fetch(attachmentDownloadRequestOf(message), AttachmentCachePriority::prefetch)), kTag,
                  QStringLiteral("prefetch"));
}

std::shared_ptr<AttachmentDownloadTask> AttachmentCache::taskFor(const QString& attachmentId) const
{
    return tasks_.value(attachmentId.trimmed());
}

void AttachmentCache::cancelPrefetchOf(const ChatMessage& message)
{
    const std::optional<QString> id = messageAttachmentId(message);
    if (!id)
        return;
    const std::shared_ptr<AttachmentDownloadTask> task = taskFor(*id);
    if (task && task->priority == AttachmentCachePriority::prefetch)
        cancelTask(task);
}

void AttachmentCache::enqueue(const std::shared_ptr<AttachmentDownloadTask>& task)
{
    if (task->priority == AttachmentCachePriority::foreground) {
        foregroundQueue_.push_back(task);
        return;
    }
    prefetchQueue_.push_back(task);
    while (int(prefetchQueue_.size()) > kMaxQueuedPrefetches) {
        // The oldest waiting prefetch is for rows the user has long scrolled past.
        const std::shared_ptr<AttachmentDownloadTask> oldest = prefetchQueue_.front();
        prefetchQueue_.pop_front();
        cancelTask(oldest);
    }
}

void AttachmentCache::unqueue(const std::shared_ptr<AttachmentDownloadTask>& task)
{
    for (auto* queue : {&foregroundQueue_, &prefetchQueue_}) {
        const auto found = std::find(queue->begin(), queue->end(), task);
        if (found != queue->end()) {
            queue->erase(found);
            return;
        }
    }
}

// Runs after a task is queued and when a slot comes free. With A and B in the foreground queue, P1
// and then P2 in the prefetch queue and nothing running, A and B start; the next free slot takes
// P2, the one after it P1.
void AttachmentCache::pumpQueue()
{
    if (!ready_)
        return;
    while (runningCount_ < kMaxRunningDownloads && !(foregroundQueue_.empty() && prefetchQueue_.empty())) {
        std::shared_ptr<AttachmentDownloadTask> task;
        if (!foregroundQueue_.empty()) {
            task = foregroundQueue_.front();
            foregroundQueue_.pop_front();
        } else {
            task = prefetchQueue_.back();
            prefetchQueue_.pop_back();
        }
        if (task->cancelled)
            continue;
        // Count and map entry come before the start, because a QCoro coroutine runs at once up to
        // its first suspension: runDownload() may look up its key, lower the count and call
        // pumpQueue() again before startDetached() returns.
        ++runningCount_;
        const quint64 key = nextRunningKey_++;
        running_.emplace(key, Completer<void>());
        startDetached(runDownload(task, key), kTag, QStringLiteral("download"));
    }
}

QCoro::Task<void> AttachmentCache::runDownload(std::shared_ptr<AttachmentDownloadTask> task, quint64 key)
{
    try {
        auto downloading = download(task);
        co_await std::move(downloading);
    } catch (...) {
        // download() ends every task itself; nothing else can escape it.
    }
    const auto found = running_.find(key);
    // Copied out, as erase() destroys the completer in the map. The slot is given back before
    // complete(), so whoever waits for the end finds this download gone from running_ and from the
    // count.
    Completer<void> ended = found->second;
    running_.erase(found);
    --runningCount_;
    ended.complete();
    pumpQueue();
}

// Asked again after a suspension, since a cancel or a clear can come in while download() waits. A
// missing token counts as not cancelled.
bool AttachmentCache::isCurrent(const AttachmentDownloadTask& task) const
{
    return !task.cancelled && !(task.cancellation && task.cancellation->isCancelled()) &&
           task.generation == generation_;
}

QCoro::Task<void> AttachmentCache::download(std::shared_ptr<AttachmentDownloadTask> task)
{
    if (!folders_ || generation_ != task->generation || task->cancelled) {
        finishTask(task);
        co_return;
    }
    const QString id = task->request.attachmentId;
    const AttachmentCacheFolders folders = *folders_;
    const QString fileName = attachmentFileName(task->request);
    const QString target = folders.content + QLatin1Char('/') + fileName;
    const QString temporary = target + QLatin1Char('.') + nextStamp() + QStringLiteral(".part");
    auto cancellation = std::make_shared<HttpCancelToken>();
    task->cancellation = cancellation;
    transfers_.insert(id, AttachmentTransferState{AttachmentCacheTransferStatus::downloading, 0,
                                                  task->request.sizeBytes.value_or(0), nullptr});
    emit changed();
    task->lastNotified.reset();
    // No byte count is -1, so a first report of 0 bytes still counts as new in
    // onDownloadProgress(), and the empty lastNotified lets it through without waiting.
    task->lastReceived = -1;
    task->lastTotal = 0;

    std::exception_ptr failure;
    try {
        bool retried = false;
        while (true) {
            // Stands outside the inner try, so an error from signedUrl(), like a blank address,
            // leaves the loop for the outer catch without a second try.
            auto urlLookup = uploads_->signedUrl(id);
            const std::optional<QString> url = co_await std::move(urlLookup);
            if (!url || url->trimmed().isEmpty())
                throw AttachmentCacheError("Signed attachment URL is unavailable");
            std::exception_ptr transferError;
            try {
                const HttpProgress progress = [this, task](qint64 received, qint64 total) {
                    onDownloadProgress(task, received, total);
                };
                auto transfer = uploads_->getSigned(cancellation, temporary, progress, *url);
                co_await std::move(transfer);
            } catch (...) {
                transferError = std::current_exception();
            }
            if (!transferError)
                break;
            // A 403 followed by success is a normal download, two in a row fail with the second
            // error, and a 500 fails at once. The partial file is deleted before the next transfer
            // writes to the same path.
            if (!retried && isRefusal(transferError) && !task->cancelled && !cancellation->isCancelled()) {
                // A signed address that expired early: one more try with a fresh one.
                retried = true;
                uploads_->forgetSignedUrl(id);
                deleteFileQuietly(temporary);
                continue;
            }
            std::rethrow_exception(transferError);
        }
        if (!isCurrent(*task)) {
            deleteFileQuietly(temporary);
            finishTask(task);
        } else {
            const QFileInfo written(temporary);
            if (!written.isFile())
                throw AttachmentCacheError("Cached attachment was not written");
            const qint64 length = written.size();
            // With a reported total of 5000 and 4200 bytes on disk this throws. When no report
            // gave a positive total, the size in the request still decides; without that either
            // there is nothing to compare.
            if (task->lastTotal >= 1 && task->lastTotal != length)
                throw AttachmentCacheError("Cached attachment length mismatch");
            if (task->request.sizeBytes && *task->request.sizeBytes >= 1 && *task->request.sizeBytes != length)
                throw AttachmentCacheError("Cached attachment size mismatch");
            // QFile::rename() does not overwrite, so a file already under this name has to go
            // first.
            if (QFileInfo::exists(target))
                QFile::remove(target);
            if (!QFile::rename(temporary, target))
                throw AttachmentCacheError("Cached attachment could not be moved into place");
            if (isCurrent(*task)) {
                CachedAttachment entry;
                entry.attachmentId = id;
                entry.path = target;
                entry.fileName = fileName;
                entry.sizeBytes = length;
                entry.mimeType = task->request.mimeType;
                entry.originalName = task->request.originalName;
                entry.width = task->request.width;
                entry.height = task->request.height;
                entry.durationMs = task->request.durationMs;
                entry.createdAt = entry.lastAccess = nowMicros();
                entries_.insert(id, entry);
                transfers_.insert(id, AttachmentTransferState::ready());
                removeTask(task);
                evictOverBudget(id);
                schedulePersist();
                task->waiter.complete(entry);
                emit changed();
            } else {
                deleteFileQuietly(target);
                finishTask(task);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        deleteFileQuietly(temporary);
        // Comes before the waiter ends, so a caller that fetches again on the error gets a new
        // task and not the failed one. The error of a cancelled or stale task, such as its aborted
        // request, is not shown as a failure: its waiters get none.
        removeTask(task);
        if (isCurrent(*task)) {
            transfers_.insert(id, AttachmentTransferState{AttachmentCacheTransferStatus::failed, 0, 0, failure});
            task->waiter.completeError(failure);
            emit changed();
        } else {
            task->waiter.complete(std::nullopt);
        }
    }
    // Dropped after the last isCurrent() call, which reads the token to tell a cancel from a real
    // failure.
    task->cancellation.reset();
    removeTask(task);
}

void AttachmentCache::onDownloadProgress(const std::shared_ptr<AttachmentDownloadTask>& task, qint64 received,
                                         qint64 total)
{
    if (!isCurrent(*task) || received == task->lastReceived)
        return;
    task->lastReceived = received;
    if (total > 0)
        task->lastTotal = total;
    // The transfer's own total is used if positive, else the request's size: a total of -1 and a
    // size of 2000 show 2000. With neither it stays 0, and then no report counts as complete.
    qint64 shown = 0;
    if (total > 0)
        shown = total;
    else if (task->request.sizeBytes)
        shown = std::max<qint64>(0, *task->request.sizeBytes);
    const std::chrono::microseconds now = clock().now();
    const bool complete = shown > 0 && received >= shown;
    if (task->lastNotified && now - *task->lastNotified < kProgressInterval && !complete) {
        // Held back; shown anyway when no report follows for two intervals,
        // so that a transfer that pauses does not show older bytes meanwhile.
        if (!task->heldReport) {
            // The task owns the timer, so a strong pointer in the callback would keep the two
            // alive through each other.
            const std::weak_ptr<AttachmentDownloadTask> weak = task;
            // The first held report starts the timer and later ones leave it running, as the
            // callback reads lastReceived when it fires. Shown at 0 ms, held at 40 and 80 ms, then
            // silence: it fires at 240 ms with the bytes of 80 ms. A report at 110 ms would have
            // been shown and have dropped the timer.
            task->heldReport = clock().start(2 * kProgressInterval, [this, weak, shown] {
                const std::shared_ptr<AttachmentDownloadTask> held = weak.lock();
                if (!held || !isCurrent(*held))
                    return;
                const QString id = held->request.attachmentId;
                // The download may have finished or failed since, and its state must not turn back
                // to downloading.
                if (transferStateOf(id).status != AttachmentCacheTransferStatus::downloading)
                    return;
                held->lastNotified = clock().now();
                transfers_.insert(id, AttachmentTransferState{AttachmentCacheTransferStatus::downloading,
                                                              held->lastReceived, shown, nullptr});
                // Last: the handle goes, and with it this callback.
                std::unique_ptr<ClockTimer> done = std::move(held->heldReport);
                emit changed();
            });
        }
        return;
    }
    task->heldReport.reset();
    task->lastNotified = now;
    transfers_.insert(task->request.attachmentId,
                      AttachmentTransferState{AttachmentCacheTransferStatus::downloading, received, shown, nullptr});
    emit changed();
}

// Serves waiting and running tasks; a second call does nothing. A running task leaves tasks_ at
// once but keeps its slot until runDownload() ends, so runningCount_ is not touched here.
void AttachmentCache::cancelTask(const std::shared_ptr<AttachmentDownloadTask>& task)
{
    if (!task || task->cancelled)
        return;
    task->cancelled = true;
    unqueue(task);
    if (task->cancellation)
        task->cancellation->cancel(QStringLiteral("Background prefetch cancelled"));
    removeTask(task);
    task->waiter.complete(std::nullopt);
    const QString& id = task->request.attachmentId;
    if (transferStateOf(id).status == AttachmentCacheTransferStatus::downloading) {
        transfers_.remove(id);
        emit changed();
    }
}

void AttachmentCache::cancelPrefetches()
{
    std::deque<std::shared_ptr<AttachmentDownloadTask>> queued;
    // Swapped out, because cancelTask() erases from prefetchQueue_, which would upset a loop over
    // it. The prefetches still in tasks_ afterwards are the running ones.
    queued.swap(prefetchQueue_);
    for (const auto& task : queued)
        cancelTask(task);
    const QList<std::shared_ptr<AttachmentDownloadTask>> inFlight = tasks_.values();
    for (const auto& task : inFlight) {
        if (task->priority == AttachmentCachePriority::prefetch)
            cancelTask(task);
    }
}

void AttachmentCache::finishTask(const std::shared_ptr<AttachmentDownloadTask>& task)
{
    removeTask(task);
    task->waiter.complete(std::nullopt);
}

void AttachmentCache::removeTask(const std::shared_ptr<AttachmentDownloadTask>& task)
{
    // The pointers are compared, not just the ids: after a cancel, a new fetch() may have put
    // another task under this id while the old download was still ending, and that one must stay.
    const auto found = tasks_.constFind(task->request.attachmentId);
    if (found != tasks_.constEnd() && found.value() == task)
        tasks_.remove(task->request.attachmentId);
}

}  // namespace quillo
