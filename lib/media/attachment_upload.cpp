/*
 * Drives a job from enqueue to a Sent or Failed snapshot through one coroutine body,
 * uploadAndSend, which is started by runJob, by retry or by a connectivity report. Jobs live in
 * jobs_ and order_, while turns_ holds a queue for each sender and conversation that decides whose
 * message may go next. Bodies suspend often, and cancel, retry or resetAll may run meanwhile, so
 * after a wait a body asks isCurrent whether it still owns its job and leaves quietly if not.
 * State changes to a known job go through setState, which replaces the snapshot and then emits
 * jobsChanged. All of this relies on running on one thread, as there are no locks.
 */
#include "lib/media/attachment_upload.h"

#include "lib/base/bounded_wait.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/media/connectivity_probe.h"
#include "lib/transport/http/api_error.h"
#include "lib/transport/repositories/chat_repository.h"

#include <QDateTime>

#include <algorithm>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("AttachmentUpload");

qint64 sizeOf(const AttachmentSendRequest& request)
{
    return request.byteSize();
}

// A send that may well go through a second time: the time-outs and the
// network failures.
bool isRetryableSendFailure(const std::exception_ptr& error)
{
    // Rethrowing is the way to look at the type behind an exception_ptr. A TimeLimitExceeded is
    // settled here; everything else falls through to the check by error code, and an error without
    // a code is not sent again.
    try {
        std::rethrow_exception(error);
    } catch (const TimeLimitExceeded&) {
        return true;
    } catch (...) {
    }
    const std::optional<ApiError> apiError = toApiError(error);
    if (!apiError || !apiError->code())
        return false;
    const QString code = *apiError->code();
    return code == QLatin1String("REQUEST_TIMEOUT") || code == QLatin1String("CONNECTION_TIMEOUT") ||
           code == QLatin1String("NETWORK_ERROR");
}

// The stand-by service's parts: nothing leaves the machine.
class LocalOnlyUploader : public MessageAttachmentUploader {
public:
    LocalOnlyUploader() : MessageAttachmentUploader(nullptr) {}
    QCoro::Task<UploadedAttachment> upload(std::shared_ptr<HttpCancelToken>, HttpProgress,
                                           AttachmentSendRequest) override
    {
        // An empty attachment still counts as uploaded, so a stand-by job goes on to the sender
        // like a real one.
        co_return UploadedAttachment{};
    }
};

class LocalOnlySender : public AttachmentMessageSender {
public:
    QCoro::Task<ChatMessage> send(UploadedAttachment, AttachmentSendRequest request) override
    {
        ChatMessage::Fields f;
        // No server assigns an id here, so the client id stands in for the message id too.
        f.id = request.clientId;
        f.clientId = request.clientId;
        f.isMine = true;
        f.senderId = request.senderId;
        f.createdAt = QDateTime::currentDateTimeUtc();
        f.content = request.text.value_or(QString());
        co_return ChatMessage(std::move(f));
    }
};

// Parameters are taken by value because the coroutine runs detached and may outlive the caller's
// variables. It must complete done on failure as well: uploadAndSend waits for it before marking
// the job Sent, so a failed adoption is logged and costs only the cache entry.
QCoro::Task<void> adoptInCache(std::function<QCoro::Task<void>(AttachmentSendRequest, UploadedAttachment)> adopt,
                               AttachmentSendRequest request, UploadedAttachment uploaded, Completer<void> done)
{
    try {
        co_await adopt(std::move(request), std::move(uploaded));
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AttachmentUpload] cache adoption failed: %1").arg(describeError(error)));
    } catch (...) {
        debugLog(QStringLiteral("[AttachmentUpload] cache adoption failed: unknown error"));
    }
    done.complete();
}

// Holds its own reference to the source, since the job drops its reference right after starting
// this. Errors are not caught here and leave through the task given to startDetached.
QCoro::Task<void> aliasThumbnail(std::shared_ptr<VideoThumbnailSource> source, QString fromKey, QString toKey)
{
    co_await source->alias(std::move(fromKey), std::move(toKey));
}

QCoro::Task<void> deleteQuietly(std::function<QCoro::Task<void>(std::optional<QString>)> remove, QString path)
{
    try {
        const std::optional<QString> target = path;
        co_await remove(target);
    } catch (...) {
        // A file left behind never fails a job.
    }
}

