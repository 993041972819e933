#pragma once

#include "lib/models/chat_message.h"
#include "lib/transport/http/api_error.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AttachmentCache;
class UploadService;

enum class AttachmentDownloadStatus { idle, downloading, downloaded, failed };
// `permission` has a text in the file bubble; nothing here produces it.
enum class AttachmentDownloadError { network, storage, permission, unknown };

// "AttachmentDownloadStatus.idle" and so on.
QString toString(AttachmentDownloadStatus status);
QString toString(AttachmentDownloadError error);

// What a file bubble shows for its message.
struct AttachmentDownloadState {
    AttachmentDownloadStatus status = AttachmentDownloadStatus::idle;
    qint64 receivedBytes = 0;                      // 0 when unknown
    qint64 totalBytes = 0;                         // 0 when unknown
    std::optional<QString> localPath;              // set when downloaded
    std::optional<AttachmentDownloadError> error;  // set when failed
    std::optional<ApiError> apiError;

    static AttachmentDownloadState idle() { return {}; }
    static AttachmentDownloadState start() { return {AttachmentDownloadStatus::downloading, 0, 0, {}, {}, {}}; }
    static AttachmentDownloadState downloaded(qint64 size, const QString& path)
    {
        return {AttachmentDownloadStatus::downloaded, size, size, path, {}, {}};
    }
    static AttachmentDownloadState failed(AttachmentDownloadError kind, std::exception_ptr error);
};

// The kind a failure is shown as: the HTTP client's errors are network, the
// file system's storage, anything else unknown.
AttachmentDownloadError classifyDownloadError(const std::exception_ptr& error);

struct AttachmentDownloadServiceOptions {
    // The folder of the download markers' "attachment_downloads"; the user's
    // documents folder when unset.
    std::function<QString()> documentsFolder;
};

// The per-message face of the attachment cache for file messages: whether
// the file is downloaded, downloading or failed (and why), the download on
// demand in the foreground, and the copy saved into Downloads. Passes every
// change of the cache on, so a bubble listening here also sees progress.
// A generation per id and a marker per run let a download that a reset or a
// cancel overtook finish without touching the newer state. UI thread only.
class AttachmentDownloadService : public QObject {
    Q_OBJECT
public:
    AttachmentDownloadService(std::shared_ptr<UploadService> uploads, std::shared_ptr<AttachmentCache> cache,
                              AttachmentDownloadServiceOptions options = {});
    ~AttachmentDownloadService() override;

    // The cache's entry or transfer wins over the state stored here.
    AttachmentDownloadState stateOf(const ChatMessage& message);
    void setState(const QString& attachmentId, AttachmentDownloadState state);

    // The local path, downloading in the foreground when needed; none while
    // a download of this service runs for the id (follow stateOf then), when
    // there is nothing to download, or when the download failed (its state
    // tells why).
    QCoro::Task<std::optional<QString>> ensureDownloaded(ChatMessage message);
    // Brings the state in line with the cache, importing the file a download
    // marker names (the marker is then deleted; one naming nothing too).
    QCoro::Task<void> refreshState(ChatMessage message);
    // A copy in the Downloads folder, downloading first when needed; none on
    // failure, with the failure in stateOf.
    QCoro::Task<std::optional<QString>> saveToDownloads(ChatMessage message);
    // Stops the id's download; the state goes back to idle.
    void cancel(const ChatMessage& message);
    // End of session: the running downloads cancelled, every state forgotten.
    void reset();

    // The download marker of the id: documents/attachment_downloads/<id as a
    // URI component>.path.
    QString legacyMarkerFile(const QString& attachmentId) const;
    bool isRunning(const QString& attachmentId) const { return running_.contains(attachmentId); }

signals:
    void changed();

private:
    struct Run {};

    std::shared_ptr<UploadService> uploads_;
    std::shared_ptr<AttachmentCache> cache_;
    AttachmentDownloadServiceOptions options_;
    QHash<QString, AttachmentDownloadState> states_;
    QHash<QString, std::shared_ptr<Run>> running_;
    QHash<QString, quint64> generations_;
};

// The message options' save action: saveToDownloads on the registered service.
QCoro::Task<void> saveMessageAttachment(ChatMessage message);

// The file bubble's tap: refresh, download when needed, then open the file
// with the system's default application (asking first for one that may run
// code) or show why it cannot be opened. The toast is shown only while
// `context` (the bubble) still exists; a null context shows it always.
struct FileBubbleActions {
    static QCoro::Task<void> open(QPointer<QObject> context, ChatMessage message,
                                  std::shared_ptr<AttachmentDownloadService> controller = nullptr);
};

// FileBubbleActions::open with the registered service.
QCoro::Task<void> openFileFromBubble(ChatMessage message, QPointer<QObject> context);

}  // namespace quillo
