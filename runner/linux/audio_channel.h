#pragma once

#include "embedding/binary_messenger.h"

namespace quillo::runner {

// The desktop's side of the app's audio route channel ("com.vesk.chat/audio"):
// "setSpeakerphone" {enabled} and "resetAudio" both succeed and change
// nothing. A desktop has no earpiece: the call's sound stays on the system's
// output device, whichever the flag asks. No "interruption" is ever sent.
void registerAudioChannel(embedding::BinaryMessenger* messenger);

}  // namespace quillo::runner
