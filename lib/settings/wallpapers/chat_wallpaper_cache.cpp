/*
 * Keeps chat wallpaper choices and their image files on disk, in one folder per combination of
 * server, tenant and user. Changes from the socket or from callers go into memory at once, are
 * announced with changed() and are then written to the index; until the index is loaded they are
 * also kept as pending and laid over it afterwards. Image requests queue a key and wait, while a
 * single worker fetches the files one after another and answers the waiters. Clearing raises
 * generation_, and coroutines compare it after a wait so that work begun before the clear leaves
 * nothing behind.
 */
#include "lib/settings/wallpapers/chat_wallpaper_cache.h"

#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/optional_text.h"
#include "lib/media/attachment_cache_index.h"
#include "lib/media/media_cache_key.h"
#include "lib/media/upload_service.h"
#include "lib/session/tenant_endpoint_store.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/socket/socket_service.h"
#include "lib/transport/stores/secure_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <algorithm>
#include <stdexcept>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace quillo {
namespace {

const QString kTag = QStringLiteral("[ChatWallpaperCache] ");
const QString kCancelReason = QStringLiteral("Wallpaper cache cleared");

// A failure of the cache's own making, with the text the log line carries.
class WallpaperError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Ids may arrive as strings or as numbers; 42 becomes "42". Seventeen significant digits are
// enough to tell any two doubles apart. A missing key, null or any other type gives none.
std::optional<QString> payloadText(const QJsonObject& payload, const QString& key)
{
    const QJsonValue value = payload.value(key);
    if (value.isString())
        return value.toString();
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return std::nullopt;
}

// The URL is reduced to its cache key, the same form that files_ and the download queue use, so
// entries compare equal by key and not by the raw URL.
ChatWallpaperEntry entryOf(const ConversationWallpaperItem& item)
{
    ChatWallpaperEntry entry;
    entry.wallpaperId = trimmedOrNone(item.wallpaperId);
    entry.wallpaperUrl = mediaCacheKey(item.wallpaperUrl);
    return entry;
}

// Writes and flushes the bytes to the disk; the error text, or none.
std::optional<QString> writeFlushed(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return file.errorString();
    if (file.write(bytes) != bytes.size() || !file.flush())
        return file.errorString();
#ifdef Q_OS_UNIX
    // flush() only hands the bytes to the system; fsync() waits for the disk. storeFile() renames
    // the file after this, so the final name should not appear ahead of its contents.
    if (::fsync(file.handle()) != 0)
        return QStringLiteral("cannot flush the file to the disk");
#endif
    return std::nullopt;
}

// The HTTP client's failure as a line without the request's URL: its text
// names the signed download URL, whose query is a credential.
QString describeDownloadFailure(const HttpError& error)
{
    if (error.statusCode())
        return QStringLiteral("HTTP status %1").arg(*error.statusCode());
    return QStringLiteral("network error %1").arg(httpFailureKindName(error.kind()));
}

}  // namespace

ChatWallpaperCache::ChatWallpaperCache(ChatWallpaperCacheServices services) : services_(std::move(services))
{
    // Connecting and sending may take 15 seconds each, receiving 120 seconds.
    HttpBaseOptions base;
    base.connectTimeout = std::chrono::milliseconds(15000);
    base.sendTimeout = std::chrono::milliseconds(15000);
    base.receiveTimeout = std::chrono::milliseconds(120000);
    base.headers.set(QStringLiteral("accept"), QStringLiteral("image/jpeg, image/png, image/webp"));
    http_ = std::make_shared<HttpClient>(base);
    if (const auto socket = services_.socket) {
        socket->listen(&SocketService::conversationWallpaperStream, this, [this](const QJsonObject& payload) {
            const std::optional<QString> id = payloadText(payload, QStringLiteral("conversationId"));
            if (!id || id->trimmed().isEmpty())
                return;
            ConversationWallpaperItem item;
            item.conversationId = *id;
            item.wallpaperId = payloadText(payload, QStringLiteral("wallpaperId"));
            item.wallpaperUrl = payloadText(payload, QStringLiteral("wallpaperUrl"));
            rememberConversationWallpaper(item);
        });
        socket->listen(&SocketService::conversationRemovedStream, this, [this](const QJsonObject& payload) {
            std::optional<QString> id = payloadText(payload, QStringLiteral("conversationId"));
            // The removal event may carry its id under either name; "conversationId" wins when
            // both are present.
            if (!id)
                id = payloadText(payload, QStringLiteral("id"));
            if (id && !id->trimmed().isEmpty())
                forgetConversation(*id);
        });
    }
}

