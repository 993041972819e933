#pragma once

#include <QString>
#include <qcorotask.h>

#include <functional>
#include <optional>
#include <stdexcept>

namespace quillo {

// A failure of the local file system (a missing file, a folder that cannot
// be made, a copy that cannot be written); shown to the user as storage.
class FileSystemError : public std::runtime_error {
public:
    FileSystemError(const QString& message, QString path)
        : std::runtime_error((message + QStringLiteral(": ") + path).toStdString()), path_(std::move(path))
    {
    }
    const QString& path() const { return path_; }

private:
    QString path_;
};

struct DownloadsFolderOptions {
    // The system's Downloads known folder, none when the platform has none;
    // QStandardPaths::DownloadLocation when unset.
    std::function<std::optional<QString>()> downloadsFolder;
    // The documents folder (the fallback's parent); QStandardPaths::DocumentsLocation when unset.
    std::function<QString()> documentsFolder;
};

// The documents folder: the parent of the downloads fallback and of the download markers.
QString defaultDocumentsFolder();

// Saves copies of cached attachments into the user's Downloads folder under
// a free name. Copies are streamed and carry no permission bits of the
// source, so a saved program is never made executable.
class DownloadsFolderSaver {
public:
    static constexpr int kMaxNumberedNames = 1000;

    explicit DownloadsFolderSaver(DownloadsFolderOptions options = {});

    // Downloads (created when missing), else the documents folder's
    // "downloads"; fails with a FileSystemError when neither can be made.
    QString targetFolder() const;
    // The folder's path of the name, else "base (n).ext" for the first free
    // n up to 1000; fails with a FileSystemError when all of them are taken.
    static QString uniquePath(const QString& folder, const QString& name);
    // The last segment of the sender's name (split at both slashes), else the
    // cached file's name, else "attachment": a name never leaves the folder.
    static QString fileNameFor(const std::optional<QString>& originalName, const QString& cachedPath);

    // The copy's path; a failed copy leaves no file behind.
    QCoro::Task<QString> save(std::optional<QString> originalName, std::optional<QString> mimeType, QString cachedPath);

private:
    QString documentsFolder() const;

    DownloadsFolderOptions options_;
};

}  // namespace quillo
