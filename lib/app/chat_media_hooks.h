#pragma once

#include "lib/models/attachment_upload_job.h"

#include <QList>
#include <QObject>
#include <QString>
#include <qcorotask.h>

namespace quillo {

// What the chats need of the attachments and media subsystem, which lies
// above them: the upload jobs to show in the message list, and the played
// marks of voice messages. The media subsystem registers the services.

class AttachmentUploadJobs : public QObject {
    Q_OBJECT
public:
    ~AttachmentUploadJobs() override;
    // A snapshot of every job.
    virtual QList<AttachmentUploadJob> jobs() const = 0;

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
