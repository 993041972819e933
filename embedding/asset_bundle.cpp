/*
 * Reads the application's bundled files from one folder shared by the whole process. The root must
 * be set before the first load; until then each load throws AssetNotFoundError, as it does for a
 * file that can't be opened. Text loads go through the byte load and so fail alike.
 */
#include "embedding/asset_bundle.h"

#include <QDir>
#include <QFile>

namespace embedding {
namespace {
QString& assetRoot()
{
    static QString root;
    return root;
}
}  // namespace

AssetNotFoundError::AssetNotFoundError(const QString& key)
    : std::runtime_error(QStringLiteral("Unable to load asset: \"%1\".").arg(key).toStdString())
{
}

void AssetBundle::setRoot(const QString& folder)
{
    assetRoot() = folder;
}

QString AssetBundle::root()
{
    return assetRoot();
}

QCoro::Task<QByteArray> AssetBundle::load(QString key)
{
    // Keys are relative paths inside the bundle; anything that climbs out of it is no asset.
    const QString clean = QDir::cleanPath(key);
    // Tested on the cleaned path, so a climb hidden in the middle shows: "a/../../b" becomes
    // "../b" and is refused.
    if (assetRoot().isEmpty() || clean.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(clean))
        throw AssetNotFoundError(key);
    QFile file(QDir(assetRoot()).filePath(clean));
    if (!file.open(QIODevice::ReadOnly))
        throw AssetNotFoundError(key);
    co_return file.readAll();
}

QCoro::Task<QString> AssetBundle::loadString(QString key)
{
    const QByteArray bytes = co_await load(key);
    co_return QString::fromUtf8(bytes);
}

}  // namespace embedding