QCoro::Task<void> probeMetadata(std::shared_ptr<VideoThumbnailSource> source, QString key, QString path,
                                std::shared_ptr<std::optional<VideoMetadata>> result, Completer<void> done)
{
    try {
        VideoMetadata metadata = co_await source->metadata(std::move(key), std::move(path));
        // When the time limit has completed done first, startVideoJob has moved on, so a late
        // result is dropped.
        if (!done.isCompleted())
            *result = std::move(metadata);
        done.complete();
    } catch (...) {
        done.completeError(std::current_exception());
    }
}

}  // namespace

AttachmentMessageSender::~AttachmentMessageSender() = default;

ChatRepositoryMessageSender::ChatRepositoryMessageSender(std::shared_ptr<ChatRepository> chat) : chat_(std::move(chat))
{
}

QCoro::Task<ChatMessage> ChatRepositoryMessageSender::send(UploadedAttachment uploaded, AttachmentSendRequest request)
{
    // Only the attachment id comes from the upload; the rest comes from the request. A second call
    // with the same arguments therefore repeats the same client id.
    ChatSendOptions options;
    options.type = request.type;
    options.attachmentId = uploaded.attachmentId;
    options.durationMs = request.durationMs;
    options.mentionUserIds = request.mentionUserIds;
    options.mentionAll = request.mentionAll;
    auto sending = chat_->sendMessage(request.clientId, request.text, request.conversationId, request.replyToId,
                                      request.senderId, std::move(options));
    ChatMessage message = co_await std::move(sending);
    co_return message;
}

AttachmentUpload::AttachmentUpload(std::shared_ptr<MessageAttachmentUploader> uploader,
                                   std::shared_ptr<AttachmentMessageSender> sender, AttachmentUploadOptions options)
    : uploader_(std::move(uploader)), sender_(std::move(sender)), options_(std::move(options))
{
    if (options_.connectivity) {
        connectivitySubscription_ = connect(options_.connectivity.get(), &ConnectivityProbe::changed, this,
                                            [this](const QList<ConnectionKind>& kinds) { onConnectivity(kinds); });
    }
}

AttachmentUpload::~AttachmentUpload()
{
    // Without a probe this is a default-constructed connection, for which disconnect merely
    // returns false.
    disconnect(connectivitySubscription_);
}

std::shared_ptr<AttachmentUpload> AttachmentUpload::standBy()
{
    // No options are passed, so isOnline answers true and there is neither cache adoption nor
    // deletion of local files.
    return std::make_shared<AttachmentUpload>(std::make_shared<LocalOnlyUploader>(),
                                              std::make_shared<LocalOnlySender>());
}

Clock& AttachmentUpload::clock() const
{
    return options_.clock ? *options_.clock : appClock();
}

std::shared_ptr<AttachmentUploadJob> AttachmentUpload::jobOf(const QString& clientId) const
{
    // QHash::value gives a null pointer for an unknown id, which callers use as the test for no
    // such job.
    return jobs_.value(clientId);
}

// The pointer is compared as well as the generation. If an id is cancelled and enqueued again, the
// new job also starts at generation 0, and only its identity tells an old body that the job is no
// longer its own.
bool AttachmentUpload::isCurrent(const std::shared_ptr<AttachmentUploadJob>& job, quint64 generation) const
{
    return job && jobs_.value(job->request.clientId) == job && job->generation == generation;
}

bool AttachmentUpload::isCurrent(const QString& clientId, quint64 generation) const
{
    const auto job = jobOf(clientId);
    return job && job->generation == generation;
}

QList<AttachmentUploadSnapshot> AttachmentUpload::jobs() const
{
    QList<AttachmentUploadSnapshot> list;
    list.reserve(order_.size());
    // The lookup is dereferenced unchecked, so order_ and jobs_ must hold the same ids whenever
    // this can be called. enqueue, cancel and resetAll change both before they emit.
    for (const QString& clientId : order_)
        list.append(jobs_.value(clientId)->snapshot);
    return list;
}

std::optional<AttachmentUploadSnapshot> AttachmentUpload::uploadStateOf(const QString& clientId) const
{
    const auto job = jobOf(clientId);
    if (!job)
        return std::nullopt;
    return job->snapshot;
}

