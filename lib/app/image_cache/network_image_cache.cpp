/*
 * Loads pictures through three layers: decoded pixmaps in memory, raw bytes in a disk folder, then
 * the network. load() answers from memory or calls imageFor(), which takes the bytes from a data
 * URL, the disk file or fetch(); decoding and the reads and writes of files run on pool threads. A
 * load carries a Stamp taken at its start. clearMemory(), clearDisk() and evict() raise the
 * generations behind it, so older work fails at its next checkCurrent() instead of refilling the
 * cache. Equal requests under one stamp share a single flight.
 */
#include "lib/app/image_cache/network_image_cache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>
#include <qcoronetworkreply.h>

#include <cmath>

namespace quillo {
namespace {

std::shared_ptr<NetworkImageCache>& cacheSlot()
{
    static std::shared_ptr<NetworkImageCache> cache;
    return cache;
}

// Counts 4 bytes a pixel: 1000 x 500 gives 2000000 / 1024 = 1953. The product is taken in 64 bits
// to avoid an int overflow, and the floor of 1 keeps tiny pictures from being free.
int costOf(const QPixmap& pixmap)
{
    // In kilobytes, so that the cost of a large picture fits an int.
    return std::max(1, static_cast<int>(static_cast<qint64>(pixmap.width()) * pixmap.height() * 4 / 1024));
}

// "data:[<type>][;base64],<data>"
std::optional<QByteArray> dataUrlBytes(const QString& url)
{
    const qsizetype comma = url.indexOf(QLatin1Char(','));
    if (comma < 0)
        return std::nullopt;
    // The 5 skips "data:". In "data:image/png;base64,AAAA" the comma is at 21, so meta is the 16
    // characters "image/png;base64".
    const QString meta = url.mid(5, comma - 5);
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    if (meta.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        const auto decoded = QByteArray::fromBase64Encoding(payload);
        if (!decoded)
            return std::nullopt;
        return decoded.decoded;
    }
    // Without the marker the payload is percent-encoded text: "a%20b" gives "a b".
    return QByteArray::fromPercentEncoding(payload);
}

}  // namespace

// The disk folder as the workers see it. A clear raises the generation and
// moves the folder aside under the mutex, an evict raises its key's
// generation and deletes the key's file under it; a worker commits a file or
// deletes a damaged one under the same mutex and only while both its
// generations are current, so nothing of older work lands in the folder.
struct NetworkImageCache::DiskState {
    // Not recursive: stampOf() and checkCurrent() take it, so neither may be called with it held.
    QMutex mutex;
    // The cache's generation_ mirrors this value, so that checkCurrent() can compare it without
    // the mutex.
    quint64 generation = 0;
    // Only keys evicted at least once are here.
    QHash<QString, quint64> keyGenerations;

