/*
 * Answers what a file message's bubble should show and runs its download, its copy into Downloads
 * and its opening, on top of the attachment cache. A tap goes through FileBubbleActions::open,
 * which refreshes the state, downloads if needed and then opens the file or shows a toast. The
 * service keeps three tables keyed by the trimmed attachment id: the last state, the running
 * download and a generation number. Coroutines read the generation before they suspend and compare
 * it afterwards, so a result that was overtaken is dropped. What the cache reports is preferred to
 * the stored state.
 */
#include "lib/media/attachment_download_service.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/toast_controller.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/downloads_folder_saver.h"
#include "lib/media/file_opener.h"
#include "lib/media/upload_service.h"
#include "lib/transport/http/http_error.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace quillo {
namespace {

// Null when no service is registered; saveMessageAttachment and FileBubbleActions::open then end
// without doing anything.
std::shared_ptr<AttachmentDownloadService> registeredService()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<AttachmentDownloadService>())
        return nullptr;
    return locator.get<AttachmentDownloadService>();
}

// Null when no cache is registered; the file is then opened without being held in the cache.
std::shared_ptr<AttachmentCache> registeredCache()
{
    auto& locator = ServiceLocator::instance();
    if (!locator.isRegistered<AttachmentCache>())
        return nullptr;
    return locator.get<AttachmentCache>();
}

// The key of states_, running_ and generations_. An absent id, an empty one and one of blanks
// alone all give an empty string, which callers treat as nothing to download.
QString trimmedId(const ChatMessage& message)
{
    return messageAttachmentId(message).value_or(QString()).trimmed();
}

}  // namespace

QString toString(AttachmentDownloadStatus status)
{
    switch (status) {
    case AttachmentDownloadStatus::idle: return QStringLiteral("AttachmentDownloadStatus.idle");
    case AttachmentDownloadStatus::downloading: return QStringLiteral("AttachmentDownloadStatus.downloading");
    case AttachmentDownloadStatus::downloaded: return QStringLiteral("AttachmentDownloadStatus.downloaded");
    case AttachmentDownloadStatus::failed: return QStringLiteral("AttachmentDownloadStatus.failed");
    }
    return {};
}

QString toString(AttachmentDownloadError error)
{
    switch (error) {
    case AttachmentDownloadError::network: return QStringLiteral("AttachmentDownloadError.network");
    case AttachmentDownloadError::storage: return QStringLiteral("AttachmentDownloadError.storage");
    case AttachmentDownloadError::permission: return QStringLiteral("AttachmentDownloadError.permission");
    case AttachmentDownloadError::unknown: return QStringLiteral("AttachmentDownloadError.unknown");
    }
    return {};
}

AttachmentDownloadError classifyDownloadError(const std::exception_ptr& error)
{
    // An exception_ptr shows its type only when rethrown and caught. The pointer must hold an
    // exception, as rethrowing a null one is undefined.
    try {
        std::rethrow_exception(error);
    } catch (const HttpError&) {
        return AttachmentDownloadError::network;
    } catch (const ApiError&) {
        return AttachmentDownloadError::network;
    } catch (const FileSystemError&) {
        return AttachmentDownloadError::storage;
    } catch (...) {
        return AttachmentDownloadError::unknown;
    }
}

AttachmentDownloadState AttachmentDownloadState::failed(AttachmentDownloadError kind, std::exception_ptr error)
{
    AttachmentDownloadState state;
    state.status = AttachmentDownloadStatus::failed;
    state.error = kind;
    // Without an exception only the kind is known, and apiError stays unset.
    if (error)
        state.apiError = toApiError(error);
    return state;
}

AttachmentDownloadService::AttachmentDownloadService(std::shared_ptr<UploadService> uploads,
                                                     std::shared_ptr<AttachmentCache> cache,
                                                     AttachmentDownloadServiceOptions options)
    : uploads_(std::move(uploads)), cache_(std::move(cache)), options_(std::move(options))
{
    // Signal to signal: a change in the cache is passed on without touching states_, so listeners
    // have to call stateOf again to learn what changed.
    connect(cache_.get(), &AttachmentCache::changed, this, &AttachmentDownloadService::changed);
}

AttachmentDownloadService::~AttachmentDownloadService() = default;