// The snapshot takes a copy of the request as it is now, so changes to job->request belong before
// this call. Passing the job's own snapshot state is fine, because the new snapshot is built
// before the old one is replaced. Directly connected listeners run inside the emit and may call
// back into the service.
void AttachmentUpload::setState(const std::shared_ptr<AttachmentUploadJob>& job, const AttachmentUploadState& state)
{
    job->snapshot = AttachmentUploadSnapshot{job->request, state};
    Q_EMIT jobsChanged();
}

std::shared_ptr<AttachmentUploadJob> AttachmentUpload::enqueue(AttachmentSendRequest request)
{
    // A job that was sent or failed stays in jobs_ until cancel or resetAll, so its client id
    // remains taken until then.
    if (jobs_.contains(request.clientId))
        return nullptr;
    auto job = std::make_shared<AttachmentUploadJob>();
    job->request = std::move(request);
    AttachmentUploadState state;
    state.status = AttachmentUploadStatus::Uploading;
    state.totalBytes = sizeOf(job->request);
    // Set directly rather than through setState, because the job is not in jobs_ yet. Listeners
    // hear of it once, below, when it is listed and has its place in the turn order.
    job->snapshot = AttachmentUploadSnapshot{job->request, state};
    job->cancelToken = std::make_shared<HttpCancelToken>();
    jobs_.insert(job->request.clientId, job);
    order_.append(job->request.clientId);
    registerTurn(job);
    Q_EMIT jobsChanged();
    return job;
}

// Appends the job to the queue of its sender and conversation; the head's signal completes at once
// and the others stay pending. With A and B enqueued in that order, B may finish uploading first,
// yet its body waits until releaseTurn(A) completes B's signal.
void AttachmentUpload::registerTurn(const std::shared_ptr<AttachmentUploadJob>& job)
{
    const TurnKey key(job->request.senderId, job->request.conversationId);
    QList<std::shared_ptr<AttachmentUploadJob>>& set = turns_[key];
    set.append(job);
    job->turnSignal = std::make_shared<Completer<void>>();
    if (set.first() == job)
        job->turnSignal->complete();
}

// Does nothing for a job without a place, such as a failed one that is then cancelled. Otherwise
// it wakes the job's own body, if that is waiting, and then the new head. A job may leave from the
// middle: with A, B and C queued, releasing B completes B's signal and A's once more, so this
// relies on Completer accepting repeated completion.
void AttachmentUpload::releaseTurn(const std::shared_ptr<AttachmentUploadJob>& job)
{
    const TurnKey key(job->request.senderId, job->request.conversationId);
    const auto found = turns_.find(key);
    if (found == turns_.end() || !found->contains(job))
        return;
    found->removeOne(job);
    // Held, not just copied: completing may resume a body that changes the sets.
    const std::shared_ptr<Completer<void>> own = job->turnSignal;
    std::shared_ptr<Completer<void>> next;
    // An empty queue is erased so that turns_ does not keep an entry for each conversation ever
    // used. The iterator is invalid from then on.
    if (found->isEmpty())
        turns_.erase(found);
    else
        next = found->first()->turnSignal;
    if (own)
        own->complete();
    if (next)
        next->complete();
}

bool AttachmentUpload::holdsTurnPlace(const std::shared_ptr<AttachmentUploadJob>& job) const
{
    const TurnKey key(job->request.senderId, job->request.conversationId);
    const auto found = turns_.constFind(key);
    return found != turns_.constEnd() && found->contains(job);
}

// Doubt counts as online: no probe, no answer or a std::exception from the probe all give true. A
// job is therefore parked only on a definite report of no network.
QCoro::Task<bool> AttachmentUpload::isOnline()
{
    if (!options_.connectivity)
        co_return true;
    try {
        const auto probe = options_.connectivity;
        const std::optional<QList<ConnectionKind>> kinds = co_await probe->currentKinds();
        if (!kinds)
            co_return true;
        co_return hasNetwork(*kinds);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[AttachmentUpload] connectivity unavailable: %1").arg(describeError(error)));
    }
    co_return true;
}

