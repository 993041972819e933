/*
 * Decides whether a path may be deleted, and deletes it. deleteLocalTempFile first asks
 * isDeletableLocalTempFile, which compares the resolved path with the resolved folders from
 * localTempFolders.
 */
#include "lib/app/local_temp_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace quillo {
namespace {

QString appFolderName()
{
    const QString name = QCoreApplication::applicationName();
    return name.isEmpty() ? QStringLiteral("quillo") : name;
}

}  // namespace

QString appTemporaryFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(appFolderName());
}

QString appCaptureFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)).filePath(QStringLiteral("captures"));
}

QStringList localTempFolders()
{
    return {appTemporaryFolder(), appCaptureFolder()};
}

bool isDeletableLocalTempFile(const QString& path)
{
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(QLatin1String("blob:")) || trimmed.startsWith(QLatin1String("http")))
        return false;
    const QFileInfo info(trimmed);
    if (!info.exists() || !info.isFile())
        return false;
    // Resolves links and "..", so a link placed in an app folder but pointing elsewhere is judged
    // by its target.
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        return false;
    for (const QString& folder : localTempFolders()) {
        const QString root = QFileInfo(folder).canonicalFilePath();
        // A folder that does not exist gives an empty root, and "" plus "/" would match every
        // absolute path. The added "/" also keeps siblings out: /a/captures does not admit
        // /a/captures2/x.jpg.
        if (!root.isEmpty() && canonical.startsWith(root + u'/'))
            return true;
    }
    return false;
}

QCoro::Task<void> deleteLocalTempFile(std::optional<QString> path)
{
    if (!path)
        co_return;
    try {
        // Trims and resolves the path again as the check did, so that the removal uses the form
        // that was judged.
        if (isDeletableLocalTempFile(*path))
            QFile::remove(QFileInfo(path->trimmed()).canonicalFilePath());
    } catch (...) {
        // The caller has nothing to do about a file that stays behind.
    }
}

}  // namespace quillo
