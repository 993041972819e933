#pragma once

#include "lib/base/observable.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace embedding {
struct MethodCall;
}

namespace quillo {

// The app's own channels to what only the operating system gives a call:
// the system call UI, the foreground call service, the audio route, the
// ring tone and picture-in-picture. Each wrapper is one process-wide
// instance shared by one-to-one calls, group calls, voice meetings and the
// incoming-call presentation. Every invocation can fail (nothing answers
// most of these channels on the desktop): the wrapper logs its failure line
// and returns, and its flags change only after a successful invocation.
// Handlers for what the native side invokes, once installed, stay for the
// life of the instance.

inline constexpr const char* kCallKitChannel = "com.quillo/callkit";
inline constexpr const char* kCallServiceChannel = "com.vesk.chat/call_service";
inline constexpr const char* kCallAudioChannel = "com.vesk.chat/audio";
inline constexpr const char* kRingtoneChannel = "com.vesk.chat/ringtone";
inline constexpr const char* kPipChannel = "com.quillo/pip";

// The native call UI on "com.quillo/callkit". Its events ("onAnswer",
// "onEnd", "onReject", "onMute") wait in a queue until their callback is
// registered, in arrival order; an event of an unknown method is dropped.
class CallUiBridge {
public:
    using CallCallback = std::function<QCoro::Task<void>(QString callId)>;
    using MuteCallback = std::function<QCoro::Task<void>(QString callId, bool muted)>;

    CallUiBridge();
    ~CallUiBridge();
    CallUiBridge(const CallUiBridge&) = delete;
    CallUiBridge& operator=(const CallUiBridge&) = delete;

    // Once per instance: installs the event handler and marks itself
    // initialised before it invokes "initialize", so a failure is not retried.
    QCoro::Task<void> initialize();
    QCoro::Task<void> reportIncomingCall(QString callId, QString displayName, QString handle, bool hasVideo);
    QCoro::Task<void> answerCall(QString callId);
    QCoro::Task<void> endCall(QString callId);
    QCoro::Task<void> rejectIncomingCall(QString callId);
    QCoro::Task<void> setMuted(QString callId, bool muted);
    QCoro::Task<void> reportCallConnected(QString callId);

    // The presenter's callbacks; registering drains the queue.
    void setCallbacks(CallCallback onAnswer, CallCallback onEnd, CallCallback onReject);
    // The mute callback of a call session; answers a registration that
    // clearOnMute takes away only while it is still the current one.
    int setOnMute(MuteCallback onMute);
    void clearOnMute(int registration);
    // Runs the queued events whose callbacks are registered (the drain).
    void installHandlers();

    // A native event, as the channel's handler receives it.
    void onMethodCall(const embedding::MethodCall& call);

    bool isInitialized() const { return initialized_; }
    int queuedEvents() const { return int(queue_.size()); }

private:
    struct Event {
        QString method;
        QString callId;
        std::optional<bool> muted;
    };
    QCoro::Task<void> drain();
    QCoro::Task<void> invoke(QString method, QVariantMap arguments, QString successLine, QString failurePrefix);

    bool initialized_ = false;
    bool draining_ = false;
    CallCallback onAnswer_;
    CallCallback onEnd_;
    CallCallback onReject_;
    MuteCallback onMute_;
    int muteRegistration_ = 0;
    QList<Event> queue_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The foreground call service on "com.vesk.chat/call_service": running from
// a successful start to a successful stop.
class CallService {
public:
    CallService();
    ~CallService();
    CallService(const CallService&) = delete;
    CallService& operator=(const CallService&) = delete;

    // When not running. The call id is "pending" for a new call that has
    // none yet; the type "AUDIO" or "VIDEO"; the caller's or group's name.
    QCoro::Task<void> startService(QString callId, QString callType, QString callerName);
    // Only while running: `connectedAt` in milliseconds since the epoch,
    // rounded toward negative infinity.
    QCoro::Task<void> markConnected(std::chrono::microseconds connectedAtSinceEpoch);
    // Only while running; a failure keeps it running, so a later stop tries again.
    QCoro::Task<void> stopService();
    // The session that started the service last; the latest registration wins.
    // Answers the registration, which the session's clean-up can check and
    // clear while it is still the current one.
    int setOnEndCallRequested(std::function<void()> callback);
    bool ownsEndCallRequested(int registration) const { return registration != 0 && registration == endRegistration_; }
    void clearOnEndCallRequested(int registration);

    bool isRunning() const { return running_; }

private:
    bool running_ = false;
    bool handlerInstalled_ = false;
    std::function<void()> onEndCallRequested_;
    int endRegistration_ = 0;
    int nextEndRegistration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The audio route on "com.vesk.chat/audio", and whether the system
// interrupted the call's audio.
class CallAudio {
public:
    CallAudio();
    ~CallAudio();
    CallAudio(const CallAudio&) = delete;
    CallAudio& operator=(const CallAudio&) = delete;

    // True while the audio is interrupted ("interruption" {began}).
    Observable<bool>& interrupted() { return interrupted_; }
    // Once per instance: the handler of "interruption".
    void listenInterruptions();
    // Listens for interruptions first; a failure is logged and, with
    // rethrow, passed to the caller.
    QCoro::Task<void> setSpeakerphone(bool enabled, bool rethrow = false);
    // Clears the interruption, then "resetAudio".
    QCoro::Task<void> reset();

private:
    Observable<bool> interrupted_{false};
    bool handlerInstalled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The ring tone with vibration on "com.vesk.chat/ringtone"; one play at a time.
class CallRingtone {
public:
    QCoro::Task<void> play();
    QCoro::Task<void> stop();
    bool isPlaying() const { return playing_; }

private:
    bool playing_ = false;
};

// Picture-in-picture on "com.quillo/pip": active as the native side reports.
class PipController {
public:
    // Installs the handler of "onPipModeChanged".
    PipController();
    ~PipController();
    PipController(const PipController&) = delete;
    PipController& operator=(const PipController&) = delete;

    // Only when enabled or active: "disable", then both flags are cleared.
    QCoro::Task<void> disable();
    // Nothing on the desktop; completes at once.
    QCoro::Task<void> setEnabled(bool enabled);
    // Asks the platform to show the call in a small window over the other
    // apps: whether it did. Nothing on the desktop; answers false.
    QCoro::Task<bool> enter(QString avatarUrl, QString subtitle, QString title);
    // The call screen's callback of the reported mode; answers the
    // registration that clearOnModeChanged takes.
    int setOnModeChanged(std::function<void(bool active)> callback);
    // Drops the callback when it is still the one of that registration.
    void clearOnModeChanged(int registration);
    bool hasModeListener() const { return bool(onModeChanged_); }

    bool isEnabled() const { return enabled_; }
    bool isActive() const { return active_; }

private:
    bool enabled_ = false;
    bool active_ = false;
    std::function<void(bool)> onModeChanged_;
    int modeRegistration_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace quillo