QCoro::Task<void> AttachmentUpload::runJob(std::shared_ptr<AttachmentUploadJob> job)
{
    if (!job)
        co_return;
    const bool online = co_await isOnline();
    // A new job has generation 0 and only cancel, retry and resetAll raise it, so 0 here means
    // untouched since enqueue.
    if (!isCurrent(job, 0))
        co_return;
    if (online) {
        const QString clientId = job->request.clientId;
        co_await uploadAndSend(clientId, 0);
    } else {
        parkWaitingForNetwork(job);
    }
}

QCoro::Task<void> AttachmentUpload::sendAttachmentJob(AttachmentSendRequest request)
{
    const std::shared_ptr<AttachmentUploadJob> job = enqueue(std::move(request));
    if (!job)
        co_return;
    co_await runJob(job);
}

QCoro::Task<ChatMessage> AttachmentUpload::sendWithOneRetry(std::shared_ptr<AttachmentUploadJob> job,
                                                            quint64 generation)
{
    // A local reference keeps the sender alive while the coroutine is suspended.
    const std::shared_ptr<AttachmentMessageSender> sender = sender_;
    std::exception_ptr first;
    try {
        auto sending = sender->send(*job->uploaded, job->request);
        ChatMessage message = co_await std::move(sending);
        co_return message;
    } catch (...) {
        first = std::current_exception();
    }
    if (!isRetryableSendFailure(first))
        std::rethrow_exception(first);
    // The second attempt needs a network and a job that is still wanted. Otherwise the first error
    // is passed on, and uploadAndSend decides between parking and failing. An error from the
    // second attempt goes out as it is.
    const bool online = co_await isOnline();
    if (!online || !isCurrent(job, generation))
        std::rethrow_exception(first);
    debugLog(QStringLiteral("[AttachmentUpload] send failed, sending once more"));
    auto again = sender->send(*job->uploaded, job->request);
    ChatMessage message = co_await std::move(again);
    co_return message;
}