AttachmentDownloadState AttachmentDownloadService::stateOf(const ChatMessage& message)
{
    const QString id = trimmedId(message);
    if (id.isEmpty())
        return AttachmentDownloadState::idle();
    // A finished file comes first, so an older failure or an idle state stored here cannot hide
    // it.
    const std::optional<CachedAttachment> entry = cache_->cachedEntry(id);
    if (entry)
        return AttachmentDownloadState::downloaded(entry->sizeBytes, entry->path);
    const AttachmentTransferState transfer = cache_->transferStateOf(id);
    if (transfer.status == AttachmentCacheTransferStatus::failed)
        return AttachmentDownloadState::failed(classifyDownloadError(transfer.error), transfer.error);
    if (transfer.status == AttachmentCacheTransferStatus::downloading)
        return {AttachmentDownloadStatus::downloading, transfer.receivedBytes, transfer.totalBytes, {}, {}, {}};
    // Reached when the cache has neither an entry nor a failed or running transfer, for example
    // just after ensureDownloaded stored its start state and before the cache reports the
    // transfer.
    return states_.value(id, AttachmentDownloadState::idle());
}

void AttachmentDownloadService::setState(const QString& attachmentId, AttachmentDownloadState state)
{
    // Trimmed to match the key trimmedId gives. The state is stored before the signal because
    // directly connected listeners run inside the emit and read it there.
    states_.insert(attachmentId.trimmed(), std::move(state));
    emit changed();
}

// The message is taken by value because the coroutine goes on after its caller may have returned;
// a reference could dangle by then.
QCoro::Task<std::optional<QString>> AttachmentDownloadService::ensureDownloaded(ChatMessage message)
{
    const QString id = trimmedId(message);
    if (id.isEmpty() || running_.contains(id))
        co_return std::nullopt;
    const std::optional<CachedAttachment> cached = cache_->cachedEntry(id);
    if (cached) {
        const QString path = cached->path;
        co_return path;
    }
    // Run has no members; the address of this object is what tells one download of an id from
    // another.
    const auto run = std::make_shared<Run>();
    // Entered before the first suspension, so a second call for the same id returns none instead
    // of starting another fetch.
    running_.insert(id, run);
    const quint64 generation = generations_.value(id, 0) + 1;
    generations_.insert(id, generation);
    setState(id, AttachmentDownloadState::start());

    std::optional<CachedAttachment> entry;
    std::exception_ptr failure;
    try {
        const AttachmentDownloadRequest request = attachmentDownloadRequestOf(message);
        auto fetching = cache_->fetch(request, AttachmentCachePriority::foreground);
        entry = co_await std::move(fetching);
    } catch (...) {
        // Kept for later, so that success and failure pass through the same clean-up of running_
        // below.
        failure = std::current_exception();
    }
    // Both halves are needed. A cancel leaves the run in place but raises the generation, say from
    // 1 to 2. A reset clears both tables, so a new download starts at 1 again and only the run's
    // address differs. Computed before the removal below, which would make the first half false.
    const bool current = running_.value(id) == run && generations_.value(id, 0) == generation;
    // Not tied to `current`: a cancelled run must still leave the table, or the id would count as
    // running for good. After a reset the entry may belong to a newer run, which must stay.
    if (running_.value(id) == run)
        running_.remove(id);
    // Whatever overtook this run has already set or cleared the state, so neither its result nor
    // its error is stored.
    if (!current)
        co_return std::nullopt;
    if (failure) {
        setState(id, AttachmentDownloadState::failed(classifyDownloadError(failure), failure));
        co_return std::nullopt;
    }
    // The fetch ended with neither a file nor an error; the state goes back to idle, which
    // FileBubbleActions::open takes as a cancel.
    if (!entry) {
        setState(id, AttachmentDownloadState::idle());
        co_return std::nullopt;
    }
    setState(id, AttachmentDownloadState::downloaded(entry->sizeBytes, entry->path));
    const QString path = entry->path;
    co_return path;
}

QString AttachmentDownloadService::legacyMarkerFile(const QString& attachmentId) const
{
    QString documents;
    if (options_.documentsFolder)
        documents = options_.documentsFolder();
    else
        documents = defaultDocumentsFolder();
    // A slash in the id is encoded too, so the marker stays directly in its folder: "a/b c" gives
    // "a%2Fb%20c.path". The listed characters are left as they are.
    const QByteArray encoded = QUrl::toPercentEncoding(attachmentId, QByteArrayLiteral("!~*'()"));
    return documents + QStringLiteral("/attachment_downloads/") + QString::fromLatin1(encoded) +
           QStringLiteral(".path");
}

