// The files that enter the attachment cache without a download: the sender's
// own upload, a local file imported under an attachment id, and the video
// thumbnails with their lookups and aliases. Every step re-checks the cache's
// generation after an await: a clear meanwhile drops the result and its
// temporary instead of landing it in the next account's cache.
#include "lib/base/logger.h"
#include "lib/media/attachment_cache.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/models/attachment_upload_job.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

#include <cstdlib>

namespace quillo {
namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// Streams `source` into the open `target`; the error text, or none.
std::optional<QString> pump(QIODevice& source, QFile& target)
{
    // A file of 150 KiB goes over in chunks of 64, 64 and 22 KiB; the next read is empty and
    // atEnd() ends the loop. An empty read alone is not the end: while the source is open and has
    // bytes available, it is read again.
    QByteArray chunk;
    while (true) {
        chunk = source.read(kChunkBytes);
        if (chunk.isEmpty()) {
            if (source.atEnd() || !source.isOpen() || source.bytesAvailable() <= 0)
                break;
            continue;
        }
        if (target.write(chunk) != chunk.size())
            return target.errorString();
    }
    // QFile buffers its writes, so a full disk may show only now, and close() returns nothing that
    // would tell.
    if (!target.flush())
        return target.errorString();
    return std::nullopt;
}

// Runs on a worker, so it works on its arguments and touches no cache state. An error comes back
// as text, which failWith() turns into an exception in the waiting coroutine. Truncate makes an
// old file of that name start empty.
std::optional<QString> copyFileBlocking(QString sourcePath, QString temporary)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + sourcePath + QStringLiteral(": ") + source.errorString();
    QFile target(temporary);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + temporary + QStringLiteral(": ") + target.errorString();
    const std::optional<QString> error = pump(source, target);
    target.close();
    return error;
}

// Worker: a readable device (a file) streamed into a new temporary.
std::optional<QString> pumpInto(std::shared_ptr<QIODevice> source, QString temporary)
{
    QFile target(temporary);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + temporary + QStringLiteral(": ") + target.errorString();
    const std::optional<QString> error = pump(*source, target);
    target.close();
    return error;
}