// The generation is the one the caller saw when starting the body, so a start made stale by a
// retry ends here. busy keeps a second body from running for the same job, for instance when a
// connectivity report arrives while one is active.
QCoro::Task<void> AttachmentUpload::uploadAndSend(QString clientId, quint64 generation)
{
    const std::shared_ptr<AttachmentUploadJob> job = jobOf(clientId);
    if (!job || job->generation != generation || job->busy)
        co_return;
    job->busy = true;
    // Whatever way the body ends, a job it still owns is free again.
    const auto endBody = [this, job, generation] {
        if (isCurrent(job, generation))
            job->busy = false;
    };

    std::exception_ptr failure;
    try {
        // The upload result is kept on the job, so a body resumed after parking or retried after a
        // failed send skips this block and goes straight to its turn.
        if (!job->uploaded) {
            resetProgress(*job);
            const AttachmentUploadState& now = job->snapshot.state;
            const qint64 size = sizeOf(job->request);
            // A new job already has these values from enqueue and needs no further notice. A job
            // resumed from WaitingForNetwork differs in status and is published again.
            if (now.status != AttachmentUploadStatus::Uploading || now.sentBytes != 0 || now.totalBytes != size ||
                now.sending) {
                AttachmentUploadState state = now;
                state.status = AttachmentUploadStatus::Uploading;
                state.sentBytes = 0;
                state.totalBytes = size;
                state.offlineHint = false;
                state.error = nullptr;
                state.sending = false;
                setState(job, state);
            }
            // A fresh token for each upload, because parking cancels the previous one and a
            // resumed upload must not start out cancelled.
            job->cancelToken = std::make_shared<HttpCancelToken>();
            // The uploader holds the progress callback, so a weak reference keeps that callback
            // from prolonging the job's life. The generation check drops reports from an upload
            // that a retry has replaced.
            const std::weak_ptr<AttachmentUploadJob> weak = job;
            const HttpProgress onProgress = [this, weak, generation](qint64 sent, qint64 expected) {
                const auto alive = weak.lock();
                if (alive && isCurrent(alive, generation))
                    reportProgress(alive, sent, expected);
            };
            const std::shared_ptr<MessageAttachmentUploader> uploader = uploader_;
            auto uploading = uploader->upload(job->cancelToken, onProgress, job->request);
            const UploadedAttachment uploaded = co_await std::move(uploading);
            if (!isCurrent(job, generation))
                co_return;
            // Drops a pending progress timer, which could otherwise publish an older, smaller
            // count over the full one set below.
            resetProgress(*job);
            job->uploaded = uploaded;
            if (job->thumbnailSource) {
                startDetached(aliasThumbnail(job->thumbnailSource, clientId, uploaded.attachmentId), kTag,
                              QStringLiteral("thumbnail alias"));
                job->thumbnailSource.reset();
            }
            AttachmentUploadState state = job->snapshot.state;
            // Progress may have replaced the total with the one the transport expected, and that
            // is kept if it is at least 1. With a total of 0 the request's size is used instead.
            const qint64 total = state.totalBytes >= 1 ? state.totalBytes : size;
            state.sentBytes = total;
            state.totalBytes = total;
            state.sending = false;
            setState(job, state);
            // A completer is stored even without an adoption hook and completed at once, so the
            // wait before Sent always has something to end it.
            Completer<void> adopted;
            job->adoption = adopted;
            if (options_.adoptUpload)
                startDetached(adoptInCache(options_.adoptUpload, job->request, uploaded, adopted), kTag,
                              QStringLiteral("cache adoption"));
            else
                adopted.complete();
        }

        // The signal is copied first because a retry puts a new one on the job. The wait ends both
        // when the turn arrives and when the job is cancelled, which is why ownership is checked
        // again right after it.
        const std::shared_ptr<Completer<void>> turn = job->turnSignal;
        if (turn)
            co_await turn->future();
        if (!isCurrent(job, generation))
            co_return;

        {
            AttachmentUploadState state = job->snapshot.state;
            state.sending = true;
            state.status = AttachmentUploadStatus::Uploading;
            setState(job, state);
        }
        const ChatMessage sent = co_await sendWithOneRetry(job, generation);
        if (!isCurrent(job, generation))
            co_return;
        // Released as soon as the message is out, so the next message of the conversation need not
        // wait for this job's cache adoption.
        releaseTurn(job);
        if (job->adoption) {
            const Completer<void> adoption = *job->adoption;
            co_await adoption.future();
        }
        if (!isCurrent(job, generation))
            co_return;

        // The path is saved before the request is stripped, as it is still needed for the deletion
        // further down. Bytes, path and stream opener are dropped so that a finished job, which
        // stays listed, does not hold on to its payload. The size is read from the untouched
        // request while the data is still there.
        const std::optional<QString> localPath = job->request.localPath;
        AttachmentSendRequest kept = job->request;
        kept.size = sizeOf(job->request);
        kept.data = QByteArray();
        kept.localPath.reset();
        kept.openStream = nullptr;
        // Has to come before setState, which copies the request into the snapshot.
        job->request = kept;

        AttachmentUploadState state = job->snapshot.state;
        const qint64 total = state.totalBytes;
        state.status = AttachmentUploadStatus::Sent;
        state.sentBytes = total;
        state.error = nullptr;
        state.offlineHint = false;
        state.attachmentId = job->uploaded->attachmentId;
        state.mediaUrl = job->uploaded->url;
        state.serverMessageId = sent->id;
        state.serverSeq = sent->seq;
        state.mentionedUserIds = sent->mentionedUserIds();
        state.mentionsAll = sent->mentionsAll;
        setState(job, state);
        if (localPath && !localPath->isEmpty() && options_.deleteLocalFile)
            startDetached(deleteQuietly(options_.deleteLocalFile, *localPath), kTag,
                          QStringLiteral("local file delete"));
        endBody();
        co_return;
    } catch (...) {
        // The error is only stored here, because C++ does not allow co_await inside a catch
        // handler.
        failure = std::current_exception();
    }

    if (!isCurrent(job, generation))
        co_return;
    const bool online = co_await isOnline();
    if (!isCurrent(job, generation))
        co_return;
    // A failed job gives up its turn so that later messages can go. A parked one keeps its place,
    // so later messages of the same conversation wait behind it until the network returns.
    if (online) {
        releaseTurn(job);
        markFailed(job, failure);
    } else {
        parkWaitingForNetwork(job);
    }
    endBody();
}