    // Under the mutex.
    bool isCurrent(NetworkImageCache::Stamp stamp, const QString& cacheKey) const
    {
        // A key never evicted counts as generation 0, the same default stampOf() uses.
        return generation == stamp.generation && keyGenerations.value(cacheKey, 0) == stamp.keyGeneration;
    }
};

namespace {

// found with a null image means a damaged file: imageFor() counts the attempt and goes on to the
// network.
struct DiskRead {
    QImage image;
    bool found = false;  // a file was there (and decoded, or found damaged and deleted)
};

// After a clear or an evict the same path may already hold a newer load's file, which a late
// reader must not delete.
void removeIfCurrent(const std::shared_ptr<NetworkImageCache::DiskState>& disk, const QString& path,
                     NetworkImageCache::Stamp stamp, const QString& cacheKey)
{
    QMutexLocker lock(&disk->mutex);
    if (disk->isCurrent(stamp, cacheKey))
        QFile::remove(path);
}

// Worker: the cached file of a key decoded at the width; a file too large,
// unreadable or not a picture is a miss and is deleted.
DiskRead readStored(std::shared_ptr<NetworkImageCache::DiskState> disk, QString path, std::optional<int> decodeWidth,
                    NetworkImageCache::Stamp stamp, QString cacheKey)
{
    DiskRead result;
    QFile file(path);
    if (!file.exists())
        return result;
    result.found = true;
    QByteArray bytes;
    // The size can change between the check and the read, so one byte past the cap is asked for;
    // getting it shows the file has outgrown the cap.
    if (file.size() <= NetworkImageCache::kMaxDiskFileBytes && file.open(QIODevice::ReadOnly))
        bytes = file.read(NetworkImageCache::kMaxDiskFileBytes + 1);
    file.close();
    if (!bytes.isEmpty() && bytes.size() <= NetworkImageCache::kMaxDiskFileBytes)
        result.image = NetworkImageCache::decode(bytes, decodeWidth);
    if (result.image.isNull())
        removeIfCurrent(disk, path, stamp, cacheKey);
    return result;
}

// Worker: written under a temporary name and renamed, so a reader never sees half a picture.
void storeBytes(std::shared_ptr<NetworkImageCache::DiskState> disk, QString path, QByteArray bytes,
                NetworkImageCache::Stamp stamp, QString cacheKey)
{
    // The slow write happens before the mutex is taken, so a clear or an evict on the cache's
    // thread waits for no more than the rename. A failure is silent, since the caller already has
    // the bytes and the file merely spares a later download.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;  // an uncommitted file is discarded
    QMutexLocker lock(&disk->mutex);
    if (disk->isCurrent(stamp, cacheKey))
        file.commit();
}

// Worker: folders earlier clears moved aside, named "<folder>.retired-<id>".
void sweepRetiredFolders(QString folder)
{
    // Such folders remain when the process ends before removeFolder() has finished.
    const QFileInfo info(folder);
    const QString prefix = info.fileName() + QStringLiteral(".retired-");
    QDir parent = info.dir();
    for (const QString& name : parent.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (name.startsWith(prefix))
            QDir(parent.filePath(name)).removeRecursively();
    }
}

void removeFolder(QString folder)
{
    QDir(folder).removeRecursively();
}

// The stamp is part of the key, so a request made after a clear or an evict never joins a flight
// begun before it. With generation 3 and no evict, "a.png" gives "3|0|a.png".
QString flightKey(NetworkImageCache::Stamp stamp, const QString& key)
{
    return QString::number(stamp.generation) + QLatin1Char('|') + QString::number(stamp.keyGeneration) +
           QLatin1Char('|') + key;
}

}  // namespace

// The cost limit is in kilobytes to match costOf(). An empty folder name turns the disk layer off,
// and diskPath() then returns an empty path.
NetworkImageCache::NetworkImageCache(QString diskFolder, qint64 memoryBytes, QObject* parent)
    : QObject(parent), diskFolder_(std::move(diskFolder)), disk_(std::make_shared<DiskState>())
{
    memory_.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, memoryBytes / 1024)));
    if (!diskFolder_.isEmpty()) {
        // Drops a trailing slash. With one, the ".retired-" suffix would name something inside the
        // folder, and the sweep would find an empty file name.
        diskFolder_ = QDir::cleanPath(diskFolder_);
        QDir().mkpath(diskFolder_);
        (void)QtConcurrent::run(&sweepRetiredFolders, diskFolder_);
    }
}

NetworkImageCache::~NetworkImageCache() = default;

NetworkImageCache& NetworkImageCache::instance()
{
    auto& cache = cacheSlot();
    if (!cache) {
        const QString folder =
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/network_images");
        cache = std::make_shared<NetworkImageCache>(folder);
        // Its network access must not outlive the application object.
        if (auto* app = QCoreApplication::instance())
            QObject::connect(app, &QObject::destroyed, [] { cacheSlot().reset(); });
    }
    return *cache;
}

// Null makes the next instance() build the default cache again. References handed out earlier stay
// valid just as long as something still owns the replaced cache.
void NetworkImageCache::setInstance(std::shared_ptr<NetworkImageCache> cache)
{
    cacheSlot() = std::move(cache);
}

QString NetworkImageCache::memoryKey(const QString& cacheKey, std::optional<int> decodeWidth)
{
    return cacheKey + QStringLiteral("@") + (decodeWidth ? QString::number(*decodeWidth) : QStringLiteral("full"));
}