// Worker steps of a temporary filled chunk by chunk.
std::optional<QString> openTarget(std::shared_ptr<QFile> target)
{
    // The three steps share one QFile but may run on different pool threads. They can do so
    // because writeStreamToFile() awaits each before it starts the next, so no two of them use the
    // file at the same time.
    if (!target->open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + target->fileName() + QStringLiteral(": ") + target->errorString();
    return std::nullopt;
}

std::optional<QString> appendChunk(std::shared_ptr<QFile> target, QByteArray chunk)
{
    if (target->write(chunk) != chunk.size())
        return target->errorString();
    return std::nullopt;
}

// Flushed and closed also after a failure, which goes on.
std::optional<QString> closeTarget(std::shared_ptr<QFile> target, std::optional<QString> error)
{
    // After a failed open the file is not open and nothing is flushed. An earlier error is kept
    // over a flush error, as it names the first cause.
    if (target->isOpen() && !target->flush() && !error)
        error = target->errorString();
    target->close();
    return error;
}

// Gives none when the file cannot be opened and when the read breaks off. readAll() does not
// report an error itself, so error() is asked afterwards; the bytes alone could be a truncated
// image.
std::optional<QByteArray> readSmallFile(QString path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// A single read() decodes one frame and gives a null image when that fails; later frames of an
// animation are not looked at. The buffer refers to the local byte array, which has to outlive the
// reader.
bool decodesFirstFrame(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    QImageReader reader(&buffer);
    return !reader.read().isNull();
}

std::optional<QString> writeBytes(const QByteArray& bytes, const QString& temporary)
{
    QFile target(temporary);
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write ") + temporary + QStringLiteral(": ") + target.errorString();
    std::optional<QString> error;
    if (target.write(bytes) != bytes.size() || !target.flush())
        error = target.errorString();
    target.close();
    return error;
}

// Turns a worker's error text into an exception. It is called after the co_await, so the throw
// happens in the calling coroutine, where a try block can catch it. Without an error it just
// returns.
void failWith(const std::optional<QString>& error)
{
    if (error)
        throw AttachmentCacheError(error->toStdString());
}

// The prefix http matches https as well. adoptUpload() does not open such a path as a file and
// goes on to the stream.
bool isRemoteOrBlob(const QString& path)
{
    return path.startsWith(QLatin1String("blob:")) || path.startsWith(QLatin1String("http"));
}

QString errorText(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return QString::fromUtf8(failure.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

}  // namespace

// The source file streamed into the temporary on a worker; closed also when
// writing fails, and the failure goes on to the caller.
QCoro::Task<void> AttachmentCache::copyFile(QString sourcePath, QString temporary)
{
    QFuture<std::optional<QString>> work = QtConcurrent::run(&copyFileBlocking, sourcePath, temporary);
    const std::optional<QString> error = co_await work;
    failWith(error);
}

// The stream written into the temporary without blocking the UI thread. A
// file is read on a worker like any copy; another device keeps its thread,
// so it is read here a chunk per turn of the event loop, each chunk written
// on a worker before the next is read.
QCoro::Task<void> AttachmentCache::writeStreamToFile(std::shared_ptr<QIODevice> stream, QString temporary)
{
    if (!stream)
        throw AttachmentCacheError("The attachment stream could not be opened");
    if (!stream->isOpen() && !stream->open(QIODevice::ReadOnly))
        throw AttachmentCacheError(("cannot read the attachment stream: " + stream->errorString()).toStdString());
    if (qobject_cast<QFileDevice*>(stream.get())) {
        QFuture<std::optional<QString>> copying = QtConcurrent::run(&pumpInto, stream, temporary);
        const std::optional<QString> error = co_await copying;
        failWith(error);
        co_return;
    }
    const auto target = std::make_shared<QFile>(temporary);
    QFuture<std::optional<QString>> opening = QtConcurrent::run(&openTarget, target);
    std::optional<QString> error = co_await opening;
    // Ends on a worker's error or when the device has no more to give. After a failed open it is
    // skipped, and closeTarget() below still receives that error.
    while (!error) {
        const QByteArray chunk = stream->read(kChunkBytes);
        if (chunk.isEmpty()) {
            if (stream->atEnd() || !stream->isOpen() || stream->bytesAvailable() <= 0)
                break;
            continue;
        }
        QFuture<std::optional<QString>> writing = QtConcurrent::run(&appendChunk, target, chunk);
        error = co_await writing;
    }
    QFuture<std::optional<QString>> closing = QtConcurrent::run(&closeTarget, target, error);
    error = co_await closing;
    failWith(error);
}

// The last step of both import paths. It has no co_await, so the generation and folders_ its
// callers check just before still hold. request.attachmentId must be trimmed already, as it
// becomes the key. A failed move throws before the index changes, and the caller deletes the
// temporary.
CachedAttachment AttachmentCache::storeContent(const AttachmentDownloadRequest& request, const QString& fileName,
                                               const QString& temporary, qint64 length)
{
    const QString target = folders_->content + QLatin1Char('/') + fileName;
    if (QFileInfo::exists(target))
        QFile::remove(target);
    if (!QFile::rename(temporary, target))
        throw AttachmentCacheError("Cached attachment could not be moved into place");
    CachedAttachment entry;
    entry.attachmentId = request.attachmentId;
    entry.path = target;
    entry.fileName = fileName;
    entry.sizeBytes = length;
    entry.mimeType = request.mimeType;
    entry.originalName = request.originalName;
    entry.width = request.width;
    entry.height = request.height;
    entry.durationMs = request.durationMs;
    entry.createdAt = entry.lastAccess = nowMicros();
    // The entry is in the index before the budget pass, so its size counts, and its id is handed
    // over as the protected key. Listeners come last, when index and transfer state agree.
    entries_.insert(request.attachmentId, entry);
    transfers_.insert(request.attachmentId, AttachmentTransferState::ready());
    evictOverBudget(request.attachmentId);
    schedulePersist();
    emit changed();
    return entry;
}

// Saves downloading a file that was just sent. A failure while filling or storing is logged and
// not passed on, so it does not turn a finished upload into an error.
QCoro::Task<void> AttachmentCache::adoptUpload(AttachmentSendRequest sendRequest, UploadedAttachment uploaded)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    const QString id = uploaded.attachmentId.trimmed();
    if (!ready_ || !folders_ || id.isEmpty())
        co_return;
    // Read after the open and before the copy. A clear during the copy raises generation_, so the
    // two differ at the later check and the file is dropped.
    const quint64 generation = generation_;
    if (cachedEntry(id))
        co_return;

    AttachmentDownloadRequest request;
    request.attachmentId = id;
    request.originalName = sendRequest.fileName;
    request.mimeType = sendRequest.mimeType;
    request.sizeBytes = sendRequest.byteSize();
    request.width = uploaded.width ? uploaded.width : sendRequest.width;
    request.height = uploaded.height ? uploaded.height : sendRequest.height;
    request.durationMs = sendRequest.durationMs;

    QString temporary;
    try {
        const QString fileName = attachmentFileName(request);
        if (generation != generation_ || !folders_)
            co_return;
        const QString target = folders_->content + QLatin1Char('/') + fileName;
        temporary = target + QLatin1Char('.') + nextStamp() + QStringLiteral(".part");
        const QString localPath = sendRequest.localPath.value_or(QString()).trimmed();
        // The sources are tried in order: bytes in memory, a local file, a stream. With empty data
        // and a path starting with blob:, the stream is used. With none of them the method returns
        // before a temporary exists.
        if (!sendRequest.data.isEmpty()) {
            QFuture<std::optional<QString>> writing = QtConcurrent::run(&writeBytes, sendRequest.data, temporary);
            const std::optional<QString> error = co_await writing;
            failWith(error);
        } else if (!localPath.isEmpty() && !isRemoteOrBlob(localPath) && QFileInfo(localPath).isFile()) {
            auto copying = copyFile(localPath, temporary);
            co_await std::move(copying);
        } else if (sendRequest.openStream) {
            auto streaming = writeStreamToFile(sendRequest.openStream(), temporary);
            co_await std::move(streaming);
        } else {
            co_return;
        }
        const qint64 length = QFileInfo(temporary).size();
        // QFileInfo gives size 0 for a file that is not there, so the first test covers that too.
        // With 5000 bytes expected, a file of 4999 is deleted and not stored, as the id would then
        // stand for incomplete content.
        if (length < 1 || length != *request.sizeBytes || generation != generation_ || !folders_) {
            deleteFileQuietly(temporary);
            co_return;
        }
        storeContent(request, fileName, temporary, length);
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        debugLog(QStringLiteral("[AttachmentCache] adopt upload failed: ") + errorText(error));
        // Not left for the next open's sweep: nothing else will ever use it.
        if (!temporary.isEmpty())
            deleteFileQuietly(temporary);
    }
}

QCoro::Task<std::optional<CachedAttachment>> AttachmentCache::importFile(AttachmentDownloadRequest request,
                                                                         QString localPath)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    const QString id = request.attachmentId.trimmed();
    const QString source = localPath.trimmed();
    if (!ready_ || !folders_ || id.isEmpty() || source.isEmpty())
        co_return std::nullopt;
    const quint64 generation = generation_;
    const std::optional<CachedAttachment> cached = cachedEntry(id);
    if (cached)
        co_return cached;
    if (!QFileInfo(source).isFile())
        co_return std::nullopt;
    // The trimmed id replaces the given one, because storeContent() uses this field as the key and
    // cachedEntry() was asked with the trimmed form.
    request.attachmentId = id;
    const QString fileName = attachmentFileName(request);
    if (generation != generation_)
        co_return std::nullopt;
    const QString target = folders_->content + QLatin1Char('/') + fileName;
    const QString temporary = target + QLatin1Char('.') + nextStamp() + QStringLiteral(".part");
    try {
        auto copying = copyFile(source, temporary);
        co_await std::move(copying);
        const qint64 length = QFileInfo(temporary).size();
        // Unlike adoptUpload(), this does not compare with request.sizeBytes; the entry records
        // the length found on disk.
        if (length < 1 || generation != generation_ || !folders_) {
            deleteFileQuietly(temporary);
            co_return std::nullopt;
        }
        const CachedAttachment entry = storeContent(request, fileName, temporary, length);
        co_return entry;
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        deleteFileQuietly(temporary);
        debugLog(QStringLiteral("[AttachmentCache] import failed: ") + errorText(error));
    }
    co_return std::nullopt;
}

QCoro::Task<void> AttachmentCache::saveThumbnail(QString key, QByteArray jpegBytes, std::optional<qint64> durationMs,
                                                 std::optional<qint64> height, std::optional<qint64> width)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty() || jpegBytes.isEmpty() || !ready_ || !folders_)
        co_return;
    const quint64 generation = generation_;
    // The name is made from the key, so the same key leads to the same file and a new save
    // replaces the old picture.
    const QString name = hexDigestOf(trimmed) + QStringLiteral(".jpg");
    const QString folder = folders_->thumbs;
    const QString temporary =
        folder + QLatin1Char('/') + name + QLatin1Char('.') + nextStamp() + QStringLiteral(".tmp");
    try {
        QFuture<std::optional<QString>> writing = QtConcurrent::run(&writeBytes, jpegBytes, temporary);
        const std::optional<QString> error = co_await writing;
        failWith(error);
        if (generation != generation_ || !folders_) {
            deleteFileQuietly(temporary);
            co_return;
        }
        const QString target = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (!QFile::rename(temporary, target))
            throw AttachmentCacheError("Thumbnail could not be moved into place");
        CachedThumbnail thumbnail;
        thumbnail.fileName = name;
        thumbnail.sizeBytes = jpegBytes.size();
        thumbnail.width = width;
        thumbnail.height = height;
        thumbnail.durationMs = durationMs;
        thumbnail.createdAt = thumbnail.lastAccess = nowMicros();
        // Inserted once the file is in place, so a failed write or move adds no record. An older
        // record of the key is overwritten, unlike in aliasThumbnail().
        thumbnails_.insert(trimmed, thumbnail);
        evictOverBudget(trimmed);
        schedulePersist();
        emit changed();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        deleteFileQuietly(temporary);
        debugLog(QStringLiteral("[AttachmentCache] save thumbnail failed: ") + errorText(error));
    }
}

