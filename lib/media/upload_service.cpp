/*
 * Moves files between the app and storage through addresses the API hands out. An upload runs in
 * three steps: createUpload() gets a ticket, putBytes() sends the body to the ticket's address,
 * and completeUpload() reports it finished. putBytes() and getSigned() both go through
 * guardedTransfer(), which replaces the client's time-outs with a watchdog that cancels a silent
 * transfer and reports it as a time-out. Signed download addresses are kept in a bounded cache,
 * whose generation number stops answers requested before a clear from being stored after it.
 */
#include "lib/media/upload_service.h"

#include "lib/media/downloads_folder_saver.h"
#include "lib/media/transfer_watchdog.h"
#include "lib/models/json_reader.h"
#include "lib/transport/api/api_client.h"
#include "lib/transport/http/http_client.h"
#include "lib/transport/http/http_error.h"

#include <QRegularExpression>
#include <QUrl>

#include <stdexcept>

namespace quillo {
namespace {

// A dated address counts as expired this long before its end, so that it
// never runs out on the way; an undated one is trusted for 55 minutes.
constexpr qint64 kExpiryMarginSeconds = 30;
constexpr qint64 kUndatedLifetimeMs = 55LL * 60 * 1000;

// Storage addresses come from the server. Only network addresses are used,
// so that no answer can make the app write or read a local file.
void requireStorageAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    const bool network = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    // A file scheme fails here, and so does an http address without a host; both callers check
    // before they build a request.
    if (!parsed.isValid() || !network || parsed.host().isEmpty())
        throw HttpError(HttpFailureKind::Unknown, QStringLiteral("Not a storage address"));
}

// A stalled transfer reads as the client's receive time-out (REQUEST_TIMEOUT),
// not as the cancel that ended it.
HttpError stallError(const QVariantMap& extras, std::chrono::milliseconds limit)
{
    // The limit is shown in seconds with its fraction: 1500 ms reads as "No progress for 1.5 s".
    HttpError error(HttpFailureKind::ReceiveTimeout,
                    QStringLiteral("No progress for %1 s").arg(QString::number(limit.count() / 1000.0)));
    error.withRequestExtras(extras);
    return error;
}

}  // namespace

UploadService::UploadService(std::shared_ptr<ApiClient> api, std::shared_ptr<HttpClient> http,
                             UploadServiceOptions options)
    : api_(std::move(api)), http_(std::move(http)), options_(std::move(options))
{
    if (!options_.downloadsSaver)
        options_.downloadsSaver = std::make_shared<DownloadsFolderSaver>();
}

UploadService::~UploadService() = default;

QCoro::Task<QString> UploadService::saveFileCopy(std::optional<QString> originalName, std::optional<QString> mimeType,
                                                 QString cachedPath)
{
    // The local pointer keeps the saver alive while the save is awaited, even if the service goes
    // away meanwhile.
    const std::shared_ptr<DownloadsFolderSaver> saver = options_.downloadsSaver;
    auto saving = saver->save(std::move(originalName), std::move(mimeType), std::move(cachedPath));
    const QString path = co_await std::move(saving);
    co_return path;
}

QCoro::Task<FileUploadTicket> UploadService::createUpload(FileUploadRequest request)
{
    auto call = api_->createFileUpload(std::move(request));
    co_return co_await std::move(call);
}

QCoro::Task<UploadedFile> UploadService::completeUpload(QString fileId)
{
    auto call = api_->completeFileUpload(std::move(fileId));
    co_return co_await std::move(call);
}

// The ticket's own headers win: the given length is added only when they carry no content-length.
HttpHeaders UploadService::uploadHeaders(const UploadTarget& target, std::optional<qint64> contentLength)
{
    HttpHeaders headers;
    if (target.headers) {
        for (auto it = target.headers->begin(); it != target.headers->end(); ++it) {
            if (const auto text = jsonTextForm(it.value()))
                headers.set(it.key(), *text);
        }
    }
    const QString lengthName = QStringLiteral("content-length");
    if (contentLength && !headers.contains(lengthName))
        headers.set(lengthName, QString::number(*contentLength));
    return headers;
}

QCoro::Task<void> UploadService::putBytes(std::shared_ptr<HttpCancelToken> cancelToken, HttpBody body,
                                          HttpHeaders headers, QString method, HttpProgress onProgress, QString url)
{
    requireStorageAddress(url);
    const QByteArray verb = method.isEmpty() ? QByteArrayLiteral("PUT") : method.toUtf8();
    HttpRequestOptions options = http_->newRequest(verb, url);
    for (const auto& [name, value] : headers.entries())
        options.headers.set(name, value);
    options.body = std::move(body);
    // A token of its own lets the watchdog cancel this transfer without cancelling the caller's
    // token, which may cover other work.
    options.cancelToken = linkCancellation(cancelToken);
    const QString reason = QStringLiteral("Upload made no progress");
    auto transfer = guardedTransfer(std::move(options), std::nullopt, std::move(onProgress), reason);
    co_await std::move(transfer);
}