// Destroys the waiting timer and forgets the previous report. lastSent becomes -1, which no
// clamped count can equal, so the first report of the next upload passes the duplicate check even
// if it is 0.
void AttachmentUpload::resetProgress(AttachmentUploadJob& job)
{
    job.publishTimer.reset();
    job.lastPublish.reset();
    job.lastSent = -1;
    job.lastTotal = 0;
    job.pendingProgress.reset();
}

// Publishes at once when the interval has passed, else leaves the pair for a timer. After a
// publish at 0 ms, a report at 30 ms starts a timer for the remaining 70 ms; one at 60 ms only
// overwrites the pending pair, so the timer publishes the newest numbers.
void AttachmentUpload::reportProgress(const std::shared_ptr<AttachmentUploadJob>& job, qint64 sent, qint64 expected)
{
    const qint64 total = expected >= 1 ? expected : sizeOf(job->request);
    // With 1000 expected, a report of 1200 becomes 1000. The inner max keeps the upper bound from
    // falling below 0, which std::clamp requires.
    const qint64 clamped = std::clamp<qint64>(sent, 0, std::max<qint64>(total, 0));
    if (clamped == job->lastSent && total == job->lastTotal)
        return;
    job->lastSent = clamped;
    job->lastTotal = total;
    job->pendingProgress = std::make_pair(clamped, total);
    const std::chrono::microseconds now = clock().now();
    const std::chrono::microseconds interval = kProgressInterval;
    if (!job->lastPublish || now - *job->lastPublish >= interval) {
        publishProgress(job);
        return;
    }
    if (job->publishTimer)
        return;
    const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(interval - (now - *job->lastPublish));
    const std::weak_ptr<AttachmentUploadJob> weak = job;
    job->publishTimer = clock().start(rest, [this, weak] { publishProgress(weak); });
}

void AttachmentUpload::publishProgress(const std::weak_ptr<AttachmentUploadJob>& weak)
{
    const auto job = weak.lock();
    if (!job)
        return;
    // The timer may be the one running this call: destroy it afterwards.
    const std::unique_ptr<ClockTimer> timer = std::move(job->publishTimer);
    if (!job->pendingProgress)
        return;
    const auto [sent, total] = *job->pendingProgress;
    job->pendingProgress.reset();
    const AttachmentUploadState& now = job->snapshot.state;
    // Late progress must not touch a job that was removed, parked or failed, or one whose message
    // is already being sent.
    if (jobs_.value(job->request.clientId) != job || now.status != AttachmentUploadStatus::Uploading || now.sending)
        return;
    job->lastPublish = clock().now();
    AttachmentUploadState state = now;
    state.sentBytes = sent;
    state.totalBytes = total;
    setState(job, state);
}

// The turn is kept and the generation unchanged, so onConnectivity can start the same job again.
// For a file of 500 bytes the state shows 500 sent with sending set if the upload was done, and 0
// without it if not; cancelIfStale reads that flag.
void AttachmentUpload::parkWaitingForNetwork(const std::shared_ptr<AttachmentUploadJob>& job)
{
    if (job->snapshot.state.status == AttachmentUploadStatus::WaitingForNetwork)
        return;
    resetProgress(*job);
    job->cancelToken->cancel(QStringLiteral("Waiting for network"));
    const qint64 size = sizeOf(job->request);
    AttachmentUploadState state = job->snapshot.state;
    state.status = AttachmentUploadStatus::WaitingForNetwork;
    state.sentBytes = job->uploaded ? size : 0;
    state.totalBytes = size;
    state.offlineHint = false;
    state.error = nullptr;
    state.sending = job->uploaded.has_value();
    setState(job, state);
}

// sending stays as it was, so a job that failed during its send still has it set and cancelIfStale
// leaves that job alone.
void AttachmentUpload::markFailed(const std::shared_ptr<AttachmentUploadJob>& job, std::exception_ptr error)
{
    resetProgress(*job);
    AttachmentUploadState state = job->snapshot.state;
    state.status = AttachmentUploadStatus::Failed;
    state.error = error;
    state.offlineHint = false;
    setState(job, state);
}