ChatWallpaperCache::~ChatWallpaperCache() = default;

// Without the injected clock the value has millisecond steps: 5 ms becomes 5000. It is wall time,
// so it can jump backwards, which cachedFileFor() allows for.
qint64 ChatWallpaperCache::nowMicros() const
{
    if (services_.wallMicros)
        return services_.wallMicros();
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

// Trailing slashes are cut before the folder name is added, so "/data/cache//" gives
// "/data/cache/chat_wallpapers". Both callers, runInitialize() and clear(), call it inside a try
// block.
QString ChatWallpaperCache::rootFolderOrThrow() const
{
    QString base = services_.cacheFolder ? services_.cacheFolder()
                                         : QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (base.isEmpty())
        throw WallpaperError("the platform gives no application cache folder");
    while (base.size() > 1 && base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base + QStringLiteral("/chat_wallpapers");
}

// Needs a non-empty scopeFolder_; with an empty one the result would point at the file system's
// root.
QString ChatWallpaperCache::pathOf(const QString& fileName) const
{
    return scopeFolder_ + QLatin1Char('/') + fileName;
}

// ---- Initialization -------------------------------------------------------

QCoro::Task<void> ChatWallpaperCache::initialize()
{
    if (ready_)
        co_return;
    // A load must not start while clear() is deleting the folder, so this waits for the running
    // clear first. ready_ is tested again because another caller may have finished loading during
    // that wait.
    if (clearing_.isRunning()) {
        auto clearing = clearOnce();
        co_await std::move(clearing);
        if (ready_)
            co_return;
    }
    const SingleFlight<void>::Attempt attempt = [this]() { return runInitialize(); };
    auto running = initializing_.run(attempt);
    co_await std::move(running);
}

// Leaves ready_ false on a missing service, a missing user, a clear in between or an error.
// Nothing pending is lost by a failed load, so a later initialize() can try again and still merge
// it.
QCoro::Task<void> ChatWallpaperCache::runInitialize()
{
    const quint64 generation = generation_;
    try {
        if (!services_.secureStore || !services_.endpoints)
            co_return;
        auto scopeLookup = scopeKey();
        const std::optional<QString> scope = co_await std::move(scopeLookup);
        // clear() may have run while the scope was looked up; going on would bring back the state
        // it has just dropped.
        if (!scope || generation != generation_)
            co_return;
        const QString root = rootFolderOrThrow();
        // The digest turns the scope into a fixed-length folder name, free of the slashes and
        // colons a base URL contains.
        const QString folder = root + QLatin1Char('/') + hexDigest256(*scope);
        if (!QDir().mkpath(folder))
            throw WallpaperError("cannot create the wallpaper folder");
        std::optional<QString> discarded;
        ChatWallpaperIndex index = loadChatWallpaperIndex(folder + QStringLiteral("/index.json"), &discarded);
        if (discarded)
            debugLog(kTag + QStringLiteral("invalid index discarded: ") + *discarded);
        if (generation != generation_)
            co_return;
        rootFolder_ = root;
        scopeFolder_ = folder;
        // These assignments replace what was in memory, so the pending changes must be applied
        // after them. If the index maps c1 to A and c2 to B, and pending holds c1 as removed and
        // c2 as C, the result is c2 with C alone.
        conversations_ = index.conversations;
        files_ = index.files;
        tenantBackground_ = index.tenantBackground;
        tenantBackgroundKnown_ = index.tenantBackgroundKnown;
        for (auto it = pending_.constBegin(); it != pending_.constEnd(); ++it) {
            if (it.value())
                conversations_.insert(it.key(), *it.value());
            else
                conversations_.remove(it.key());
        }
        pending_.clear();
        if (pendingTenantBackgroundSet_) {
            tenantBackground_ = pendingTenantBackground_;
            tenantBackgroundKnown_ = true;
        }
        pendingTenantBackground_.reset();
        pendingTenantBackgroundSet_ = false;
        // Set only after the merge, since from here on changes bypass the pending containers.
        ready_ = true;
        emit changed();
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral("initialize failed: ") + describeError(error));
    }
}

// Joins the trimmed base URL, tenant code and user id with "|". A missing tenant code leaves its
// place empty, as in "base||42". Without a user id there is no scope, and the cache stays unready.
QCoro::Task<std::optional<QString>> ChatWallpaperCache::scopeKey()
{
    auto userLookup = readCurrentUserId(*services_.secureStore);
    const std::optional<QString> userId = co_await std::move(userLookup);
    if (!userId || userId->trimmed().isEmpty())
        co_return std::nullopt;
    auto baseLookup = services_.endpoints->apiBaseUrl();
    const QString baseUrl = co_await std::move(baseLookup);
    auto codeLookup = services_.endpoints->tenantCode();
    const std::optional<QString> tenantCode = co_await std::move(codeLookup);
    const QString scope = baseUrl.trimmed() + QLatin1Char('|') + tenantCode.value_or(QString()).trimmed() +
                          QLatin1Char('|') + userId->trimmed();
    co_return scope;
}

// ---- Conversation entries -------------------------------------------------

bool ChatWallpaperCache::storeEntry(const QString& id, const ChatWallpaperEntry& entry)
{
    const auto stored = conversations_.constFind(id);
    const bool storedEqual = stored != conversations_.constEnd() && *stored == entry;
    if (ready_) {
        if (storedEqual)
            return false;
    } else {
        const auto pending = pending_.constFind(id);
        const bool pendingEqual = pending != pending_.constEnd() && pending->has_value() && **pending == entry;
        // Before the load an equal entry in memory is not enough: it must be pending as well, or
        // the index could overwrite it.
        if (storedEqual && pendingEqual)
            return false;
        pending_.insert(id, entry);
    }
    conversations_.insert(id, entry);
    return true;
}

void ChatWallpaperCache::rememberConversationWallpaper(const ConversationWallpaperItem& item)
{
    const QString id = item.conversationId.trimmed();
    if (id.isEmpty())
        return;
    if (storeEntry(id, entryOf(item))) {
        emit changed();
        persistSoon();
    }
}

void ChatWallpaperCache::applyConversationBatch(const QList<ConversationWallpaperItem>& items)
{
    // The whole batch causes at most one signal and one write. If an id occurs twice, the later
    // item wins.
    bool any = false;
    for (const auto& item : items) {
        const QString id = item.conversationId.trimmed();
        if (!id.isEmpty() && storeEntry(id, entryOf(item)))
            any = true;
    }
    if (any) {
        emit changed();
        persistSoon();
    }
}

// Before the load the removal is noted in pending_ as an entry without a value, so that the index
// does not bring the conversation back. Once loaded, an unknown id changes nothing.
void ChatWallpaperCache::forgetConversation(const QString& conversationId)
{
    const QString id = conversationId.trimmed();
    if (id.isEmpty())
        return;
    if (ready_) {
        if (conversations_.remove(id) > 0) {
            emit changed();
            persistSoon();
        }
        return;
    }
    const auto pending = pending_.constFind(id);
    const bool pendingRemoval = pending != pending_.constEnd() && !pending->has_value();
    // A repeated removal of something already gone is dropped without a signal.
    if (pendingRemoval && !conversations_.contains(id))
        return;
    const bool removed = conversations_.remove(id) > 0;
    const bool hadPending = pending != pending_.constEnd();
    pending_.insert(id, std::nullopt);
    if (removed || hadPending) {
        emit changed();
        persistSoon();
    }
}

// Ids are stored trimmed, so the lookup trims too. It also finds entries remembered before the
// index was loaded.
std::optional<ChatWallpaperEntry> ChatWallpaperCache::entryFor(const QString& conversationId) const
{
    const auto it = conversations_.constFind(conversationId.trimmed());
    if (it == conversations_.constEnd())
        return std::nullopt;
    return *it;
}

void ChatWallpaperCache::rememberTenantBackground(const std::optional<QString>& url)
{
    const std::optional<QString> key = mediaCacheKey(url);
    // The flag separates "no background" from "not told yet": a first call with no URL still
    // counts as a change, a second one does not.
    if (tenantBackgroundKnown_ && key == tenantBackground_)
        return;
    tenantBackground_ = key;
    tenantBackgroundKnown_ = true;
    if (!ready_) {
        pendingTenantBackground_ = key;
        pendingTenantBackgroundSet_ = true;
    }
    emit changed();
    persistSoon();
}

// ---- Persisting -----------------------------------------------------------

void ChatWallpaperCache::persistSoon()
{
    startDetached(persistIndex(), kTag.trimmed(), QStringLiteral("persist"));
}

QCoro::Task<void> ChatWallpaperCache::persistIndex()
{
    if (clearing_.isRunning())
        co_return;
    ++persistCount_;
    const quint64 generation = generation_;
    // Before the load there is no folder to write to. initialize() merges the pending changes, and
    // the write below then contains them; if loading fails, they stay pending.
    if (!ready_) {
        auto init = initialize();
        co_await std::move(init);
    }
    if (ready_ && generation == generation_)
        writeIndex(generation);
}

// Writes are synchronous on the UI thread, so they run one after another in
// the order they were asked for; a failure does not stop the next one.
bool ChatWallpaperCache::writeIndex(quint64 generation)
{
    // The generation test keeps a caller from before a clear from writing its index into the
    // folder of a newer session.
    if (!ready_ || generation != generation_ || scopeFolder_.isEmpty())
        return false;
    ChatWallpaperIndex index;
    index.conversations = conversations_;
    index.files = files_;
    index.tenantBackground = tenantBackground_;
    index.tenantBackgroundKnown = tenantBackgroundKnown_;
    AttachmentCacheFolders folders;
    folders.root = scopeFolder_;
    const std::optional<QString> failure =
        writeAttachmentIndexFile(folders, serializeChatWallpaperIndex(index), pathOf(QStringLiteral("index.json.tmp")));
    if (failure) {
        debugLog(kTag + QStringLiteral("persist failed: ") + *failure);
        return false;
    }
    return true;
}

// ---- Lookups and requests -------------------------------------------------

std::optional<QString> ChatWallpaperCache::cachedFileFor(const QString& url)
{
    const std::optional<QString> key = mediaCacheKey(url);
    if (!key || scopeFolder_.isEmpty())
        return std::nullopt;
    const auto it = files_.find(*key);
    if (it == files_.end())
        return std::nullopt;
    const QString path = pathOf(it->fileName);
    if (QFileInfo::exists(path)) {
        const qint64 now = nowMicros();
        const qint64 distance = now - it->lastAccessMicros;
        // Access times are renewed only after the interval, which spares an index write on every
        // lookup. The negative side catches a clock that was set back; otherwise a time in the
        // future would stay until the clock caught up.
        if (distance >= ChatWallpaperLimits::kTouchIntervalMicros ||
            distance <= -ChatWallpaperLimits::kTouchIntervalMicros) {
            it->lastAccessMicros = now;
            persistSoon();
        }
        return path;
    }
    files_.erase(it);
    persistSoon();
    return std::nullopt;
}

// Resolves to the file's path, or to none when the URL has no key, the cache cannot load, the
// download fails or a clear comes in between. The URL is taken by value because the coroutine can
// outlive the caller's string.
QCoro::Task<std::optional<QString>> ChatWallpaperCache::requestForeground(QString url)
{
    const std::optional<QString> key = mediaCacheKey(url);
    if (!key)
        co_return std::nullopt;
    auto init = initialize();
    co_await std::move(init);
    const std::optional<QString> cached = cachedFileFor(*key);
    if (cached)
        co_return cached;
    if (!ready_)
        co_return std::nullopt;
    Completer<std::optional<QString>> waiter;
    // The waiter is registered before startWorker(), since the worker begins running inside that
    // call and may answer at once. Several requests for one key each add a waiter but share one
    // queue entry.
    waiters_[*key].append(waiter);
    if (!queue_.contains(*key))
        queue_.append(*key);
    startWorker();
    auto result = waiter.future();
    const std::optional<QString> file = co_await std::move(result);
    co_return file;
}

void ChatWallpaperCache::ensureCached(const QString& url)
{
    if (!mediaCacheKey(url))
        return;
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame, while captures would vanish with the lambda when this method
    // returns.
    auto request = [](ChatWallpaperCache* cache, QString wanted) -> QCoro::Task<void> {
        auto running = cache->requestForeground(wanted);
        co_await std::move(running);
    };
    startDetached(request(this, url), kTag.trimmed(), QStringLiteral("ensure cached"));
}

void ChatWallpaperCache::startWorker()
{
    if (workerRunning_)
        return;
    // Set before the worker is created: the task runs at once and may finish and reset the flag
    // within the next call, and setting it afterwards would then block every later worker.
    workerRunning_ = true;
    startDetached(downloadQueued(), kTag.trimmed(), QStringLiteral("download worker"));
}

void ChatWallpaperCache::completeWaiters(const QString& key, const std::optional<QString>& file)
{
    // The list is taken out first, so a resumed waiter that asks for the same key again joins a
    // new list and not the one being walked.
    const QList<Completer<std::optional<QString>>> waiting = waiters_.take(key);
    for (auto waiter : waiting)
        waiter.complete(file);
}

// The single worker takes keys in the order they were queued and handles one at a time. It ends
// when the queue is empty or the cache is no longer ready.
QCoro::Task<void> ChatWallpaperCache::downloadQueued()
{
    auto init = initialize();
    co_await std::move(init);
    while (ready_) {
        QString key;
        while (!queue_.isEmpty()) {
            const QString next = queue_.takeFirst();
            // The file may have arrived since the key was queued, so the cache is asked again
            // before anything is downloaded.
            const std::optional<QString> cached = cachedFileFor(next);
            if (cached) {
                completeWaiters(next, cached);
                continue;
            }
            key = next;
            break;
        }
        if (key.isEmpty())
            break;
        const quint64 generation = generation_;
        auto token = std::make_shared<HttpCancelToken>();
        currentKey_ = key;
        currentToken_ = token;
        std::optional<QString> result;
        try {
            auto fetching = fetchWallpaperBytes(key, token);
            const QByteArray bytes = co_await std::move(fetching);
            // A clear during the download makes the bytes worthless; they are dropped here and the
            // waiters get none.
            if (generation == generation_ && !token->isCancelled()) {
                auto storing = storeFile(key, bytes, generation);
                result = co_await std::move(storing);
            }
        } catch (const HttpError& error) {
            if (error.kind() != HttpFailureKind::Cancel && !token->isCancelled())
                debugLog(kTag + QStringLiteral("download failed ") + key + QStringLiteral(": ") +
                         describeDownloadFailure(error));
        } catch (const std::exception& error) {
            if (!token->isCancelled())
                debugLog(kTag + QStringLiteral("download failed ") + key + QStringLiteral(": ") +
                         QString::fromStdString(error.what()));
        }
        // clear() may have emptied these fields during the download, so they are reset only if
        // they still belong to this key.
        if (currentKey_ == key) {
            currentKey_.clear();
            currentToken_.reset();
        }
        // Reached after success and after a caught failure alike, so a failed download releases
        // its waiters with none and the loop goes on to the next key.
        completeWaiters(key, result);
    }
    workerRunning_ = false;
    if (ready_ && !queue_.isEmpty())
        startWorker();
}

// A URL with a scheme passes unchanged. Otherwise exactly one slash joins it to the base: "base/"
// with "a/b" and "base" with "/a/b" both give "base/a/b".
QCoro::Task<QString> ChatWallpaperCache::absoluteUrl(QString url)
{
    if (!QUrl(url).scheme().isEmpty())
        co_return url;
    QString base;
    if (services_.endpoints) {
        auto lookup = services_.endpoints->apiBaseUrl();
        base = co_await std::move(lookup);
    }
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (url.startsWith(QLatin1Char('/')))
        co_return base + url;
    co_return base + QLatin1Char('/') + url;
}

QCoro::Task<QByteArray> ChatWallpaperCache::fetchWallpaperBytes(QString key, std::shared_ptr<HttpCancelToken> token)
{
    std::optional<QString> fileId;
    if (key.startsWith(QStringLiteral("/api/files/")))
        fileId = fileIdFromPath(key);
    // Rebuilding the path from the id and comparing it with the key admits only the exact form
    // "/api/files/<id>"; a key with anything more around the id is refused.
    if (!fileId || QStringLiteral("/api/files/") + *fileId != key)
        throw WallpaperError("Unsupported wallpaper image path");
    if (!services_.uploads)
        throw WallpaperError("Wallpaper signed URL is empty");
    // The signed URL is fetched anew for each download and never becomes the cache key, so a
    // changed signature does not lead to a second copy.
    auto signing = services_.uploads->signedUrl(*fileId);
    const std::optional<QString> signedUrl = co_await std::move(signing);
    if (!signedUrl || signedUrl->isEmpty())
        throw WallpaperError("Wallpaper signed URL is empty");
    auto making = absoluteUrl(*signedUrl);
    const QString url = co_await std::move(making);
    HttpRequestOptions request = http_->newRequest("GET", url);
    request.responseType = HttpResponseType::Bytes;
    request.extras.insert(QStringLiteral("skipAuth"), true);
    request.extras.insert(QStringLiteral("skipEncryption"), true);
    request.extras.insert(QStringLiteral("skipLanguage"), true);
    // Only 200 counts as success, so an empty 204 or a partial 206 is not taken for a whole image.
    request.validateStatus = [](int status) { return status == 200; };
    request.cancelToken = token;
    auto sending = http_->fetch(request);
    const HttpResponse response = co_await std::move(sending);
    co_return response.rawBody;
}

// ---- Storing, eviction, discards ------------------------------------------

QCoro::Task<std::optional<QString>> ChatWallpaperCache::storeFile(QString key, QByteArray bytes, quint64 generation)
{
    if (!isWallpaperImage(bytes))
        throw WallpaperError("Downloaded wallpaper is not an image");
    // An image of exactly the limit is still accepted.
    if (bytes.size() > ChatWallpaperLimits::kMaxImageBytes)
        throw WallpaperError("Downloaded wallpaper exceeds 10 MB");
    if (scopeFolder_.isEmpty() || generation != generation_)
        co_return std::nullopt;
    const QString hex = hexDigest256(key);
    const QString temporary = pathOf(hex + QLatin1Char('.') + QString::number(nowMicros()) + QStringLiteral(".tmp"));
    // Up to 10 MB flushed to the disk: on a worker.
    QFuture<std::optional<QString>> writing = QtConcurrent::run(&writeFlushed, temporary, bytes);
    const std::optional<QString> writeFailure = co_await writing;
    if (writeFailure) {
        deleteFileQuietly(temporary);
        throw WallpaperError(writeFailure->toStdString());
    }
    if (generation != generation_) {
        deleteFileQuietly(temporary);
        co_return std::nullopt;
    }
    // A discard of the same key may still be registered; waiting for it keeps its file handling
    // apart from the move of the new file to the same name.
    if (discards_.contains(key)) {
        auto discarding = discards_.value(key).future();
        co_await std::move(discarding);
        if (generation != generation_) {
            deleteFileQuietly(temporary);
            co_return std::nullopt;
        }
    }
    const QString fileName = hex + QStringLiteral(".img");
    const QString finalPath = pathOf(fileName);
    // QFile::rename() does not overwrite an existing file, so the old one has to go first.
    if (QFileInfo::exists(finalPath))
        QFile::remove(finalPath);
    if (!QFile::rename(temporary, finalPath)) {
        deleteFileQuietly(temporary);
        throw WallpaperError("cannot move the wallpaper into place");
    }
    if (generation != generation_) {
        deleteFileQuietly(finalPath);
        co_return std::nullopt;
    }
    ChatWallpaperFileRecord record;
    record.fileName = fileName;
    record.size = bytes.size();
    record.lastAccessMicros = nowMicros();
    files_.insert(key, record);
    evictOverBudget(key);
    if (generation != generation_ || !ready_)
        co_return std::nullopt;
    ++persistCount_;
    // Written directly, so that the index is attempted before changed() tells listeners about the
    // file. A failed write is only logged, and the path is still returned.
    writeIndex(generation);
    if (generation != generation_)
        co_return std::nullopt;
    emit changed();
    co_return finalPath;
}

// Removes the least recently used files until the total fits the budget. With a budget of 100 and
// sizes 60 (oldest), 30 and 40 (kept), dropping the 60 brings 130 down to 70 and the loop stops.
// The kept file survives even if it alone exceeds the budget. The index is not written here;
// storeFile() does that next.
void ChatWallpaperCache::evictOverBudget(const QString& keep)
{
    qint64 total = 0;
    for (const auto& record : std::as_const(files_))
        total += record.size;
    if (total <= ChatWallpaperLimits::kBudgetBytes)
        return;
    struct Candidate {
        QString key;
        qint64 lastAccess;
    };
    std::vector<Candidate> candidates;
    for (auto it = files_.constBegin(); it != files_.constEnd(); ++it)
        if (it.key() != keep)
            candidates.push_back(Candidate{it.key(), it->lastAccessMicros});
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.lastAccess < b.lastAccess; });
    for (const auto& candidate : candidates) {
        if (total <= ChatWallpaperLimits::kBudgetBytes)
            break;
        const ChatWallpaperFileRecord record = files_.take(candidate.key);
        const QString path = pathOf(record.fileName);
        QFile file(path);
        if (file.exists() && !file.remove())
            debugLog(kTag + QStringLiteral("eviction failed: ") + file.errorString());
        total -= record.size;
    }
}