QCoro::Task<void> UploadService::getSigned(std::shared_ptr<HttpCancelToken> cancelToken, QString targetPath,
                                           HttpProgress onProgress, QString url)
{
    requireStorageAddress(url);
    HttpRequestOptions options = http_->newRequest("GET", url);
    options.headers.set(QStringLiteral("accept"), QStringLiteral("*/*"));
    options.responseType = HttpResponseType::Bytes;
    options.cancelToken = linkCancellation(cancelToken);
    const QString reason = QStringLiteral("Download made no progress");
    const std::optional<QString> path = targetPath;
    auto transfer = guardedTransfer(std::move(options), path, std::move(onProgress), reason);
    co_await std::move(transfer);
}

// Runs one transfer with no time limit but a silence limit: while the byte count keeps changing it
// may take as long as it needs. Requires a cancel token in the options, since the watchdog cancels
// through it.
QCoro::Task<void> UploadService::guardedTransfer(HttpRequestOptions options, std::optional<QString> downloadPath,
                                                 HttpProgress onProgress, QString stallReason)
{
    // The address is its own credential; ours, the encryption and the
    // language header are for the API only.
    options.extras.insert(QString::fromLatin1(http_extra::kSkipAuth), true);
    options.extras.insert(QString::fromLatin1(http_extra::kSkipEncryption), true);
    options.extras.insert(QString::fromLatin1(http_extra::kSkipLanguage), true);
    options.sendTimeout = std::chrono::milliseconds(0);
    options.receiveTimeout = std::chrono::milliseconds(0);

    // Taken out, like the extras below, before the options are moved into the client; both are
    // needed afterwards.
    const std::shared_ptr<HttpCancelToken> linked = options.cancelToken;
    // Shared by the callback and this coroutine, it tells a cancel made here from one made by the
    // caller, as both go through the same token.
    const auto stalled = std::make_shared<bool>(false);
    const auto watchdog =
        std::make_shared<TransferWatchdog>(clock(), options_.stallLimit, [linked, stalled, stallReason] {
            // A caller's cancel that came first keeps its meaning and is not turned into a stall.
            if (linked->isCancelled())
                return;
            *stalled = true;
            linked->cancel(stallReason);
        });
    const HttpProgress report = [watchdog, onProgress](qint64 done, qint64 total) {
        watchdog->report(done);
        if (onProgress)
            onProgress(done, total);
    };
    if (downloadPath)
        options.onReceiveProgress = report;
    else
        options.onSendProgress = report;
    const QVariantMap extras = options.extras;

    // Started before the request, so a server that never answers counts as silence too.
    watchdog->start();
    // The failure is kept until the watchdog is stopped, so that both outcomes pass through stop()
    // and no later silence can cancel a finished request.
    std::exception_ptr failure;
    bool clientFailure = false;
    try {
        if (downloadPath) {
            auto running = http_->download(std::move(options), *downloadPath, true);
            co_await std::move(running);
        } else {
            auto running = http_->fetch(std::move(options));
            co_await std::move(running);
        }
    } catch (const HttpError&) {
        failure = std::current_exception();
        clientFailure = true;
    } catch (...) {
        failure = std::current_exception();
    }
    watchdog->stop();
    // Only a client error after a stall is replaced; other exceptions pass on unchanged, and a
    // transfer that succeeded despite the cancel stays a success.
    if (failure && clientFailure && *stalled)
        throw stallError(extras, options_.stallLimit);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<UploadedFile> UploadService::upload(FileUploadRequest request, std::function<HttpBody()> makeBody,
                                                std::optional<qint64> contentLength,
                                                std::shared_ptr<HttpCancelToken> cancelToken, HttpProgress onProgress)
{
    auto create = createUpload(std::move(request));
    const FileUploadTicket ticket = co_await std::move(create);
    const UploadTarget& target = ticket.upload;
    const HttpHeaders headers = uploadHeaders(target, contentLength);
    // The body is made only now, so a local file is not opened when no ticket could be had. If the
    // put fails, completeUpload() is not reached.
    auto put = putBytes(cancelToken, makeBody(), headers, target.method, std::move(onProgress), target.url);
    co_await std::move(put);
    auto complete = completeUpload(ticket.file.id);
    co_return co_await std::move(complete);
}

QCoro::Task<UploadedFile> UploadService::uploadBytes(QByteArray bytes, QString contentType, QString fileName,
                                                     QString purpose, UploadBytesOptions options)
{
    FileUploadRequest request{std::move(purpose), std::move(contentType), std::move(fileName),
                              bytes.size(),       options.width,          options.height};
    const std::function<HttpBody()> body = [bytes] { return HttpBody::fromBytes(bytes); };
    // No length is passed, so uploadHeaders() adds no content-length for uploads from memory.
    auto running = upload(std::move(request), body, std::nullopt, options.cancelToken, std::move(options.onProgress));
    co_return co_await std::move(running);
}

QCoro::Task<UploadedFile> UploadService::uploadLocalFile(LocalFileUpload file)
{
    FileUploadRequest request{QString::fromLatin1(upload_purpose::kMessage),
                              file.contentType,
                              file.fileName,
                              file.size,
                              file.width,
                              file.height};
    const std::function<HttpBody()> body = [opener = file.openStream] {
        std::shared_ptr<QIODevice> stream = opener ? opener() : nullptr;
        // An absent opener, a null stream and an unreadable one end alike, with an error raised
        // after the ticket was created and before anything is sent.
        if (!stream || !stream->isReadable())
            throw std::runtime_error("The file to upload cannot be read");
        return HttpBody::fromStream(std::move(stream));
    };
    const std::optional<qint64> length = file.size;
    auto running = upload(std::move(request), body, length, file.cancelToken, std::move(file.onProgress));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> UploadService::signedUrl(QString fileId)
{
    const auto cached = signedUrls_.constFind(fileId);
    if (cached != signedUrls_.constEnd() && !isStale(*cached, currentTime())) {
        const std::optional<QString> url = cached->url;
        co_return url;
    }
    // Remembered before the call: if clearSignedUrls() runs while it is awaited, the numbers
    // differ below and the answer is not cached.
    const quint64 generation = signedUrlGeneration_;
    auto call = api_->getFileUrl(fileId);
    const SignedFileUrl answer = co_await std::move(call);
    // An empty address means none and is not cached, so the next call asks again.
    if (answer.url.isEmpty())
        co_return std::nullopt;
    // An address fetched before a sign-out goes to its caller only.
    if (generation == signedUrlGeneration_) {
        // At the limit the first id in the order list makes room; reading a cached address does
        // not move it up.
        if (signedUrls_.size() >= kSignedUrlCacheLimit && !signedUrlOrder_.isEmpty())
            signedUrls_.remove(signedUrlOrder_.takeFirst());
        // A refreshed id that is still cached keeps its place, so the list holds each cached id
        // once.
        if (!signedUrls_.contains(fileId))
            signedUrlOrder_.append(fileId);
        signedUrls_.insert(fileId, SignedFileUrlCacheEntry{answer.url, answer.expiresAt, currentTime()});
    }
    const std::optional<QString> url = answer.url;
    co_return url;
}

void UploadService::forgetSignedUrl(const QString& fileId)
{
    if (signedUrls_.remove(fileId) > 0)
        signedUrlOrder_.removeOne(fileId);
}

void UploadService::clearSignedUrls()
{
    signedUrls_.clear();
    signedUrlOrder_.clear();
    // Makes the requests now under way miss the comparison in signedUrl().
    ++signedUrlGeneration_;
}

bool UploadService::isStale(const SignedFileUrlCacheEntry& entry, const QDateTime& now) const
{
    // An address ending at 12:00:00 counts as stale from 11:59:30 on.
    if (entry.expiresAt)
        return now >= entry.expiresAt->addSecs(-kExpiryMarginSeconds);
    // One stored at 12:00 without an end is asked for anew from 12:55.
    return entry.createdAt.msecsTo(now) >= kUndatedLifetimeMs;
}

QDateTime UploadService::currentTime() const
{
    return options_.now ? options_.now() : QDateTime::currentDateTimeUtc();
}

Clock& UploadService::clock() const
{
    return options_.clock ? *options_.clock : appClock();
}

std::shared_ptr<HttpCancelToken> linkCancellation(const std::shared_ptr<HttpCancelToken>& callerToken)
{
    auto linked = std::make_shared<HttpCancelToken>();
    if (!callerToken)
        return linked;
    // Checked first, since connecting would miss a cancel that has already been signalled.
    if (callerToken->isCancelled()) {
        linked->cancel(callerToken->reason());
        return linked;
    }
    // A shared pointer to the new token in the lambda would keep it alive as long as the
    // connection, which then could not be cut by its end.
    HttpCancelToken* follower = linked.get();
    HttpCancelToken* caller = callerToken.get();
    // Cut when the new token goes, so the caller's token never reaches a dead one.
    QObject::connect(caller, &HttpCancelToken::cancelled, follower,
                     [follower, caller] { follower->cancel(caller->reason()); });
    return linked;
}

std::optional<QString> fileIdFromPath(const QString& text)
{
    // The whole text has to match: /api/files/abc gives abc, while a further path part, a query or
    // a fragment gives none.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("/api/files/([^/?#]+)")));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const QString id = match.captured(1).trimmed();
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

}  // namespace quillo
