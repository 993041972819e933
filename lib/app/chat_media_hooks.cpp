#include "lib/app/chat_media_hooks.h"

namespace quillo {

AttachmentUploadJobs::~AttachmentUploadJobs() = default;
VideoThumbnailSource::~VideoThumbnailSource() = default;
VoicePlayedMarkLoader::~VoicePlayedMarkLoader() = default;

}  // namespace quillo
