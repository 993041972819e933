/*
 * Accepts the two audio route calls without reading their arguments or touching any device, and
 * answers any other method as not implemented.
 */
#include "runner/linux/audio_channel.h"

#include "embedding/method_channel.h"

namespace quillo::runner {

void registerAudioChannel(embedding::BinaryMessenger* messenger)
{
    const embedding::MethodChannel channel(QStringLiteral("com.vesk.chat/audio"), messenger);
    channel.setMethodCallHandler([](const embedding::MethodCall& call, const embedding::MethodResult& result) {
        if (call.method == QLatin1String("setSpeakerphone") || call.method == QLatin1String("resetAudio")) {
            result.success();
            return;
        }
        result.notImplemented();
    });
}

}  // namespace quillo::runner
