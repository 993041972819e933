/*
 * Copies a cached file into a folder under a name not yet in use there. save() checks the source,
 * resolves the folder, reduces the sender's name to a bare file name and picks a free path, all on
 * the calling thread. Only the copy itself runs on a thread pool thread. The worker reports
 * failure as text, which save() turns into a FileSystemError with the target path once it resumes.
 */
#include "lib/media/downloads_folder_saver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcorofuture.h>

namespace quillo {
namespace {

constexpr qint64 kChunkBytes = 64 * 1024;

// Not a pure check: a missing folder is created together with its parents. Blank paths are refused
// before anything touches the disk.
bool usableFolder(const QString& path)
{
    if (path.trimmed().isEmpty())
        return false;
    if (QFileInfo(path).isDir())
        return true;
    return QDir().mkpath(path) && QFileInfo(path).isDir();
}

// The error text of a failed copy, or none; the target is gone on failure.
std::optional<QString> copyBlocking(QString source, QString target)
{
    std::optional<QString> error;
    QFile input(source);
    QFile output(target);
    if (!input.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cached attachment could not be read: ") + input.errorString();
    } else if (!output.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        error = QStringLiteral("Saved copy could not be created: ") + output.errorString();
    } else {
        while (!error && !input.atEnd()) {
            const QByteArray chunk = input.read(kChunkBytes);
            // An empty chunk counts as a failure only when the file also reports an error;
            // otherwise writing zero bytes succeeds and atEnd() decides whether the loop goes on.
            if (chunk.isEmpty() && input.error() != QFileDevice::NoError)
                error = QStringLiteral("Cached attachment could not be read: ") + input.errorString();
            else if (output.write(chunk) != chunk.size())
                error = QStringLiteral("Saved copy could not be written: ") + output.errorString();
        }
        // write() may only have filled QFile's buffer, so a full disk can show up first at this
        // flush.
        if (!error && !output.flush())
            error = QStringLiteral("Saved copy could not be written: ") + output.errorString();
    }
    // True only if this call created the target, because NewOnly makes open() fail on an existing
    // file. A file that took the name after uniquePath() looked is therefore neither overwritten
    // nor removed below. It has to be read before close() resets it.
    const bool created = output.isOpen();
    output.close();
    if (error && created && QFileInfo::exists(target))
        QFile::remove(target);
    return error;
}

}  // namespace

QString defaultDocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

DownloadsFolderSaver::DownloadsFolderSaver(DownloadsFolderOptions options) : options_(std::move(options)) {}

QString DownloadsFolderSaver::documentsFolder() const
{
    if (options_.documentsFolder)
        return options_.documentsFolder();
    return defaultDocumentsFolder();
}

QString DownloadsFolderSaver::targetFolder() const
{
    std::optional<QString> downloads;
    if (options_.downloadsFolder) {
        downloads = options_.downloadsFolder();
    } else {
        const QString known = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        if (!known.isEmpty())
            downloads = known;
    }
    // A Downloads folder that is blank or cannot be created is no error yet; control falls through
    // to the documents folder.
    if (downloads && usableFolder(*downloads))
        return QDir::cleanPath(*downloads);
    const QString fallback = documentsFolder() + QStringLiteral("/downloads");
    if (!usableFolder(fallback))
        throw FileSystemError(QStringLiteral("Downloads folder could not be created"), fallback);
    return QDir::cleanPath(fallback);
}

QString DownloadsFolderSaver::fileNameFor(const std::optional<QString>& originalName, const QString& cachedPath)
{
    QString name = originalName.value_or(QString());
    // Turning backslashes into slashes lets one split handle both: "C:\tmp\a.pdf" and "x/a.pdf"
    // each give "a.pdf". A name such as "docs/" has an empty last segment and so takes the cached
    // file's name.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.section(QLatin1Char('/'), -1).trimmed();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QFileInfo(cachedPath).fileName();
    if (name.isEmpty())
        name = QStringLiteral("attachment");
    return name;
}

QString DownloadsFolderSaver::uniquePath(const QString& folder, const QString& name)
{
    const QString plain = folder + QLatin1Char('/') + name;
    if (!QFileInfo::exists(plain))
        return plain;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    QString base = name;
    QString extension;
    // Strictly greater than zero, so a leading dot stays in the base: ".env" becomes ".env (1)",
    // while "a.tar.gz" becomes "a.tar (1).gz".
    if (dot > 0) {
        base = name.left(dot);
        extension = name.mid(dot);
    }
    for (int number = 1; number <= kMaxNumberedNames; ++number) {
        const QString candidate = folder + QLatin1Char('/') + base + QStringLiteral(" (") + QString::number(number) +
                                  QLatin1Char(')') + extension;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
    throw FileSystemError(QStringLiteral("No free name left for the saved copy"), plain);
}

QCoro::Task<QString> DownloadsFolderSaver::save(std::optional<QString> originalName, std::optional<QString> mimeType,
                                                QString cachedPath)
{
    Q_UNUSED(mimeType);
    // Exceptions thrown here and by the helpers below surface when the caller awaits the task, not
    // at the call to save().
    if (!QFileInfo(cachedPath).isFile())
        throw FileSystemError(QStringLiteral("Cached attachment does not exist"), cachedPath);
    const QString folder = targetFolder();
    const QString target = uniquePath(folder, fileNameFor(originalName, cachedPath));
    QFuture<std::optional<QString>> work = QtConcurrent::run(&copyBlocking, cachedPath, target);
    const std::optional<QString> error = co_await work;
    if (error)
        throw FileSystemError(*error, target);
    co_return target;
}

}  // namespace quillo
