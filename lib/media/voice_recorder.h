#pragma once

#include "lib/app/multimedia/multimedia_module.h"
#include "lib/base/completer.h"

#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillo {

class Clock;

// A recorder that cannot start or stop (no microphone, a refused format, an
// encoder that fails or does not answer in time).
class VoiceRecorderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The voice message recorder: the default microphone into an ".m4a" file at
// the path the chat screen chooses, always AAC-LC at 64,000 bit/s, 44,100 Hz,
// one channel. Without a recorder of its own it opens the multimedia module's
// on the first start (constructing it loads nothing). One recording at a
// time; every wait ends after its time-out on the clock. Log tag
// "[VoiceRecorder]".
class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    static constexpr int kBitRate = 64000;
    static constexpr int kSampleRate = 44100;
    static constexpr int kChannels = 1;
    static constexpr std::chrono::milliseconds kTimeout{10000};

    explicit VoiceRecorder(std::unique_ptr<ModuleAudioRecorder> recorder = nullptr, Clock* clock = nullptr,
                           QObject* parent = nullptr);
    ~VoiceRecorder() override;

    // Starts recording into the path (its folder is made); throws
    // VoiceRecorderError when the recorder cannot start, leaving no file.
    QCoro::Task<void> start(QString path);
    // Finishes the file and answers its path; none when nothing was recorded.
    // A stop during the start waits for it and then stops. Throws
    // VoiceRecorderError when the recorder fails to stop.
    QCoro::Task<std::optional<QString>> stop();
    // Stops and removes the file; never fails.
    QCoro::Task<void> cancel();

    // Started and not yet stopped.
    bool isRecording() const { return phase_ == Phase::recording; }

private:
    enum class Phase { idle, starting, recording, stopping };

    ModuleAudioRecorder& recorder();
    void dropFailedRecorder();
    Clock& clock() const;

    std::unique_ptr<ModuleAudioRecorder> recorder_;
    bool ownsRecorder_ = false;
    Clock* clock_;
    Phase phase_ = Phase::idle;
    QString path_;
    // Completed when a start has ended, whichever way.
    std::optional<Completer<void>> startSettled_;
    // The stop that runs, which a second stop joins.
    std::optional<Completer<std::optional<QString>>> stopDone_;
    // The module's answers a start or stop waits for.
    std::optional<Completer<void>> startAnswer_;
    std::optional<Completer<QString>> stopAnswer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