QCoro::Task<void> AttachmentDownloadService::refreshState(ChatMessage message)
{
    const QString id = trimmedId(message);
    if (id.isEmpty() || running_.contains(id))
        co_return;
    // Read but not raised: a refresh overtakes nothing and gives way to any download or cancel
    // that starts while it waits.
    const quint64 generation = generations_.value(id, 0);
    auto lookup = cache_->entryAsync(id);
    const std::optional<CachedAttachment> entry = co_await std::move(lookup);
    // The generation also reveals a download that both began and ended during the wait and so is
    // no longer in running_.
    if (running_.contains(id) || generations_.value(id, 0) != generation)
        co_return;
    if (entry) {
        setState(id, AttachmentDownloadState::downloaded(entry->sizeBytes, entry->path));
        co_return;
    }
    const QString marker = legacyMarkerFile(id);
    std::optional<QString> named;
    QFile markerFile(marker);
    // Remembered apart from the content, so that a marker that cannot be read, is empty or names
    // no existing file is removed as well.
    const bool hasMarker = markerFile.exists();
    if (hasMarker && markerFile.open(QIODevice::ReadOnly)) {
        named = QString::fromUtf8(markerFile.readAll());
        markerFile.close();
    }
    if (!named || named->isEmpty() || !QFileInfo(*named).isFile()) {
        if (hasMarker)
            QFile::remove(marker);
        setState(id, AttachmentDownloadState::idle());
        co_return;
    }
    const QString path = *named;
    const AttachmentDownloadRequest request = attachmentDownloadRequestOf(message);
    auto importing = cache_->importFile(request, path);
    const std::optional<CachedAttachment> imported = co_await std::move(importing);
    // The import suspended again, so the same check is repeated before anything is stored or the
    // marker deleted.
    if (running_.contains(id) || generations_.value(id, 0) != generation)
        co_return;
    if (imported) {
        // Deleted only once the cache has the file. When the import gives none, the marker stays,
        // the file is used where it lies, and a later refresh can try again.
        QFile::remove(marker);
        setState(id, AttachmentDownloadState::downloaded(imported->sizeBytes, imported->path));
        co_return;
    }
    setState(id, AttachmentDownloadState::downloaded(QFileInfo(path).size(), path));
}

QCoro::Task<std::optional<QString>> AttachmentDownloadService::saveToDownloads(ChatMessage message)
{
    const QString id = trimmedId(message);
    if (id.isEmpty())
        co_return std::nullopt;
    auto downloading = ensureDownloaded(message);
    // Also none while another download of the id runs; the save then ends here and does not wait
    // for it.
    const std::optional<QString> downloaded = co_await std::move(downloading);
    if (!downloaded)
        co_return std::nullopt;
    // ensureDownloaded returns just a path, so the entry is looked up again, and it may be gone by
    // now.
    const std::optional<CachedAttachment> entry = cache_->cachedEntry(id);
    if (!entry)
        co_return std::nullopt;
    // Held while the copy is made. Exceptions are caught below so that the release is reached on
    // both paths.
    cache_->acquire(id);
    std::exception_ptr failure;
    QString copy;
    try {
        auto saving = uploads_->saveFileCopy(message->fileName(), message->mimeType(), entry->path);
        copy = co_await std::move(saving);
    } catch (...) {
        failure = std::current_exception();
    }
    cache_->release(id);
    if (failure) {
        debugLog(QStringLiteral("[AttachmentDownloadService] save failed: ") + describeError(failure));
        setState(id, AttachmentDownloadState::failed(AttachmentDownloadError::storage, failure));
        co_return std::nullopt;
    }
    co_return copy;
}

void AttachmentDownloadService::cancel(const ChatMessage& message)
{
    const QString id = trimmedId(message);
    if (id.isEmpty())
        return;
    // Raised before the task is cancelled, so a fetch that ends because of it already finds itself
    // overtaken. running_ is left alone: the suspended ensureDownloaded removes its own entry.
    generations_.insert(id, generations_.value(id, 0) + 1);
    const std::shared_ptr<AttachmentDownloadTask> task = cache_->taskFor(id);
    if (task)
        cache_->cancelTask(task);
    setState(id, AttachmentDownloadState::idle());
}

void AttachmentDownloadService::reset()
{
    // A copy of the keys, so the loop does not depend on running_ staying unchanged while tasks
    // are cancelled.
    const QList<QString> ids = running_.keys();
    for (const QString& id : ids) {
        const std::shared_ptr<AttachmentDownloadTask> task = cache_->taskFor(id);
        if (task)
            cache_->cancelTask(task);
    }
    // With its run gone from the table, a download still suspended finds itself overtaken and
    // stores nothing.
    running_.clear();
    generations_.clear();
    states_.clear();
    emit changed();
}

