#pragma once

#include "lib/screens/chats/chat/hold_to_record_button.h"
#include "lib/screens/chats/chat/hold_to_record_gestures.h"

#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>

namespace quillo {

class Clock;
class PermissionService;
class VoiceRecorder;
class VoiceRecordingOverlay;
class VoiceRecordingState;

// What a chat screen hands its voice recording control: where the overlay
// goes, the chat's own press conditions, its log tag and its view model's
// voice send. The two chats differ only here.
struct VoiceRecordingHost {
    // The screen: the overlay covers it; a screen that is gone records nothing.
    QPointer<QWidget> page;
    // The chat's conditions for a press (a conversation, no edit, an empty
    // composer...); the control adds its own (nothing records or starts).
    std::function<bool()> mayPress;
    // "ChatDetail" or "GroupChat", for the start and stop failure lines.
    QString logTag;
    // The view model's voice send: duration in ms, file name, the file's
    // reader, the local path and the size; false when it declined.
    std::function<QCoro::Task<bool>(qint64 durationMs, QString fileName,
                                    std::function<std::shared_ptr<QIODevice>()> openStream, QString localPath,
                                    qint64 size)>
        sendVoice;
};

// The hold-to-record control of one chat screen: the press with its
// microphone permission, the recording into a file of the chat media folder,
// the elapsed time and the file size watched while it records, the stop that
// hands the file to the voice send, every way a recording is thrown away, and
// the overlay laid over the screen while it records. Each screen owns one;
// it owns the screen's recording state and gestures.
class VoiceRecordingController : public QObject {
    Q_OBJECT
public:
    // The largest voice message the chats send.
    static constexpr qint64 kMaxVoiceMessageBytes = 20971520;
    // The size check stops this far below the limit: the stop still writes
    // the container's index (about 2 % of the audio, some 450 KB at the
    // limit) and up to a quarter second of sound, and the result must
    // still fit to be sent.
    static constexpr qint64 kSizeStopMargin = 1048576;
    // Without a readable size the recorder's 64 kbit/s stands in.
    static constexpr qint64 kEstimatedBytesPerMillisecond = 8;
    static constexpr qint64 kMaxDurationMs = 86400000;
    static constexpr std::chrono::milliseconds kElapsedInterval{100};
    static constexpr std::chrono::milliseconds kSizeInterval{250};

    // A null recorder or permission service is taken from the service
    // locator; a null clock is the app's.
    VoiceRecordingController(VoiceRecordingHost host, std::shared_ptr<VoiceRecorder> recorder,
                             std::shared_ptr<PermissionService> permissions, Clock* clock = nullptr,
                             QObject* parent = nullptr);
    ~VoiceRecordingController() override;

    VoiceRecordingState& state() const { return *state_; }
    HoldToRecordGestures& gestures() { return gestures_; }
    // The composer's microphone reports into the gestures.
    HoldToRecordButtonActions holdActions();
    // The overlay while one is shown.
    VoiceRecordingOverlay* overlay() const;
    const std::shared_ptr<VoiceRecorder>& recorder() const { return recorder_; }

    QCoro::Task<void> beginHoldToRecord();
    QCoro::Task<void> startVoiceRecording(int generation);
    QCoro::Task<void> stopRecordingAndSend(bool discard);
    // Throws the recording away without a toast (pointer lost, app in the
    // background, a group locked).
    QCoro::Task<void> cancelVoiceRecording();
    // One look at the file's size; stops and sends near the limit.
    void checkRecordingSize();
    // The screen ends: the timers stop, a running recorder is cancelled
    // without waiting and a held file deleted; nothing is sent.
    void dispose();
    bool disposed() const { return !*alive_; }

    // The toasts.
    static QString permissionText();
    static QString startFailedText();
    static QString sendFailedText();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool mounted() const;
    void startDetachedTask(QCoro::Task<void> task, const QString& what);
    void armElapsedTicker();
    void armSizeTicker();
    void syncOverlay();
    QString logLine(const QString& what) const;

    VoiceRecordingHost host_;
    std::shared_ptr<VoiceRecorder> recorder_;
    std::shared_ptr<PermissionService> permissions_;
    Clock* clock_;
    std::unique_ptr<VoiceRecordingState> state_;
    HoldToRecordGestures gestures_;
    QPointer<VoiceRecordingOverlay> overlay_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
