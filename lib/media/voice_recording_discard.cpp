/*
 * Discards a recording in two steps: the chat's recording state is reset at once, then the
 * recorder is stopped and its file deleted.
 */
#include "lib/media/voice_recording_discard.h"

#include "lib/app/local_temp_files.h"
#include "lib/base/logger.h"
#include "lib/chat/voice_recording_state.h"
#include "lib/media/voice_recorder.h"

namespace quillo {

QCoro::Task<void> stopRecorderAndDelete(std::shared_ptr<VoiceRecorder> recorder, std::optional<QString> path)
{
    if (recorder) {
        try {
            auto stopping = recorder->stop();
            co_await std::move(stopping);
        } catch (const std::exception& error) {
            // A failed stop is only logged, so the file is still deleted.
            debugLog(QStringLiteral("[VoiceRecorder] stop before delete failed: ") + describeError(error));
        }
    }
    auto deleting = deleteLocalTempFile(std::move(path));
    co_await std::move(deleting);
}

QCoro::Task<void> cancelVoiceRecording(VoiceRecordingState& state, std::shared_ptr<VoiceRecorder> recorder)
{
    state.pressed = false;
    // Raised even when there is nothing to discard, before the early return.
    ++state.generation;
    if (!state.recording && !state.starting && !state.filePath && !state.stopping)
        co_return;
    state.elapsedTicker.reset();
    state.sizeTicker.reset();
    state.resetStopwatch();
    std::optional<QString> path = std::move(state.filePath);
    // A moved-from optional still counts as holding a value, so it is reset explicitly. From here
    // the local path alone names the file, and the state is not touched after the wait.
    state.filePath.reset();
    state.stopping = false;
    state.cancelled();
    auto discarding = stopRecorderAndDelete(std::move(recorder), std::move(path));
    co_await std::move(discarding);
}

}  // namespace quillo
