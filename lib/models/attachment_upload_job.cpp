/*
 * Spells an upload state as text, with one switch case for each state.
 */
#include "lib/models/attachment_upload_job.h"

namespace quillo {

QString toString(AttachmentUploadStatus status)
{
    switch (status) {
    case AttachmentUploadStatus::Uploading: return QStringLiteral("AttachmentUploadStatus.uploading");
    case AttachmentUploadStatus::WaitingForNetwork: return QStringLiteral("AttachmentUploadStatus.waitingForNetwork");
    case AttachmentUploadStatus::Failed: return QStringLiteral("AttachmentUploadStatus.failed");
    case AttachmentUploadStatus::Sent: return QStringLiteral("AttachmentUploadStatus.sent");
    }
    // Reached only by a value outside the enum; leaving out a default case lets the compiler warn
    // when a new state is not handled.
    return QString();
}

}  // namespace quillo
