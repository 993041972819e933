#pragma once

#include "lib/base/clock.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

// What a chat screen keeps for one voice recording. Each chat screen owns one;
// the start, stop and cancel logic works on it and the screen's gesture
// handlers read it. The overlay is shown exactly while `recording` is set.
class VoiceRecordingState : public QObject {
    Q_OBJECT
public:
    // The recording time is measured on `clock` (the app's when none).
    explicit VoiceRecordingState(Clock* clock = nullptr, QObject* parent = nullptr);
    ~VoiceRecordingState() override;

    bool pressed = false;        // the record button is held
    bool starting = false;       // the recorder is being started
    bool recording = false;      // the recorder runs
    bool overCancel = false;     // the pointer is over the overlay's cancel button
    bool stopping = false;       // a stop (send or discard) runs
    bool sizeCheckBusy = false;  // a periodic file-size check runs
    int generation = 0;          // raised by every release, cancel and stop
    std::optional<QString> filePath;
    std::chrono::milliseconds elapsed{0};  // the recording time last shown
    std::unique_ptr<ClockTimer> elapsedTicker;
    std::unique_ptr<ClockTimer> sizeTicker;

    // The stopwatch: started with the recorder, read by the elapsed tick.
    void startStopwatch();
    void resetStopwatch();
    std::chrono::milliseconds stopwatchElapsed() const;

    // The state changes the start, stop and cancel logic asks for; each
    // emits changed.
    void recordingStarted();
    // Takes the stopwatch's time when it differs from the shown one.
    void elapsedTick();
    void stopped();
    void cancelled();
    void setOverCancel(bool over);

signals:
    void changed();

private:
    Clock& clock() const;

    Clock* clock_ = nullptr;
    std::optional<std::chrono::microseconds> stopwatchStart_;
};

// 75 s reads "1:15": minutes and two-digit seconds.
QString formatRecordingTime(std::chrono::milliseconds elapsed);

}  // namespace quillo
