/*
 * Holds at most one attachment for the composer: staging another replaces it, and both calls
 * notify even when nothing was staged before.
 */
#include "lib/chat/staged_attachment.h"

#include "lib/chat/chat_session_view_model.h"

namespace quillo {

void ChatSessionViewModel::stageAttachment(QByteArray bytes, QString mimeType, QString fileName,
                                           std::optional<int> width, std::optional<int> height)
{
    StagedAttachment staged;
    // Taken before the move below, after which `bytes` can no longer be counted on.
    staged.size = bytes.size();
    staged.bytes = std::move(bytes);
    staged.mimeType = std::move(mimeType);
    staged.fileName = std::move(fileName);
    staged.width = width;
    staged.height = height;
    stagedAttachment_ = std::move(staged);
    notifyIfActive();
}

void ChatSessionViewModel::clearStagedAttachment()
{
    stagedAttachment_.reset();
    notifyIfActive();
}

}  // namespace quillo
