#pragma once

#include "lib/base/clock.h"
#include "lib/transport/api/wallet_records.h"
#include "lib/transport/http/http_types.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class DownloadsFolderSaver;
class HttpClient;

// Opens the bytes of an upload for reading; called once, when the transfer starts.
using UploadStreamOpener = std::function<std::shared_ptr<QIODevice>()>;

namespace upload_purpose {
inline constexpr const char* kMessage = "MESSAGE";
inline constexpr const char* kAvatar = "AVATAR";
}  // namespace upload_purpose

// One signed download address as the service keeps it.
struct SignedFileUrlCacheEntry {
    QString url;
    std::optional<QDateTime> expiresAt;
    QDateTime createdAt;
};

// The optional parts of an in-memory upload.
struct UploadBytesOptions {
    std::shared_ptr<HttpCancelToken> cancelToken;
    std::optional<qint64> width;
    std::optional<qint64> height;
    HttpProgress onProgress;
};

// An upload of a local file, read as a stream; its purpose is always MESSAGE.
struct LocalFileUpload {
    std::shared_ptr<HttpCancelToken> cancelToken;
    QString contentType;
    QString fileName;
    std::optional<qint64> height;
    HttpProgress onProgress;
    UploadStreamOpener openStream;
    qint64 size = 0;
    std::optional<qint64> width;
};

struct UploadServiceOptions {
    // The no-progress limit of every raw transfer.
    std::chrono::milliseconds stallLimit{60000};
    // The watchdog's timers; the app's clock when null.
    std::shared_ptr<Clock> clock;
    // The time the signed addresses are judged by; the current UTC time when empty.
    std::function<QDateTime()> now;
    // Where saved copies go; the user's Downloads folder when null.
    std::shared_ptr<DownloadsFolderSaver> downloadsSaver;
};

// Moves file bytes between the app and the organization's object storage:
// the upload protocol of the whole app (create, signed upload, complete),
// the signed download address of a file with its cache, and the raw
// transfers to and from signed storage addresses. Those carry no
// credentials, encryption or language of ours (the address is its own
// credential) and have no time-outs: a watchdog ends a transfer whose
// progress stands still for the stall limit, as REQUEST_TIMEOUT. One lazy
// singleton for the process; sign-out only forgets its signed addresses.
class UploadService {
public:
    static constexpr int kSignedUrlCacheLimit = 200;

    UploadService(std::shared_ptr<ApiClient> api, std::shared_ptr<HttpClient> http, UploadServiceOptions options = {});
    virtual ~UploadService();
    UploadService(const UploadService&) = delete;
    UploadService& operator=(const UploadService&) = delete;

    QCoro::Task<FileUploadTicket> createUpload(FileUploadRequest request);
    QCoro::Task<UploadedFile> completeUpload(QString fileId);

    // One request of `method` ("PUT" when empty) to the storage address with
    // the body and exactly these headers on top of the client's defaults.
    // Completes when the storage accepted the body; what it answers is not read.
    QCoro::Task<void> putBytes(std::shared_ptr<HttpCancelToken> cancelToken, HttpBody body, HttpHeaders headers,
                               QString method, HttpProgress onProgress, QString url);

    // Create, upload and complete; the complete call's file.
    QCoro::Task<UploadedFile> uploadBytes(QByteArray bytes, QString contentType, QString fileName, QString purpose,
                                          UploadBytesOptions options = {});
    QCoro::Task<UploadedFile> uploadLocalFile(LocalFileUpload file);

    // The file's signed download address: the cached one while it is fresh,
    // else the server's. None when the server gave no address (a stale entry
    // then stays); other failures reach the caller.
    QCoro::Task<std::optional<QString>> signedUrl(QString fileId);
    // After the storage refused an address.
    void forgetSignedUrl(const QString& fileId);
    // Sign-out: the addresses were signed for the account that leaves. A
    // look-up still running stores nothing. Virtual for the roster's tests.
    virtual void clearSignedUrls();
    // The cached ids in their order (oldest first).
    const QStringList& cachedSignedUrlIds() const { return signedUrlOrder_; }

    // Downloads the signed address into `targetPath`; completes when the file
    // holds the body. A transfer that fails or is cancelled leaves no file at
    // the path.
    QCoro::Task<void> getSigned(std::shared_ptr<HttpCancelToken> cancelToken, QString targetPath,
                                HttpProgress onProgress, QString url);

    // The header map an upload sends: the target's headers with a value (as
    // text), plus "content-length" of `contentLength` when one is given and
    // the target names none in any letter case.
    // A copy of the cached file in the user's Downloads folder under a free
    // name; the copy's path. Fails with the saver's FileSystemError.
    QCoro::Task<QString> saveFileCopy(std::optional<QString> originalName, std::optional<QString> mimeType,
                                      QString cachedPath);
    const std::shared_ptr<DownloadsFolderSaver>& downloadsSaver() const { return options_.downloadsSaver; }

    static HttpHeaders uploadHeaders(const UploadTarget& target, std::optional<qint64> contentLength);

private:
    // `makeBody` runs once the ticket is there, so a file is opened only when its transfer starts.
    QCoro::Task<UploadedFile> upload(FileUploadRequest request, std::function<HttpBody()> makeBody,
                                     std::optional<qint64> contentLength, std::shared_ptr<HttpCancelToken> cancelToken,
                                     HttpProgress onProgress);
    QCoro::Task<void> guardedTransfer(HttpRequestOptions options, std::optional<QString> downloadPath,
                                      HttpProgress onProgress, QString stallReason);
    bool isStale(const SignedFileUrlCacheEntry& entry, const QDateTime& now) const;
    QDateTime currentTime() const;
    Clock& clock() const;

    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<HttpClient> http_;
    UploadServiceOptions options_;
    QHash<QString, SignedFileUrlCacheEntry> signedUrls_;
    QStringList signedUrlOrder_;
    quint64 signedUrlGeneration_ = 0;
};

// A new token that follows the caller's: cancelled at once with the caller's
// reason when that is cancelled already, else when it is cancelled later
// (unless cancelled before). Cancelling the new one leaves the caller's alone.
std::shared_ptr<HttpCancelToken> linkCancellation(const std::shared_ptr<HttpCancelToken>& callerToken);

// The file id of a path made of "/api/files/" and one segment (trimmed), or
// none: also for a further segment, a query or nothing after the slash.
std::optional<QString> fileIdFromPath(const QString& text);

}  // namespace quillo