QCoro::Task<std::optional<CachedThumbnailInfo>> AttachmentCache::thumbnailOf(QString key)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty() || !ready_ || !folders_)
        co_return std::nullopt;
    const auto found = thumbnails_.constFind(trimmed);
    if (found == thumbnails_.constEnd())
        co_return std::nullopt;
    CachedThumbnail thumbnail = found.value();
    const QString path = folders_->thumbs + QLatin1Char('/') + thumbnail.fileName;
    // The file can vanish behind the index. Its record is then dropped, so that the next lookup
    // ends at the search and aliasThumbnail() no longer takes the key for occupied.
    if (!QFileInfo(path).isFile()) {
        thumbnails_.remove(trimmed);
        schedulePersist();
        co_return std::nullopt;
    }
    const qint64 now = nowMicros();
    // Frequent lookups do not rewrite the index each time: 10 s after the recorded access nothing
    // changes, 45 s after it the time is renewed. The absolute value also covers a wall clock set
    // back: a record one hour ahead is renewed at once instead of staying unchanged until the
    // clock catches up.
    if (std::abs(thumbnail.lastAccess - now) >= kTouchIntervalMicros) {
        thumbnail.lastAccess = now;
        thumbnails_.insert(trimmed, thumbnail);
        schedulePersist();
    }
    CachedThumbnailInfo info;
    info.path = path;
    info.width = thumbnail.width;
    info.height = thumbnail.height;
    info.durationMs = thumbnail.durationMs;
    co_return info;
}

