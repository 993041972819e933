#pragma once

#include "lib/models/attachment_upload_job.h"
#include "lib/models/video_metadata.h"

#include <QIODevice>
#include <QList>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

// What the chats need of the attachments and media subsystem, which lies
// above them: the upload jobs to show in the message list and to start a
// video's, the videos' metadata, and the played marks of voice messages. The
// media subsystem registers the services.

// Sizes, lengths and first-frame thumbnails of videos, by a key of the
// caller's (a message's client id while its video uploads, then the
// attachment id).
class VideoThumbnailSource {
public:
    virtual ~VideoThumbnailSource();
    // Width, height and duration as soon as they are known; never fails (the
    // empty record instead).
    virtual QCoro::Task<VideoMetadata> metadata(QString key, QString source) = 0;
    // The thumbnail of one key also under another.
    virtual QCoro::Task<void> alias(QString fromKey, QString toKey) = 0;
};

// A picked or recorded video to send.
struct VideoJobRequest {
    QString clientId;
    QString conversationId;
    QString senderId;
    QString fileName;
    QString mimeType;
    qint64 size = 0;
    std::function<std::shared_ptr<QIODevice>()> openStream;
    QString localPath;
    // The local file goes once the message is sent.
    bool deleteAfter = false;
};

class AttachmentUploadJobs : public QObject {
    Q_OBJECT
public:
    ~AttachmentUploadJobs() override;
    // A snapshot of every job, in the order they were enqueued.
    virtual QList<AttachmentUploadSnapshot> jobs() const = 0;
    // Enqueues the video (its metadata probed first, at most 4 s) and runs
    // its job; nothing when a job of the client id exists.
    virtual QCoro::Task<void> startVideoJob(VideoJobRequest request,
                                            std::shared_ptr<VideoThumbnailSource> thumbnails) = 0;
    // The chats' handling of their pending attachments, by upload key (the
    // message's client id). The defaults do nothing: a service without them
    // runs no jobs of its own.
    // Enqueues the request (nothing when its client id has a job) and runs
    // the new job.
    virtual QCoro::Task<void> sendAttachmentJob(AttachmentSendRequest request);
    // Restarts a failed job.
    virtual QCoro::Task<void> retry(QString clientId);
    // Removes the job and stops it.
    virtual void cancel(const QString& clientId);
    // Cancels unless the job's file is already up.
    virtual void cancelIfStale(const QString& clientId);
    // Cancels unless the job is uploading or waiting for the network with its file up.
    virtual void cancelUnlessActive(const QString& clientId);
    virtual std::optional<AttachmentUploadSnapshot> uploadStateOf(const QString& clientId) const;

signals:
    void jobsChanged();
};

class VoicePlayedMarkLoader {
public:
    virtual ~VoicePlayedMarkLoader();
    // Loads the played marks of the account.
    virtual QCoro::Task<void> load(QString userId) = 0;
};

}  // namespace quillo
