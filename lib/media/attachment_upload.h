#pragma once

#include "lib/app/chat_media_hooks.h"

namespace quillo {

// The chats' upload jobs. So far it only lists them: nothing enqueues a job
// yet, so the snapshot stays empty until the attachment sends arrive.
class AttachmentUpload : public AttachmentUploadJobs {
    Q_OBJECT
public:
    QList<AttachmentUploadJob> jobs() const override { return jobs_; }
    // Sign-out: forgets every job and tells the listeners.
    void resetAll();

private:
    QList<AttachmentUploadJob> jobs_;
};

}  // namespace quillo