// Goes through thumbnailOf(), so the access time is renewed here as well. The file may be gone by
// the time the worker opens it; readSmallFile() then gives none, and the record stays until the
// next lookup.
QCoro::Task<std::optional<QByteArray>> AttachmentCache::thumbnailBytes(QString key)
{
    auto lookup = thumbnailOf(key);
    const std::optional<CachedThumbnailInfo> info = co_await std::move(lookup);
    if (!info)
        co_return std::nullopt;
    QFuture<std::optional<QByteArray>> reading = QtConcurrent::run(&readSmallFile, info->path);
    const std::optional<QByteArray> bytes = co_await reading;
    co_return bytes;
}

// Changes the index and the disk without saving or signalling; the callers schedule the write
// themselves, after their other changes. An unknown key does nothing.
void AttachmentCache::dropThumbnail(const QString& key, bool deleteFile)
{
    const auto found = thumbnails_.constFind(key);
    if (found == thumbnails_.constEnd())
        return;
    const QString fileName = found.value().fileName;
    thumbnails_.remove(key);
    if (deleteFile && folders_)
        deleteFileQuietly(folders_->thumbs + QLatin1Char('/') + fileName);
}

QCoro::Task<void> AttachmentCache::removeThumbnail(QString key)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    const QString trimmed = key.trimmed();
    if (trimmed.isEmpty())
        co_return;
    dropThumbnail(trimmed, true);
    schedulePersist();
    emit changed();
}