// Returns a copy because the cache owns the stored pixmap and may delete it on a later insert;
// copying is cheap, as QPixmap shares its data.
std::optional<QPixmap> NetworkImageCache::cachedPixmap(const QString& cacheKey, std::optional<int> decodeWidth) const
{
    if (const QPixmap* pixmap = memory_.object(memoryKey(cacheKey, decodeWidth)))
        return *pixmap;
    return std::nullopt;
}

std::optional<QPixmap> NetworkImageCache::cachedShaped(const QString& cacheKey, int decodeWidth,
                                                       const QString& shape) const
{
    if (const QPixmap* pixmap = memory_.object(memoryKey(cacheKey, decodeWidth) + QLatin1Char('#') + shape))
        return *pixmap;
    return std::nullopt;
}

// The key extends the memory key, as in "a.png@200#round", so evict() finds shaped variants as
// well. For that the shape must not contain "@".
void NetworkImageCache::storeShaped(const QString& cacheKey, int decodeWidth, const QString& shape,
                                    const QPixmap& pixmap)
{
    memory_.insert(memoryKey(cacheKey, decodeWidth) + QLatin1Char('#') + shape, new QPixmap(pixmap), costOf(pixmap));
}

// Taken before a load first suspends; a stamp read later could already include the clear or evict
// it is meant to detect.
NetworkImageCache::Stamp NetworkImageCache::stampOf(const QString& cacheKey) const
{
    QMutexLocker lock(&disk_->mutex);
    return Stamp{generation_, disk_->keyGenerations.value(cacheKey, 0)};
}

// Called after a wait and before members are used again. The null test has to come first, since
// the other two read the cache itself.
void NetworkImageCache::checkCurrent(const QPointer<NetworkImageCache>& self, Stamp stamp, const QString& cacheKey)
{
    if (!self)
        throw ImageLoadError("the picture cache was closed while loading");
    if (self->generation_ != stamp.generation)
        throw ImageLoadError("the picture cache was cleared while loading");
    if (self->stampOf(cacheKey).keyGeneration != stamp.keyGeneration)
        throw ImageLoadError("the picture was evicted while loading");
}

// The caller must hold the mutex, as workers compare the disk generation under it.
void NetworkImageCache::startGeneration()
{
    generation_ = ++disk_->generation;
}

// Running loads fail too, and their files are not committed. Files already on disk stay, so a
// later load can read them back.
void NetworkImageCache::clearMemory()
{
    QMutexLocker lock(&disk_->mutex);
    startGeneration();
    memory_.clear();
    // Released before the signal: a slot that starts a load reaches stampOf(), which would
    // deadlock on the held mutex.
    lock.unlock();
    emit cleared();
}

// Pixmaps in memory stay, and load() keeps answering from them.
void NetworkImageCache::clearDisk()
{
    {
        QMutexLocker lock(&disk_->mutex);
        startGeneration();
        if (!diskFolder_.isEmpty())
            retireDiskFolder();
    }
    emit cleared();
}

