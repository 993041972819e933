/*
 * Keeps the flags and the stopwatch of one voice recording. The stopwatch runs apart from the
 * shown `elapsed`, which elapsedTick() brings up to it. Stopping or cancelling zeroes only the
 * shown time, so a tick after that shows the running time again unless resetStopwatch() was called
 * too.
 */
#include "lib/chat/voice_recording_state.h"

namespace quillo {

VoiceRecordingState::VoiceRecordingState(Clock* clock, QObject* parent) : QObject(parent), clock_(clock) {}

VoiceRecordingState::~VoiceRecordingState() = default;

Clock& VoiceRecordingState::clock() const
{
    if (clock_)
        return *clock_;
    return appClock();
}

void VoiceRecordingState::startStopwatch()
{
    stopwatchStart_ = clock().now();
}

void VoiceRecordingState::resetStopwatch()
{
    stopwatchStart_.reset();
}

std::chrono::milliseconds VoiceRecordingState::stopwatchElapsed() const
{
    if (!stopwatchStart_)
        return std::chrono::milliseconds(0);
    return std::chrono::duration_cast<std::chrono::milliseconds>(clock().now() - *stopwatchStart_);
}

void VoiceRecordingState::recordingStarted()
{
    starting = false;
    recording = true;
    overCancel = false;
    emit changed();
}

void VoiceRecordingState::elapsedTick()
{
    const std::chrono::milliseconds now = stopwatchElapsed();
    if (now == elapsed)
        return;
    elapsed = now;
    emit changed();
}

void VoiceRecordingState::stopped()
{
    recording = false;
    overCancel = false;
    elapsed = std::chrono::milliseconds(0);
    emit changed();
}

void VoiceRecordingState::cancelled()
{
    // Unlike stopped(), this also clears `starting`, so a cancel that comes before
    // recordingStarted() leaves no start pending.
    recording = false;
    starting = false;
    overCancel = false;
    elapsed = std::chrono::milliseconds(0);
    emit changed();
}

void VoiceRecordingState::setOverCancel(bool over)
{
    overCancel = over;
    emit changed();
}

QString formatRecordingTime(std::chrono::milliseconds elapsed)
{
    // Part seconds are dropped and negative times read as 0:00. Minutes do not roll over into
    // hours: 59999 ms gives "0:59", 3600000 ms gives "60:00".
    const qint64 seconds = std::max<qint64>(0, elapsed.count() / 1000);
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace quillo