// Works as a rename unless the source key is a cached attachment's id. With `fromKey` absent from
// entries_ the thumbnail ends up under `toKey` alone; with an entry there, it stays under both
// keys.
QCoro::Task<void> AttachmentCache::aliasThumbnail(QString fromKey, QString toKey)
{
    auto ready = ensureReady();
    co_await std::move(ready);
    const QString from = fromKey.trimmed();
    const QString to = toKey.trimmed();
    if (!ready_ || !folders_ || from.isEmpty() || to.isEmpty() || from == to || !thumbnails_.contains(from))
        co_return;
    const quint64 generation = generation_;
    const CachedThumbnail source = thumbnails_.value(from);
    const QString folder = folders_->thumbs;
    const QString sourcePath = folder + QLatin1Char('/') + source.fileName;
    const bool present = QFileInfo(sourcePath).isFile();
    if (generation != generation_)
        co_return;
    // An attachment's own thumbnail stays under its id even once aliased.
    const bool sourceIsAttachment = entries_.contains(from);
    if (!present) {
        thumbnails_.remove(from);
        schedulePersist();
        co_return;
    }
    if (thumbnails_.contains(to)) {
        // The target keeps its own thumbnail, and a source that belongs to no cached attachment is
        // now surplus and goes with its file.
        if (!sourceIsAttachment) {
            dropThumbnail(from, true);
            schedulePersist();
        }
        co_return;
    }
    QString temporary;
    try {
        const QString name = hexDigestOf(to) + QStringLiteral(".jpg");
        temporary = folder + QLatin1Char('/') + name + QLatin1Char('.') + nextStamp() + QStringLiteral(".tmp");
        // Copied and not renamed, because the source file must remain when it belongs to an
        // attachment or when a later step fails.
        auto copying = copyFile(sourcePath, temporary);
        co_await std::move(copying);
        // A clear, or a thumbnail of its own that `toKey` got meanwhile, wins over the copy.
        if (generation != generation_ || thumbnails_.contains(to)) {
            deleteFileQuietly(temporary);
            co_return;
        }
        const QString target = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(target))
            QFile::remove(target);
        if (!QFile::rename(temporary, target))
            throw AttachmentCacheError("Thumbnail could not be moved into place");
        CachedThumbnail copy = source;
        copy.fileName = name;
        copy.lastAccess = nowMicros();
        thumbnails_.insert(to, copy);
        // The source goes last, once the new record exists, so a failed copy or move leaves it in
        // use.
        if (!sourceIsAttachment)
            dropThumbnail(from, true);
        schedulePersist();
        emit changed();
    } catch (...) {
        const std::exception_ptr error = std::current_exception();
        if (!temporary.isEmpty())
            deleteFileQuietly(temporary);
        debugLog(QStringLiteral("[AttachmentCache] alias thumbnail failed: ") + errorText(error));
    }
}

// Decoding a large picture takes time, so a worker does it while the calling thread goes on with
// its events.
QCoro::Task<bool> isDecodableImage(QByteArray bytes)
{
    QFuture<bool> decoding = QtConcurrent::run(&decodesFirstFrame, bytes);
    const bool decodable = co_await decoding;
    co_return decodable;
}

}  // namespace quillo