// Runs with the mutex held, so no worker can commit between the rename and the new folder. The
// random id keeps repeated clears from colliding.
void NetworkImageCache::retireDiskFolder()
{
    // The folder may hold many pictures: move it aside at once (the cache is
    // empty from here on) and delete the old one off the UI thread.
    const QString retired = diskFolder_ + QStringLiteral(".retired-") + QUuid::createUuid().toString(QUuid::Id128);
    if (QDir().rename(diskFolder_, retired)) {
        // QSaveFile does not create folders, so without this later stores would fail silently.
        QDir().mkpath(diskFolder_);
        (void)QtConcurrent::run(&removeFolder, retired);
        return;
    }
    // The rename failed, so the files are deleted in place, on this thread and with the mutex
    // still held.
    QDir folder(diskFolder_);
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

void NetworkImageCache::evict(const QString& cacheKey)
{
    {
        QMutexLocker lock(&disk_->mutex);
        // Raised before the file is deleted and under the same lock, so a store in progress cannot
        // put the old picture back.
        ++disk_->keyGenerations[cacheKey];
        if (!diskFolder_.isEmpty())
            QFile::remove(diskPath(cacheKey));
    }
    // A memory key is the cache key, "@" and a width or "full"; the width never holds "@".
    const QList<QString> keys = memory_.keys();
    for (const QString& key : keys) {
        if (key.left(key.lastIndexOf(QLatin1Char('@'))) == cacheKey)
            memory_.remove(key);
    }
    emit evicted(cacheKey);
}

QString NetworkImageCache::diskPath(const QString& cacheKey) const
{
    if (diskFolder_.isEmpty())
        return QString();
    // Keys are URLs; their hash makes a safe file name.
    const QByteArray digest = QCryptographicHash::hash(cacheKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return diskFolder_ + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".img");
}

// Static and free of cache state, so it can run on a pool thread while the cache is destroyed.
// Unreadable bytes give a null image.
QImage NetworkImageCache::decode(const QByteArray& bytes, std::optional<int> decodeWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Scales down but never up: 4000 x 3000 at width 400 becomes 400 x 300, while a 300 wide
    // picture keeps its size. The height is held at 1 or more for very flat pictures.
    if (decodeWidth && *decodeWidth > 0 && full.isValid() && full.width() > *decodeWidth) {
        const int height = std::max(
            1, static_cast<int>(std::lround(static_cast<double>(full.height()) * *decodeWidth / full.width())));
        reader.setScaledSize(QSize(*decodeWidth, height));
    }
    return reader.read();
}

QCoro::Task<QByteArray> NetworkImageCache::download(NetworkImageRequest request)
{
    QNetworkRequest networkRequest{QUrl(request.url)};
    // Credentials never follow a redirect to another origin.
    networkRequest.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                request.headers ? QNetworkRequest::SameOriginRedirectPolicy
                                                : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (request.headers) {
        for (auto it = request.headers->cbegin(); it != request.headers->cend(); ++it)
            networkRequest.setRawHeader(it.key().toUtf8(), it.value().toUtf8());
    }
    ++downloads_;
    QNetworkReply* reply = network_.get(networkRequest);
    // The reply goes with the cache; a cache destroyed mid-download must still
    // end this wait (on the next turn, once the cache is gone) rather than
    // leave it suspended for ever.
    const QPointer<QNetworkReply> alive(reply);
    Completer<void> ended;
    QObject::connect(reply, &QNetworkReply::finished, reply, [ended]() mutable { ended.complete(); });
    QObject::connect(
        reply, &QObject::destroyed, QCoreApplication::instance(), [ended]() mutable { ended.complete(); },
        Qt::QueuedConnection);
    co_await ended.future();
    // Tested before reply is touched, as the wait also ends when the reply is destroyed. From the
    // wait on, this function uses no member of the cache.
    if (!alive)
        throw ImageLoadError("the picture cache was closed during the download");
    reply->deleteLater();
    // Without an HTTP response the attribute is empty and reads as 0, which fails the range check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        throw ImageLoadError("image request failed with status " + std::to_string(status));
    const QByteArray bytes = reply->readAll();
    co_return bytes;
}

// The flight key has no width, so loads of one picture at several widths share a download and then
// decode separately.
QCoro::Task<QByteArray> NetworkImageCache::fetch(NetworkImageRequest request, Stamp stamp)
{
    const QString cacheKey = request.cacheKey;
    const QString key = flightKey(stamp, cacheKey);
    if (fetching_.contains(key)) {
        const Completer<QByteArray> running = fetching_.value(key);
        const QByteArray shared = co_await running.future();
        co_return shared;
    }
    Completer<QByteArray> completer;
    fetching_.insert(key, completer);
    const QPointer<NetworkImageCache> self(this);
    try {
        // Path and keys are taken before request is moved into download().
        const QString path = diskPath(request.cacheKey);
        QCoro::Task<QByteArray> downloading = download(std::move(request));
        const QByteArray bytes = co_await std::move(downloading);
        checkCurrent(self, stamp, cacheKey);
        // A picture over the cap would only be deleted as damaged on its next read.
        if (!path.isEmpty() && bytes.size() <= kMaxDiskFileBytes) {
            QFuture<void> storing = QtConcurrent::run(&storeBytes, disk_, path, bytes, stamp, cacheKey);
            co_await storing;
            // The cache may have been cleared or destroyed during the write, and fetching_ is used
            // next.
            checkCurrent(self, stamp, cacheKey);
        }
        // Removed before completing, so that code run by the completion cannot join a finished
        // flight.
        fetching_.remove(key);
        completer.complete(bytes);
        co_return bytes;
    } catch (...) {
        // A destroyed cache took fetching_ with it, but the completer must still fail or the
        // joined waiters would never resume.
        if (self)
            fetching_.remove(key);
        completer.completeError(std::current_exception());
        throw;
    }
}

// Yields a QImage, not a QPixmap, because the decoding happens off the GUI thread. A data URL
// skips both the disk and the network.
QCoro::Task<QImage> NetworkImageCache::imageFor(NetworkImageRequest request, Stamp stamp)
{
    const QPointer<NetworkImageCache> self(this);
    const std::optional<int> decodeWidth = request.decodeWidth;
    const QString cacheKey = request.cacheKey;
    QByteArray bytes;
    if (request.url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive)) {
        const auto decoded = dataUrlBytes(request.url);
        if (!decoded)
            throw ImageLoadError("malformed data URL");
        bytes = *decoded;
    } else {
        if (!request.url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
            !request.url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
            throw ImageLoadError("not a network picture");
        const QString path = diskPath(request.cacheKey);
        if (!path.isEmpty()) {
            QFuture<DiskRead> reading = QtConcurrent::run(&readStored, disk_, path, decodeWidth, stamp, cacheKey);
            const DiskRead stored = co_await reading;
            checkCurrent(self, stamp, cacheKey);
            // A damaged file counts as a decode as well; its null image then lets control fall
            // through to the download.
            if (stored.found)
                ++decodes_;
            if (!stored.image.isNull()) {
                const QImage image = stored.image;
                co_return image;
            }
        }
        QCoro::Task<QByteArray> fetching = fetch(std::move(request), stamp);
        bytes = co_await std::move(fetching);
        checkCurrent(self, stamp, cacheKey);
    }
    ++decodes_;
    QFuture<QImage> decoding = QtConcurrent::run(&NetworkImageCache::decode, bytes, decodeWidth);
    const QImage image = co_await decoding;
    checkCurrent(self, stamp, cacheKey);
    if (image.isNull())
        throw ImageLoadError("the picture could not be decoded");
    co_return image;
}

// Here the flight key includes the width, so just the callers wanting the same decoded size share
// the result.
QCoro::Task<QPixmap> NetworkImageCache::load(NetworkImageRequest request)
{
    const QString key = memoryKey(request.cacheKey, request.decodeWidth);
    if (const QPixmap* hit = memory_.object(key)) {
        const QPixmap pixmap = *hit;
        co_return pixmap;
    }
    const QString cacheKey = request.cacheKey;
    const Stamp stamp = stampOf(cacheKey);
    const QString flight = flightKey(stamp, key);
    if (decoding_.contains(flight)) {
        const Completer<QPixmap> running = decoding_.value(flight);
        const QPixmap shared = co_await running.future();
        co_return shared;
    }
    Completer<QPixmap> completer;
    decoding_.insert(flight, completer);
    const QPointer<NetworkImageCache> self(this);
    try {
        QCoro::Task<QImage> reading = imageFor(std::move(request), stamp);
        const QImage image = co_await std::move(reading);
        checkCurrent(self, stamp, cacheKey);
        // Done here and not in a worker, since QPixmap belongs to the GUI thread.
        const QPixmap pixmap = QPixmap::fromImage(image);
        // QCache takes ownership and deletes an entry at once when its cost exceeds the limit, so
        // the result is returned from the local copy and not read back.
        memory_.insert(key, new QPixmap(pixmap), costOf(pixmap));
        decoding_.remove(flight);
        completer.complete(pixmap);
        co_return pixmap;
    } catch (...) {
        if (self)
            decoding_.remove(flight);
        completer.completeError(std::current_exception());
        throw;
    }
}

}  // namespace quillo
