#pragma once

#include "lib/models/chat_message.h"

#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class VideoThumbnailCache;

// Makes sure the thumbnail cache holds a first frame for the key, as far as
// it can: from memory or disk, else from the cached file, else from the
// file's signed address (the attachment cache's, or the chat repository's
// when the message names no external media), else from the external media
// URL. Never fails: an error is logged as "[MessageBubble] video thumbnail
// failed: ". The bubble starts it without awaiting; its only effect is on the
// cache, which tells its listeners when the thumbnail arrives.
QCoro::Task<void> loadVideoThumbnail(std::shared_ptr<VideoThumbnailCache> thumbnails, QString key, ChatMessage message);

}  // namespace quillo
