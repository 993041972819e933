#include "lib/app/chat_media_hooks.h"

namespace quillo {

AttachmentUploadJobs::~AttachmentUploadJobs() = default;
VoicePlayedMarkLoader::~VoicePlayedMarkLoader() = default;

}  // namespace quillo
