#pragma once

#include "lib/app/chat_media_hooks.h"
#include "lib/app/connectivity_monitor.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/media/message_attachment_uploader.h"
#include "lib/models/chat_message.h"
#include "lib/transport/http/http_types.h"

#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ChatRepository;
class ConnectivityProbe;

// Sends the message of an uploaded attachment.
class AttachmentMessageSender {
public:
    virtual ~AttachmentMessageSender();
    virtual QCoro::Task<ChatMessage> send(UploadedAttachment uploaded, AttachmentSendRequest request) = 0;
};

// Through ChatRepository::sendMessage.
class ChatRepositoryMessageSender : public AttachmentMessageSender {
public:
    explicit ChatRepositoryMessageSender(std::shared_ptr<ChatRepository> chat);
    QCoro::Task<ChatMessage> send(UploadedAttachment uploaded, AttachmentSendRequest request) override;

private:
    std::shared_ptr<ChatRepository> chat_;
};

// One upload job, keyed by its message's client id.
struct AttachmentUploadJob {
    AttachmentSendRequest request;
    AttachmentUploadSnapshot snapshot;  // what listeners read; replaced on every change
    // Fires when the job holds its conversation's turn; a new one on each registration.
    std::shared_ptr<Completer<void>> turnSignal;
    quint64 generation = 0;  // raised by cancel and retry
    bool busy = false;       // a body runs
    std::shared_ptr<HttpCancelToken> cancelToken;
    // Progress bookkeeping: the last (sent, total) reported, the pair not yet
    // published, when the last publish was and the timer of the next one.
    qint64 lastSent = -1;
    qint64 lastTotal = 0;
    std::optional<std::pair<qint64, qint64>> pendingProgress;
    std::optional<std::chrono::microseconds> lastPublish;
    std::unique_ptr<ClockTimer> publishTimer;
    std::unique_ptr<ClockTimer> hintTimer;
    std::shared_ptr<VideoThumbnailSource> thumbnailSource;  // video jobs, until the upload
    // Completes when the cache adoption that followed the upload ended.
    std::optional<Completer<void>> adoption;
    std::optional<UploadedAttachment> uploaded;
};

struct AttachmentUploadOptions {
    std::shared_ptr<ConnectivityProbe> connectivity;  // none: always online
    // Puts the uploaded file into the attachment cache.
    std::function<QCoro::Task<void>(AttachmentSendRequest, UploadedAttachment)> adoptUpload;
    // Deletes a local file once its message is sent.
    std::function<QCoro::Task<void>(std::optional<QString>)> deleteLocalFile;
    Clock* clock = nullptr;  // the app's when none
};

// Turns picked or recorded attachments into sent messages: each job uploads
// its bytes, hands the file to the cache and sends the message. Messages of
// one sender and conversation go out in the order their jobs were
// registered, while the uploads run side by side. Jobs wait while offline
// and resume when the network returns; a failed job can be retried. Every
// change of a job notifies the listeners (jobsChanged); progress at most
// every 100 ms per job. All on the UI thread; log tag "[AttachmentUpload]".
class AttachmentUpload : public AttachmentUploadJobs {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kOfflineHint{2600};
    static constexpr std::chrono::milliseconds kProgressInterval{100};
    static constexpr std::chrono::milliseconds kVideoMetadataLimit{4000};

    AttachmentUpload(std::shared_ptr<MessageAttachmentUploader> uploader,
                     std::shared_ptr<AttachmentMessageSender> sender, AttachmentUploadOptions options = {});
    ~AttachmentUpload() override;

    // A stand-by service for a bubble that finds none registered: it uploads
    // nothing and sends nothing, and answers with local results.
    static std::shared_ptr<AttachmentUpload> standBy();

    // A new job (uploading, sent 0), registered for its turn; none when the
    // client id has a job already.
    std::shared_ptr<AttachmentUploadJob> enqueue(AttachmentSendRequest request);
    // Runs a new job's body when online, parks it otherwise.
    QCoro::Task<void> runJob(std::shared_ptr<AttachmentUploadJob> job);
    // enqueue, then runJob of the new job.
    QCoro::Task<void> sendAttachmentJob(AttachmentSendRequest request) override;
    // Restarts a failed job; offline it stays failed with the offline hint.
    QCoro::Task<void> retry(QString clientId) override;
    // Removes the job and stops it.
    void cancel(const QString& clientId) override;
    // Cancels unless the job's file is up and it sends (or was parked after its upload).
    void cancelIfStale(const QString& clientId) override;
    // Cancels unless the job is uploading or waiting with sending set.
    void cancelUnlessActive(const QString& clientId) override;

    std::optional<AttachmentUploadSnapshot> uploadStateOf(const QString& clientId) const override;
    QList<AttachmentUploadSnapshot> jobs() const override;
    // Sign-out: deletes the jobs' local files, stops every job, forgets them
    // and notifies once.
    void resetAll();

    QCoro::Task<void> startVideoJob(VideoJobRequest request, std::shared_ptr<VideoThumbnailSource> thumbnails) override;

    // The job's body: upload (unless done already), wait for the turn, send.
    QCoro::Task<void> uploadAndSend(QString clientId, quint64 generation);

private:
    using TurnKey = QPair<QString, QString>;

    bool isCurrent(const QString& clientId, quint64 generation) const;
    bool isCurrent(const std::shared_ptr<AttachmentUploadJob>& job, quint64 generation) const;
    std::shared_ptr<AttachmentUploadJob> jobOf(const QString& clientId) const;
    QCoro::Task<bool> isOnline();
    void setState(const std::shared_ptr<AttachmentUploadJob>& job, const AttachmentUploadState& state);
    void registerTurn(const std::shared_ptr<AttachmentUploadJob>& job);
    void releaseTurn(const std::shared_ptr<AttachmentUploadJob>& job);
    bool holdsTurnPlace(const std::shared_ptr<AttachmentUploadJob>& job) const;
    void resetProgress(AttachmentUploadJob& job);
    void reportProgress(const std::shared_ptr<AttachmentUploadJob>& job, qint64 sent, qint64 expected);
    void publishProgress(const std::weak_ptr<AttachmentUploadJob>& job);
    void parkWaitingForNetwork(const std::shared_ptr<AttachmentUploadJob>& job);
    void markFailed(const std::shared_ptr<AttachmentUploadJob>& job, std::exception_ptr error);
    void onConnectivity(const QList<ConnectionKind>& kinds);
    QCoro::Task<ChatMessage> sendWithOneRetry(std::shared_ptr<AttachmentUploadJob> job, quint64 generation);
    Clock& clock() const;

    std::shared_ptr<MessageAttachmentUploader> uploader_;
    std::shared_ptr<AttachmentMessageSender> sender_;
    AttachmentUploadOptions options_;
    QHash<QString, std::shared_ptr<AttachmentUploadJob>> jobs_;
    QStringList order_;
    QHash<TurnKey, QList<std::shared_ptr<AttachmentUploadJob>>> turns_;
    std::optional<QList<ConnectionKind>> lastReport_;
    QMetaObject::Connection connectivitySubscription_;
};

// A file bubble's upload service: the one given, else the registered one,
// else a stand-by service with no jobs, made afresh at each use.
std::shared_ptr<AttachmentUpload> uploadServiceFor(std::shared_ptr<AttachmentUpload> given = nullptr);

}  // namespace quillo
