#pragma once

#include "lib/media/attachment_cache_records.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillo {

// The folders of one account's cache. Paths are joined with "/" (QDir's
// separator on every platform).
struct AttachmentCacheFolders {
    QString root;
    QString content;
    QString thumbs;

    // The folders of `scope` under the application support folder `base`.
    static AttachmentCacheFolders of(const QString& base, const QString& scope);
    QString indexPath() const;
    QString backupPath() const;
};

// What reading the index gave. `discarded` holds the error of an index that
// could not be read (the maps are then empty).
struct AttachmentIndexLoad {
    CachedAttachments entries;
    CachedThumbnails thumbnails;
    std::optional<QString> discarded;
};

// The opening's disk steps, in order: the folders created (a failure
// throws), the backup restored or dropped, every ".part" and ".tmp" below the
// root swept, the index read and, unless it was missing or of another
// version, the files it does not name deleted. Blocking; runs on a worker.
AttachmentIndexLoad openAttachmentCacheFolders(const AttachmentCacheFolders& folders, qint64 nowMicros);

// Only the reading of index.json and the orphan sweep.
AttachmentIndexLoad loadAttachmentIndex(const AttachmentCacheFolders& folders, qint64 nowMicros);

// The compact index text: "version", "attachments", "thumbnails", and each
// record's members in their fixed order (a QJsonObject would sort them).
QByteArray serializeAttachmentIndex(const CachedAttachments& entries, const CachedThumbnails& thumbnails);

// One index write: the text into `temporaryPath`, flushed to the disk; the
// old index moved to the backup, the temporary renamed into place, the backup
// dropped; a failed rename puts the backup back. The error text, or none.
// Blocking; runs on a worker.
std::optional<QString> writeAttachmentIndexFile(const AttachmentCacheFolders& folders, const QByteArray& text,
                                                const QString& temporaryPath);

// Deletes the file when it exists; every error is ignored.
void deleteFileQuietly(const QString& path);

}  // namespace quillo