void AttachmentUpload::onConnectivity(const QList<ConnectionKind>& kinds)
{
    // A repeated identical report resumes nothing; the first report counts as a change.
    const bool changed = !lastReport_ || *lastReport_ != kinds;
    lastReport_ = kinds;
    if (!changed || !hasNetwork(kinds))
        return;
    // Iterates over a copy, because a started body can notify listeners, and a cancel from one of
    // them edits order_.
    for (const QString& clientId : QStringList(order_)) {
        const auto job = jobOf(clientId);
        if (!job || job->busy || job->snapshot.state.status != AttachmentUploadStatus::WaitingForNetwork)
            continue;
        startDetached(uploadAndSend(clientId, job->generation), kTag, QStringLiteral("resume"));
    }
}

QCoro::Task<void> AttachmentUpload::retry(QString clientId)
{
    const auto job = jobOf(clientId);
    // The status stays Failed while the network check below is pending, but the job then already
    // has a place in its turn queue. holdsTurnPlace thus makes a second retry during that time do
    // nothing.
    if (!job || job->snapshot.state.status != AttachmentUploadStatus::Failed || holdsTurnPlace(job))
        co_return;
    // Failing gave up the old place, so the job queues again behind those registered since. The
    // place is taken before the wait, so it reflects when the retry was asked for.
    registerTurn(job);
    const quint64 generation = job->generation;
    const bool online = co_await isOnline();
    if (!isCurrent(job, generation))
        co_return;
    if (online) {
        // Raising the generation disowns an earlier body as well as a pending offline hint timer.
        ++job->generation;
        resetProgress(*job);
        AttachmentUploadState state = job->snapshot.state;
        state.status = AttachmentUploadStatus::Uploading;
        state.sentBytes = job->uploaded ? state.totalBytes : 0;
        state.attempt += 1;
        state.offlineHint = false;
        state.error = nullptr;
        state.sending = false;
        setState(job, state);
        // A body of the older generation may still be unwinding.
        job->busy = false;
        startDetached(uploadAndSend(clientId, job->generation), kTag, QStringLiteral("retry"));
        co_return;
    }
    releaseTurn(job);
    // Dropping the earlier timer lets a repeated offline retry show the hint for the full 2600 ms
    // again.
    job->hintTimer.reset();
    AttachmentUploadState state = job->snapshot.state;
    state.status = AttachmentUploadStatus::Failed;
    state.offlineHint = true;
    setState(job, state);
    const std::weak_ptr<AttachmentUploadJob> weak = job;
    job->hintTimer = clock().start(kOfflineHint, [this, weak, generation] {
        const auto alive = weak.lock();
        if (!alive || !isCurrent(alive, generation) || !alive->snapshot.state.offlineHint)
            return;
        const std::unique_ptr<ClockTimer> timer = std::move(alive->hintTimer);
        AttachmentUploadState cleared = alive->snapshot.state;
        cleared.offlineHint = false;
        setState(alive, cleared);
    });
}

void AttachmentUpload::cancel(const QString& clientId)
{
    // Taken out of jobs_ first: releasing the turn and cancelling the token can resume the job's
    // body, which must then find that the job is no longer current and stop without touching any
    // state.
    const auto job = jobs_.take(clientId);
    if (!job)
        return;
    order_.removeOne(clientId);
    ++job->generation;
    resetProgress(*job);
    job->hintTimer.reset();
    releaseTurn(job);
    job->cancelToken->cancel(QStringLiteral("Upload cancelled by user"));
    Q_EMIT jobsChanged();
}

void AttachmentUpload::cancelIfStale(const QString& clientId)
{
    const auto job = jobOf(clientId);
    if (!job || job->snapshot.state.sending)
        return;
    cancel(clientId);
}

// Differs from cancelIfStale for finished jobs: Sent and Failed ones may still have sending set,
// which cancelIfStale respects, whereas this removes them.
void AttachmentUpload::cancelUnlessActive(const QString& clientId)
{
    const auto job = jobOf(clientId);
    if (!job)
        return;
    const AttachmentUploadState& state = job->snapshot.state;
    const bool active = (state.status == AttachmentUploadStatus::Uploading ||
                         state.status == AttachmentUploadStatus::WaitingForNetwork) &&
                        state.sending;
    if (active)
        return;
    cancel(clientId);
}

