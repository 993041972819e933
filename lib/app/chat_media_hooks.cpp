/*
 * Supplies do-nothing defaults for part of the upload-job interface, so an implementation must
 * override only the pure virtual methods, and defines the destructors of the media interfaces.
 */
#include "lib/app/chat_media_hooks.h"

namespace quillo {

AttachmentUploadJobs::~AttachmentUploadJobs() = default;

QCoro::Task<void> AttachmentUploadJobs::sendAttachmentJob(AttachmentSendRequest)
{
    co_return;
}

QCoro::Task<void> AttachmentUploadJobs::retry(QString)
{
    co_return;
}

void AttachmentUploadJobs::cancel(const QString&) {}

void AttachmentUploadJobs::cancelIfStale(const QString&) {}

void AttachmentUploadJobs::cancelUnlessActive(const QString&) {}

std::optional<AttachmentUploadSnapshot> AttachmentUploadJobs::uploadStateOf(const QString&) const
{
    // Matches the other defaults: no snapshot for any id.
    return std::nullopt;
}
VideoThumbnailSource::~VideoThumbnailSource() = default;
VoicePlayedMarkLoader::~VoicePlayedMarkLoader() = default;

}  // namespace quillo
