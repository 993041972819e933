#pragma once

#include <QString>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class VoiceRecorder;
class VoiceRecordingState;

// Stops the chat screen's recorder, ignoring any failure (no recorder: the
// screen never made one, so nothing records), then deletes the file at the
// path; a file that does not exist is no error. A recorder that fails to
// stop still loses its file.
QCoro::Task<void> stopRecorderAndDelete(std::shared_ptr<VoiceRecorder> recorder, std::optional<QString> path);

// Discards the recording of a chat screen: the hold ends and the generation
// is raised (a start still in progress discards its own file); only when
// something records, starts, stops or left a file, the timers and the
// stopwatch end, the path is taken, the state returns to idle and the
// recorder stops and loses the file. The state is not touched after the
// recorder's wait, so the screen may close meanwhile.
QCoro::Task<void> cancelVoiceRecording(VoiceRecordingState& state, std::shared_ptr<VoiceRecorder> recorder);

}  // namespace quillo