QCoro::Task<void> saveMessageAttachment(ChatMessage message)
{
    // The local pointer keeps the service alive until the save has finished.
    const std::shared_ptr<AttachmentDownloadService> service = registeredService();
    if (!service)
        co_return;
    auto saving = service->saveToDownloads(std::move(message));
    co_await std::move(saving);
}

QCoro::Task<void> FileBubbleActions::open(QPointer<QObject> context, ChatMessage message,
                                          std::shared_ptr<AttachmentDownloadService> controller)
{
    // A QPointer turns null when its object is destroyed, so a context never given and one that
    // has gone look the same later; this flag tells them apart.
    const bool hadContext = !context.isNull();
    const auto shown = [&context, hadContext] { return !hadContext || !context.isNull(); };
    if (!controller)
        controller = registeredService();
    if (!controller)
        co_return;
    // Comes first so that a file already cached, or named by a marker, opens without a download.
    auto refreshing = controller->refreshState(message);
    co_await std::move(refreshing);
    AttachmentDownloadState state = controller->stateOf(message);
    if (state.status == AttachmentDownloadStatus::downloading)
        co_return;
    if (state.status != AttachmentDownloadStatus::downloaded) {
        // The returned path is ignored; the state read afterwards also tells why there is none.
        auto downloading = controller->ensureDownloaded(message);
        co_await std::move(downloading);
        state = controller->stateOf(message);
        // Idle after the download: the user cancelled it, which is no failure
        // to report; downloading: a newer tap's download runs, which reports.
        const bool cancelled = state.status == AttachmentDownloadStatus::idle && !trimmedId(message).isEmpty();
        // A message without an id is idle as well but was not cancelled, so it goes on to the
        // error text below.
        if (cancelled || state.status == AttachmentDownloadStatus::downloading)
            co_return;
    }
    const AppLocalizations texts = currentAppTexts();
    const QString cannotOpen = texts.pick("无法打开此文件", "Could not open this file");
    ToastOptions toast;
    if (hadContext)
        toast.context = context.data();
    // The file is checked on disk again, as it may have been deleted since the state was stored;
    // if so, the flow falls through to the toast.
    if (state.status == AttachmentDownloadStatus::downloaded && state.localPath && shown() &&
        QFileInfo(*state.localPath).isFile()) {
        const QString id = trimmedId(message);
        const std::shared_ptr<AttachmentCache> cache = registeredCache();
        // Held by id until the opener returns; the release below uses the same pointer and the
        // same condition, so the two stay paired.
        if (cache && !id.isEmpty())
            cache->acquire(id);
        FileOpenOutcome outcome = FileOpenOutcome::failed;
        try {
            const QString path = *state.localPath;
            auto opening = openLocalFile(path, message->fileName());
            outcome = co_await std::move(opening);
        } catch (...) {
            outcome = FileOpenOutcome::failed;
        }
        if (cache && !id.isEmpty())
            cache->release(id);
        // Only a failed outcome is reported, and only if the bubble did not disappear while the
        // file was being opened.
        if (outcome == FileOpenOutcome::failed && shown()) {
            if (hadContext)
                toast.context = context.data();
            showToast(cannotOpen, toast);
        }
        co_return;
    }
    if (!shown())
        co_return;
    // Network and unknown errors keep the general text; storage and permission replace it with
    // their own. The result is what errorMessageOf falls back on, and when that gives no text no
    // toast appears.
    QString fallback = cannotOpen;
    if (state.error == AttachmentDownloadError::storage)
        fallback = texts.pick("存储不可用 · 点击重试", "Storage unavailable · Tap to retry");
    else if (state.error == AttachmentDownloadError::permission)
        fallback = texts.pick("无存储权限 · 点击重试", "Storage permission denied · Tap to retry");
    const std::optional<QString> text = errorMessageOf(state.apiError, fallback);
    if (text)
        showToast(*text, toast);
}

QCoro::Task<void> openFileFromBubble(ChatMessage message, QPointer<QObject> context)
{
    // The registered service may be null here; open then looks it up once more and ends quietly if
    // there is still none.
    auto opening = FileBubbleActions::open(std::move(context), std::move(message), registeredService());
    co_await std::move(opening);
}

}  // namespace quillo