QCoro::Task<void> ChatWallpaperCache::discardFile(QString url)
{
    const std::optional<QString> key = mediaCacheKey(url);
    if (!key)
        co_return;
    const auto it = files_.constFind(*key);
    if (it == files_.constEnd())
        co_return;
    // The record leaves files_ before the disk is touched, so lookups stop returning the file
    // straight away.
    const ChatWallpaperFileRecord record = files_.take(*key);
    Completer<void> task;
    if (!scopeFolder_.isEmpty()) {
        // Registered so that storeFile() and clear() can wait for this discard.
        discards_.insert(*key, task);
        const QString path = pathOf(record.fileName);
        // The counter gives each discard its own name, such as "x.img.0.discard" and then
        // "x.img.1.discard".
        const QString discardPath =
            path + QLatin1Char('.') + QString::number(discardCounter_) + QStringLiteral(".discard");
        ++discardCounter_;
        // Renaming first frees the name at once for a new download of the key.
        if (QFileInfo::exists(path) && QFile::rename(path, discardPath))
            deleteFileQuietly(discardPath);
        task.complete();
    } else {
        task.complete();
    }
    persistSoon();
    emit changed();
    auto done = task.future();
    co_await std::move(done);
    const auto registered = discards_.constFind(*key);
    // Only a completed entry is removed, so a newer discard registered under the same key would
    // stay in place.
    if (registered != discards_.constEnd() && registered->isCompleted())
        discards_.remove(*key);
}

