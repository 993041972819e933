#pragma once

#include <QHash>
#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace quillo {

class ChatMessage;

// A download of the cache that failed its own checks.
class AttachmentCacheError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One cached content file; replaced, never changed, when it changes. Times
// are microseconds since the Unix epoch.
struct CachedAttachment {
    QString attachmentId;
    QString path;
    QString fileName;
    qint64 sizeBytes = 0;
    std::optional<QString> mimeType;
    std::optional<QString> originalName;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> durationMs;
    qint64 createdAt = 0;
    qint64 lastAccess = 0;
};

// One thumbnail JPEG; its size is read from the file, never stored.
struct CachedThumbnail {
    QString fileName;
    qint64 sizeBytes = 0;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> durationMs;
    qint64 createdAt = 0;
    qint64 lastAccess = 0;
};

// A thumbnail as a lookup gives it.
struct CachedThumbnailInfo {
    QString path;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> durationMs;
};

enum class AttachmentCacheTransferStatus { idle, downloading, ready, failed };
enum class AttachmentCachePriority { foreground, prefetch };

QString toString(AttachmentCacheTransferStatus status);
QString toString(AttachmentCachePriority priority);

// What a bubble shows for an attachment id; `error` only when failed.
struct AttachmentTransferState {
    AttachmentCacheTransferStatus status = AttachmentCacheTransferStatus::idle;
    qint64 receivedBytes = 0;
    qint64 totalBytes = 0;
    std::exception_ptr error;

    static AttachmentTransferState idle() { return {}; }
    static AttachmentTransferState ready() { return {AttachmentCacheTransferStatus::ready, 0, 0, nullptr}; }
};

// What the cache fetches, adopts or imports.
struct AttachmentDownloadRequest {
    QString attachmentId;
    std::optional<QString> originalName;
    std::optional<QString> mimeType;
    std::optional<qint64> sizeBytes;
    std::optional<qint64> width;
    std::optional<qint64> height;
    std::optional<qint64> durationMs;
};

AttachmentDownloadRequest attachmentDownloadRequestOf(const ChatMessage& message);
// The message's attachment id as it stands; none when absent or empty.
std::optional<QString> messageAttachmentId(const ChatMessage& message);

// SHA-256 of the text's UTF-8 bytes as 64 lower-case hexadecimal digits.
QString hexDigestOf(const QString& text);
// The content file's extension: from the original name when it has a short
// one of letters and digits, else from the MIME type, else ".bin".
QString attachmentExtension(const std::optional<QString>& originalName, const std::optional<QString>& mimeType);
QString attachmentFileName(const AttachmentDownloadRequest& request);

using CachedAttachments = QHash<QString, CachedAttachment>;
using CachedThumbnails = QHash<QString, CachedThumbnail>;

}  // namespace quillo
