#include "lib/app/image_cache/network_image_cache.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoronetworkreply.h>

#include <cmath>

namespace quillo {
namespace {

std::shared_ptr<NetworkImageCache>& cacheSlot()
{
    static std::shared_ptr<NetworkImageCache> cache;
    return cache;
}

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
    const QString meta = url.mid(5, comma - 5);
    const QByteArray payload = url.mid(comma + 1).toLatin1();
    if (meta.endsWith(QLatin1String(";base64"))) {
        const auto decoded = QByteArray::fromBase64Encoding(payload);
        if (!decoded)
            return std::nullopt;
        return decoded.decoded;
    }
    return QByteArray::fromPercentEncoding(payload);
}

}  // namespace

NetworkImageCache::NetworkImageCache(QString diskFolder, qint64 memoryBytes, QObject* parent)
    : QObject(parent), diskFolder_(std::move(diskFolder))
{
    memory_.setMaxCost(static_cast<qsizetype>(std::max<qint64>(1, memoryBytes / 1024)));
    if (!diskFolder_.isEmpty())
        QDir().mkpath(diskFolder_);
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

void NetworkImageCache::setInstance(std::shared_ptr<NetworkImageCache> cache)
{
    cacheSlot() = std::move(cache);
}

QString NetworkImageCache::memoryKey(const QString& cacheKey, std::optional<int> decodeWidth)
{
    return cacheKey + QStringLiteral("@") + (decodeWidth ? QString::number(*decodeWidth) : QStringLiteral("full"));
}

std::optional<QPixmap> NetworkImageCache::cachedPixmap(const QString& cacheKey, std::optional<int> decodeWidth) const
{
    if (const QPixmap* pixmap = memory_.object(memoryKey(cacheKey, decodeWidth)))
        return *pixmap;
    return std::nullopt;
}

void NetworkImageCache::clearMemory()
{
    memory_.clear();
}

void NetworkImageCache::clearDisk()
{
    if (diskFolder_.isEmpty())
        return;
    // The folder may hold many pictures: move it aside at once (the cache is
    // empty from here on) and delete the old one off the UI thread.
    const QString retired = diskFolder_ + QStringLiteral(".retired-") + QUuid::createUuid().toString(QUuid::Id128);
    if (QDir().rename(diskFolder_, retired)) {
        QDir().mkpath(diskFolder_);
        (void)QtConcurrent::run([retired] { QDir(retired).removeRecursively(); });
        return;
    }
    QDir folder(diskFolder_);
    for (const QString& name : folder.entryList(QDir::Files))
        folder.remove(name);
}

QString NetworkImageCache::diskPath(const QString& cacheKey) const
{
    // Keys are URLs; their hash makes a safe file name.
    const QByteArray digest = QCryptographicHash::hash(cacheKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return diskFolder_ + QLatin1Char('/') + QString::fromLatin1(digest) + QStringLiteral(".img");
}

std::optional<QByteArray> NetworkImageCache::readDisk(const QString& cacheKey) const
{
    if (diskFolder_.isEmpty())
        return std::nullopt;
    QFile file(diskPath(cacheKey));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

void NetworkImageCache::writeDisk(const QString& cacheKey, const QByteArray& bytes) const
{
    if (diskFolder_.isEmpty())
        return;
    // Written under a temporary name and renamed, so a reader never sees half a picture.
    QSaveFile file(diskPath(cacheKey));
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.commit();
}

QImage NetworkImageCache::decode(const QByteArray& bytes, std::optional<int> decodeWidth)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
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
    co_await qCoro(reply).waitForFinished();
    reply->deleteLater();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status >= 300)
        throw ImageLoadError("image request failed with status " + std::to_string(status));
    const QByteArray bytes = reply->readAll();
    co_return bytes;
}

QCoro::Task<QByteArray> NetworkImageCache::bytesFor(NetworkImageRequest request)
{
    if (request.url.startsWith(QLatin1String("data:"))) {
        const auto bytes = dataUrlBytes(request.url);
        if (!bytes)
            throw ImageLoadError("malformed data URL");
        const QByteArray result = *bytes;
        co_return result;
    }
    if (!request.url.startsWith(QLatin1String("http://")) && !request.url.startsWith(QLatin1String("https://")))
        throw ImageLoadError("not a network picture");
    if (auto stored = readDisk(request.cacheKey)) {
        const QByteArray result = *stored;
        co_return result;
    }
    if (fetching_.contains(request.cacheKey)) {
        const Completer<QByteArray> running = fetching_.value(request.cacheKey);
        const QByteArray shared = co_await running.future();
        co_return shared;
    }
    Completer<QByteArray> completer;
    fetching_.insert(request.cacheKey, completer);
    const QString key = request.cacheKey;
    try {
        QCoro::Task<QByteArray> fetching = download(std::move(request));
        const QByteArray bytes = co_await std::move(fetching);
        fetching_.remove(key);
        writeDisk(key, bytes);
        completer.complete(bytes);
        co_return bytes;
    } catch (...) {
        fetching_.remove(key);
        completer.completeError(std::current_exception());
        throw;
    }
}

QCoro::Task<QPixmap> NetworkImageCache::load(NetworkImageRequest request)
{
    const QString key = memoryKey(request.cacheKey, request.decodeWidth);
    if (const QPixmap* hit = memory_.object(key)) {
        const QPixmap pixmap = *hit;
        co_return pixmap;
    }
    if (decoding_.contains(key)) {
        const Completer<QPixmap> running = decoding_.value(key);
        const QPixmap shared = co_await running.future();
        co_return shared;
    }
    Completer<QPixmap> completer;
    decoding_.insert(key, completer);
    try {
        const std::optional<int> decodeWidth = request.decodeWidth;
        QCoro::Task<QByteArray> reading = bytesFor(std::move(request));
        const QByteArray bytes = co_await std::move(reading);
        ++decodes_;
        const QImage image = decode(bytes, decodeWidth);
        if (image.isNull())
            throw ImageLoadError("the picture could not be decoded");
        const QPixmap pixmap = QPixmap::fromImage(image);
        memory_.insert(key, new QPixmap(pixmap), costOf(pixmap));
        decoding_.remove(key);
        completer.complete(pixmap);
        co_return pixmap;
    } catch (...) {
        decoding_.remove(key);
        completer.completeError(std::current_exception());
        throw;
    }
}

}  // namespace quillo