// ---- Clearing -------------------------------------------------------------

QCoro::Task<void> ChatWallpaperCache::clearOnce()
{
    const SingleFlight<void>::Attempt attempt = [this]() { return clear(); };
    auto running = clearing_.run(attempt);
    co_await std::move(running);
}

// Drops the state first, then waits for work in progress, then deletes the whole root folder,
// which covers the folders of every scope and not just the current one. Memory is emptied even if
// the deletion fails.
QCoro::Task<void> ChatWallpaperCache::clear()
{
    // Raised before the first wait, so that a coroutine resuming during the clear already sees a
    // different number and gives up.
    ++generation_;
    ready_ = false;
    if (currentToken_)
        currentToken_->cancel(kCancelReason);
    currentToken_.reset();
    currentKey_.clear();
    queue_.clear();
    conversations_.clear();
    pending_.clear();
    files_.clear();
    tenantBackground_.reset();
    tenantBackgroundKnown_ = false;
    pendingTenantBackground_.reset();
    pendingTenantBackgroundSet_ = false;
    // The keys are copied because completeWaiters() removes entries from waiters_ during the loop.
    const QStringList keys = waiters_.keys();
    for (const QString& key : keys)
        completeWaiters(key, std::nullopt);
    if (initializing_.isRunning()) {
        try {
            // This attempt does nothing, so the call serves to wait for the running load without
            // beginning another. Whatever that load throws is ignored, since the deletion has to
            // go ahead regardless.
            const SingleFlight<void>::Attempt nothing = []() -> QCoro::Task<void> { co_return; };
            auto joining = initializing_.run(nothing);
            co_await std::move(joining);
        } catch (...) {
        }
    }
    // Walks a copy, because discardFile() can remove its own entry while this waits.
    const QList<Completer<void>> discards = discards_.values();
    for (const auto& discard : discards) {
        auto waiting = discard.future();
        co_await std::move(waiting);
    }
    discards_.clear();
    scopeFolder_.clear();
    QString root = rootFolder_;
    rootFolder_.clear();
    try {
        // No root is known if no load succeeded since the start or the last clear. It is worked
        // out again so that files left by an earlier run are deleted too.
        if (root.isEmpty())
            root = rootFolderOrThrow();
        QDir folder(root);
        if (folder.exists() && !folder.removeRecursively())
            throw WallpaperError("cannot delete the wallpaper folder");
    } catch (const std::exception& error) {
        debugLog(kTag + QStringLiteral("clear failed: ") + describeError(error));
    }
    // Emptied a second time: while this method waited, socket events or callers could have stored
    // new entries.
    conversations_.clear();
    pending_.clear();
    files_.clear();
    tenantBackground_.reset();
    tenantBackgroundKnown_ = false;
    pendingTenantBackground_.reset();
    pendingTenantBackgroundSet_ = false;
    emit changed();
}

}  // namespace quillo