void AttachmentUpload::resetAll()
{
    // Jobs already sent have no localPath left, so their files are not deleted a second time here.
    if (options_.deleteLocalFile) {
        for (const QString& clientId : order_) {
            const std::optional<QString>& path = jobs_.value(clientId)->request.localPath;
            if (path && !path->isEmpty())
                startDetached(deleteQuietly(options_.deleteLocalFile, *path), kTag,
                              QStringLiteral("local file delete"));
        }
    }
    // The maps are emptied before any turn is released. Releasing A wakes B, whose generation has
    // not been raised yet, but B's body finds no entry in jobs_ and ends instead of sending.
    const QHash<QString, std::shared_ptr<AttachmentUploadJob>> ending = jobs_;
    const QStringList order = order_;
    jobs_.clear();
    order_.clear();
    for (const QString& clientId : order) {
        const auto& job = ending.value(clientId);
        ++job->generation;
        releaseTurn(job);
        job->publishTimer.reset();
        job->hintTimer.reset();
        job->cancelToken->cancel(QStringLiteral("Upload session ended"));
    }
    turns_.clear();
    Q_EMIT jobsChanged();
}

QCoro::Task<void> AttachmentUpload::startVideoJob(VideoJobRequest video,
                                                  std::shared_ptr<VideoThumbnailSource> thumbnails)
{
    AttachmentSendRequest request;
    request.createdAt = QDateTime::currentDateTimeUtc();
    request.type = QStringLiteral("VIDEO");
    request.clientId = video.clientId;
    request.conversationId = video.conversationId;
    request.senderId = video.senderId;
    request.fileName = video.fileName;
    request.mimeType = video.mimeType;
    request.size = video.size;
    request.openStream = video.openStream;
    // uploadAndSend and resetAll delete whatever localPath names, so it is set only when the video
    // may be removed. The upload does not depend on it, as the request carries openStream.
    if (video.deleteAfter)
        request.localPath = video.localPath;
    request.durationMs = 0;
    // Enqueued before the metadata is probed, so the job is listed and has its turn at once and a
    // slow probe cannot cost it its place.
    const std::shared_ptr<AttachmentUploadJob> job = enqueue(request);
    if (!job)
        co_return;
    job->thumbnailSource = thumbnails;
    if (thumbnails) {
        // Shared with the probe, which may still be running after the time limit has ended the
        // wait.
        const auto probed = std::make_shared<std::optional<VideoMetadata>>();
        try {
            Completer<void> done;
            // Whichever comes first, the probe or this timer, ends the wait. A timeout or a failed
            // probe is only logged, and the video goes out without the metadata.
            const auto limit = clock().start(kVideoMetadataLimit, [done]() mutable {
                done.completeError(std::make_exception_ptr(TimeLimitExceeded("not finished within 4000 ms")));
            });
            startDetached(probeMetadata(thumbnails, video.clientId, video.localPath, probed, done), kTag,
                          QStringLiteral("video metadata"));
            co_await done.future();
        } catch (const std::exception& error) {
            debugLog(QStringLiteral("[AttachmentUpload] video metadata unavailable: %1").arg(describeError(error)));
        }
        if (!isCurrent(job, 0))
            co_return;
        if (*probed) {
            const VideoMetadata& metadata = **probed;
            // Values below 1 are ignored: the duration then stays 0, and width and height keep
            // what the request had.
            if (metadata.durationMs && *metadata.durationMs >= 1)
                job->request.durationMs = metadata.durationMs;
            if (metadata.width && *metadata.width >= 1)
                job->request.width = metadata.width;
            if (metadata.height && *metadata.height >= 1)
                job->request.height = metadata.height;
            // The state is the same, but this renews the snapshot so that listeners see the
            // request with its new metadata.
            setState(job, job->snapshot.state);
        }
    }
    if (!isCurrent(job, 0))
        co_return;
    co_await runJob(job);
}

std::shared_ptr<AttachmentUpload> uploadServiceFor(std::shared_ptr<AttachmentUpload> given)
{
    if (given)
        return given;
    auto& locator = ServiceLocator::instance();
    // Asked before get, because a missing registration is an expected case here and leads to the
    // stand-by service.
    if (locator.isRegistered<AttachmentUpload>())
        return locator.get<AttachmentUpload>();
    // Made afresh at each use, so that nothing a bubble did to it lingers.
    return AttachmentUpload::standBy();
}

}  // namespace quillo
