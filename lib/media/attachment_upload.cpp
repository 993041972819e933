#include "lib/media/attachment_upload.h"

namespace quillo {

void AttachmentUpload::resetAll()
{
    jobs_.clear();
    Q_EMIT jobsChanged();
}

}  // namespace quillo
