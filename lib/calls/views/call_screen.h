#pragma once

#include "lib/app/widgets/app_router.h"
#include "lib/calls/voice_call.h"
#include "lib/models/chat_session_records.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

class QAbstractButton;
class QVariantAnimation;

namespace quillo {

class ActiveCallSession;
class AppLocalizations;
class CallBackdrop;
class VideoCallScreen;
class VideoRenderer;
class VoiceCallControls;
class VoiceCallScreen;
class VoiceCallTopBar;

// The full page of a one-to-one voice or video call: it starts, joins or
// takes back the running session, shows the voice or the video layout over
// the call backdrop, turns the call's failures into toasts and permission
// dialogs, minimises into the floating window and closes itself when the
// call is over. Leaving it without minimising ends the call.
// Log tag "[CallScreen]".
class CallScreen : public QWidget, public PageBackHandler {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCloseDelay{2600};
    static constexpr std::chrono::milliseconds kPulsePeriod{2000};

    // The process's call dependencies.
    explicit CallScreen(CallStartArgs args, QWidget* parent = nullptr);
    // A client's own (two users in one process).
    CallScreen(CallStartArgs args, VoiceCallDependencies deps, QWidget* parent = nullptr);
    ~CallScreen() override;

    const CallStartArgs& args() const { return args_; }
    bool isVideo() const { return video_; }
    const std::shared_ptr<VoiceCall>& call() const { return call_; }
    const std::shared_ptr<ActiveCallSession>& session() const { return session_; }
    bool ownsCall() const { return ownsCall_; }
    bool allowPop() const { return allowPop_; }
    bool closeScheduled() const { return closeScheduled_; }
    bool mainVideoSwapped() const { return mainVideoSwapped_; }
    QVariantAnimation* pulse() const { return pulse_; }
    VideoRenderer* localRenderer() const { return localRendererReady_ ? localRenderer_.get() : nullptr; }

    // The voice layout's parts; null on a video call.
    VoiceCallTopBar* topBar() const { return topBar_; }
    VoiceCallScreen* voiceLayout() const { return voiceLayout_; }
    VoiceCallControls* voiceControls() const { return voiceControls_; }
    // Null on a voice call.
    VideoCallScreen* videoLayout() const { return videoLayout_; }
    // The layout's end-call button: it ends the call and closes the page.
    QAbstractButton* closeButton() const;

    // The line under the name once the call is over, when it has one.
    static std::optional<QString> endReasonLine(const VoiceCall& call, const AppLocalizations& texts);
    // The text an error key overrides the end toast with.
    static std::optional<QString> endText(const std::optional<QString>& errorKey, const AppLocalizations& texts);
    // The toast of a control's failure.
    static QString transientErrorText(const QString& key, const AppLocalizations& texts);
    static bool isPermissionKey(const std::optional<QString>& errorKey);

    void minimize();
    void hangUp();
    // Removes exactly this page from its navigator, also below other pages.
    void closePage();
    void switchMainVideo();
    void handleBackGesture() override;

private:
    void start(VoiceCallDependencies deps);
    QCoro::Task<void> createLocalRenderer();
    QCoro::Task<void> askPermission(bool camera);
    QCoro::Task<void> confirmCancel();
    void onCallChanged();
    void build();
    void refresh();
    void teardown();

    CallStartArgs args_;
    bool video_ = false;
    std::shared_ptr<VoiceCall> call_;
    std::shared_ptr<ActiveCallSession> session_;
    std::shared_ptr<CallMediaService> media_;
    QVariantAnimation* pulse_ = nullptr;
    bool ownsCall_ = true;
    bool allowPop_ = false;
    bool closeScheduled_ = false;
    bool endToastShown_ = false;
    bool permissionDialogShown_ = false;
    bool mainVideoSwapped_ = false;
    bool askingCancel_ = false;
    bool hungUp_ = false;
    // The call went on in the floating window when this page left; a later
    // teardown (the page is deleted after the event) leaves it alone, also
    // once a restored page took the session back.
    bool handedOff_ = false;
    std::unique_ptr<VideoRenderer> localRenderer_;
    bool localRendererReady_ = false;
    std::unique_ptr<ClockTimer> closeTimer_;
    QMetaObject::Connection following_;
    QMetaObject::Connection followingSession_;
    CallBackdrop* backdrop_ = nullptr;
    VoiceCallTopBar* topBar_ = nullptr;
    VoiceCallScreen* voiceLayout_ = nullptr;
    VoiceCallControls* voiceControls_ = nullptr;
    VideoCallScreen* videoLayout_ = nullptr;
    QWidget* remoteSink_ = nullptr;
};

}  // namespace quillo
