/*
 * Runs the page of a voice or video call, from starting, joining or resuming the call to closing
 * the page after it ends. The constructor obtains the call and its session, builds the voice or
 * video layout, then fills it. From then on the call's change signal drives onCallChanged(), which
 * handles one-off events, passes the current state to the layout through refresh(), and handles
 * the end. Leaving goes through hangUp(), minimize() or the delayed close, and their flags tell
 * teardown() whether the session must still be ended, be left running or have its call disposed.
 */
#include "lib/calls/views/call_screen.h"

#include "lib/app/app_localizations.h"
#include "lib/app/error_messages.h"
#include "lib/app/format_call_duration.h"
#include "lib/app/multimedia/multimedia_module.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/calls/active_call_session.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/media/video_renderer.h"
#include "lib/calls/views/call_visuals.h"
#include "lib/calls/views/camera_permission_dialog.h"
#include "lib/calls/views/microphone_permission_dialog.h"
#include "lib/calls/views/video_call_layout.h"
#include "lib/calls/views/voice_call_layout.h"

#include <QPainter>
#include <QPixmap>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace quillo {
namespace {

const QString kTag = QStringLiteral("CallScreen");

bool isOver(VoiceCallStatus status)
{
    return status == VoiceCallStatus::ended || status == VoiceCallStatus::failed;
}

// Gives empty dependencies when none are registered; start() then opens the page without a call
// unless a running session can be resumed.
VoiceCallDependencies processDependencies()
{
    ServiceLocator& locator = ServiceLocator::instance();
    if (!locator.isRegistered<VoiceCallDependencies>())
        return {};
    return *locator.get<VoiceCallDependencies>();
}

QIcon callEndIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCallIcon(painter, QRectF(8, 8, 32, 32), CallIcon::callEnd, Qt::white);
    return QIcon(pixmap);
}

}  // namespace

CallScreen::CallScreen(CallStartArgs args, QWidget* parent) : CallScreen(std::move(args), processDependencies(), parent)
{
}

CallScreen::CallScreen(CallStartArgs args, VoiceCallDependencies deps, QWidget* parent)
    : QWidget(parent), args_(std::move(args))
{
    setObjectName(QStringLiteral("callScreen"));
    // Set before start() and build(), which both branch on it. The comparison ignores case, and
    // any type other than video gets the voice layout.
    video_ = args_.callType.toUpper() == QLatin1String("VIDEO");
    // The order matters: build() hands call_ to the voice bars, so start() has to set it first,
    // and refresh() needs the layouts that build() makes.
    start(std::move(deps));
    build();
    refresh();
}

CallScreen::~CallScreen()
{
    teardown();
}

void CallScreen::start(VoiceCallDependencies deps)
{
    pulse_ = new QVariantAnimation(this);
    // One loop lasts two periods, rising from 0 to 1 in the first and falling back in the second,
    // so it repeats without a jump.
    pulse_->setDuration(int(2 * kPulsePeriod.count()));
    pulse_->setKeyValueAt(0, 0.0);
    pulse_->setKeyValueAt(0.5, 1.0);
    pulse_->setKeyValueAt(1, 0.0);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (voiceLayout_ && call_ && !isOver(call_->status())) {
            // Only the avatar moves; the rest of the layout stays as it is.
            if (auto* avatar = voiceLayout_->avatar())
                avatar->setPulse(value.toReal());
        }
    });
    pulse_->start();
    debugLog(QStringLiteral("[CallScreen] Opened: ") + args_.callType + QStringLiteral(" ") + args_.conversationId);

    const auto running = std::dynamic_pointer_cast<ActiveCallSession>(args_.runningSession);
    // A running session is resumed only if it is still the active one, is not disposed and has a
    // call; otherwise the page goes on as for a new call.
    if (running && running == activeCallSession() && !running->disposed() && running->call()) {
        session_ = running;
        call_ = running->call();
        // The resumed call was made elsewhere, so teardown() must not dispose it directly; it may
        // still end the session.
        ownsCall_ = false;
        // teardown() leaves a minimised session alone, so without this, closing the resumed page
        // would not end the call.
        session_->clearMinimized();
    } else if (!deps.calls || !deps.permissions || !deps.socket || !deps.media || !deps.clock) {
        // A process without the call services (a page test of its own):
        // nothing is started, and the end button only closes the page.
        debugLog(QStringLiteral("[CallScreen] No call services; the call is not started"));
        return;
    } else {
        call_ = std::make_shared<VoiceCall>(std::move(deps), args_.conversationId, userDisplayName(args_.peer),
                                            args_.callType);
        session_ = ActiveCallSession::create(args_.callType, args_.peer, call_);
        // An empty id counts as none: the page then places a call instead of joining one.
        const QString callId = args_.answeredCallId.value_or(QString());
        if (!callId.isEmpty())
            startDetached(call_->joinExistingCall(callId), kTag, QStringLiteral("join"));
        else
            startDetached(call_->startCall(), kTag, QStringLiteral("start"));
    }
    // Taken from the call, since deps has been moved from for a new call and is not used at all
    // for a resumed one.
    media_ = call_->dependencies().media;
    following_ = connect(call_.get(), &VoiceCall::changed, this, [this] { onCallChanged(); });
    if (session_ && session_.get() != nullptr)
        followingSession_ = connect(session_.get(), &ActiveCallSession::changed, this, [this] { refresh(); });
    if (video_)
        startDetached(createLocalRenderer(), kTag, QStringLiteral("local renderer"));
}

QCoro::Task<void> CallScreen::createLocalRenderer()
{
    // The page can be destroyed while the renderer initialises. Until that is done the renderer
    // belongs to this coroutine alone, so each early exit disposes it here, and members are
    // touched only after self is checked.
    const QPointer<CallScreen> self(this);
    auto renderer = std::make_unique<VideoRenderer>();
    try {
        co_await renderer->initialize();
    } catch (const std::exception& error) {
        // A failed renderer costs only the local preview; the call itself goes on.
        debugLog(QStringLiteral("[VideoCall] Local renderer initialization failed: ") +
                 QString::fromUtf8(error.what()));
        renderer->dispose();
        co_return;
    }
    if (!self) {
        renderer->dispose();
        co_return;
    }
    localRenderer_ = std::move(renderer);
    localRendererReady_ = true;
    // The local stream may be replaced later; onCallChanged() compares the two and attaches the
    // new one.
    if (media_)
        localRenderer_->setStream(media_->localStream());
    refresh();
}

void CallScreen::build()
{
    // args_.peer has to be set: it is dereferenced here and again in refresh().
    backdrop_ = new CallBackdrop(args_.peer->avatarUrl, std::nullopt, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(backdrop_);
    auto* column = new QVBoxLayout(backdrop_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (video_) {
        VideoCallScreenArgs layoutArgs;
        layoutArgs.peer = args_.peer;
        videoLayout_ = new VideoCallScreen(layoutArgs, backdrop_);
        column->addWidget(videoLayout_, 1);
        // The video layout has its own controls, so the top bar and the voice controls exist only
        // for voice calls, and closeButton() chooses by that.
        return;
    }
    topBar_ = new VoiceCallTopBar([this] { minimize(); }, backdrop_);
    // The top bar and the controls below are given the call itself, so refresh() passes them
    // nothing.
    if (call_)
        topBar_->follow(call_);
    column->addWidget(topBar_);
    voiceLayout_ = new VoiceCallScreen(VoiceCallScreenArgs{}, backdrop_);
    column->addWidget(voiceLayout_, 1);
    voiceControls_ = new VoiceCallControls([this] { hangUp(); }, backdrop_);
    if (call_)
        voiceControls_->follow(call_);
    column->addWidget(voiceControls_);
}

// Rebuilds the layout's complete arguments from the current state instead of patching single
// values, so it can be called after any change and repeated at no risk of drift. It does nothing
// for a layout that is not built yet, which matters because start() connects signals and starts
// the renderer before build().
void CallScreen::refresh()
{
    if (!call_) {
        if (videoLayout_) {
            // Without a call the video layout still gets its end button, through which hangUp()
            // just closes the page.
            VideoCallScreenArgs a;
            a.peer = args_.peer;
            a.onEndCall = [this] { hangUp(); };
            videoLayout_->setArgs(std::move(a));
        }
        return;
    }
    const VoiceCall& call = *call_;
    const AppLocalizations texts = appTextsOf(this);
    const bool ongoing = call.status() == VoiceCallStatus::ongoing;
    const bool over = isOver(call.status());
    // True as soon as the peer has joined, even if the status has not moved on yet.
    const bool connecting = call.peerJoined() || call.status() == VoiceCallStatus::connecting;
    const QString duration = formatCallDuration(int(call.elapsedSeconds()));
    const std::optional<QString> reason = over ? endReasonLine(call, texts) : std::nullopt;
    if (videoLayout_) {
        VideoCallScreenArgs a;
        a.peer = args_.peer;
        a.remoteRenderer = session_ ? session_->remoteRenderer() : nullptr;
        a.localRenderer = localRenderer();
        a.remoteVideoEnabled = call.remoteVideoEnabled();
        a.mainVideoSwapped = mainVideoSwapped_;
        a.durationText = duration;
        a.ongoing = ongoing;
        a.connecting = connecting;
        a.over = over;
        a.endReasonLine = reason;
        a.muted = call.muted();
        a.speakerOn = call.speakerOn();
        a.cameraOn = call.cameraEnabled();
        a.frontCamera = call.frontCamera();
        // The callbacks hold the call weakly, so arguments kept by the layout do not extend its
        // life; once it is gone a tap does nothing. Each one reads the state when tapped, so a
        // toggle inverts the current value and not the one at the last refresh.
        const std::weak_ptr<VoiceCall> weak = call_;
        a.onMinimize = [this] { minimize(); };
        a.onEndCall = [this] { hangUp(); };
        a.onMute = [weak] {
            if (const auto c = weak.lock())
                startDetached(c->toggleMute(!c->muted()), kTag, QStringLiteral("mute"));
        };
        a.onSpeaker = [weak] {
            if (const auto c = weak.lock())
                c->toggleSpeaker();
        };
        a.onCamera = [weak] {
            if (const auto c = weak.lock())
                startDetached(c->toggleCamera(!c->cameraEnabled()), kTag, QStringLiteral("camera"));
        };
        a.onFlip = [weak] {
            if (const auto c = weak.lock())
                startDetached(c->switchCamera(), kTag, QStringLiteral("flip"));
        };
        a.onSwitchMainVideo = [this] { switchMainVideo(); };
        videoLayout_->setArgs(std::move(a));
        return;
    }
    if (voiceLayout_) {
        VoiceCallScreenArgs a;
        a.displayName = userDisplayName(args_.peer);
        a.avatarUrl = args_.peer->avatarUrl;
        a.deleted = args_.peer->deleted;
        a.durationText = duration;
        // Carries the animation's present value, so a refresh between two ticks does not make the
        // avatar jump back to rest.
        a.pulse = pulse_ ? pulse_->currentValue().toReal() : 0;
        a.ongoing = ongoing;
        a.over = over;
        a.endReasonLine = reason;
        a.audioUnavailable = call.noLocalAudio();
        a.quality = call.quality();
        a.ringSeconds = call.ringSeconds();
        a.connecting = connecting;
        voiceLayout_->setArgs(std::move(a));
    }
}

// Runs on every change of the call, also on repeated ones after its end, so each one-off action is
// guarded by a flag or by clearing what triggered it. The layout is refreshed before the end is
// handled, so the final state stays visible until the page closes.
void CallScreen::onCallChanged()
{
    if (!call_)
        return;
    VoiceCall& call = *call_;
    if (localRendererReady_ && localRenderer_ && media_ && localRenderer_->stream() != media_->localStream())
        localRenderer_->setStream(media_->localStream());
    if (call.connectedSignalPending()) {
        // Cleared before the sound starts, so the next change does not play it again.
        call.clearConnectedSignal();
        // The click tells the user the peer is there; it never holds the page.
        startDetached(playClickSound(), kTag, QStringLiteral("click"));
    }
    const AppLocalizations texts = appTextsOf(this);
    if (const std::optional<QString> key = call.transientErrorKey()) {
        showToast(transientErrorText(*key, texts), ToastOptions{});
        call.clearTransientErrorKey();
    }
    refresh();
    if (!isOver(call.status()))
        return;
    // A call that failed for lack of a permission gets a dialog instead of a toast and a timed
    // close. The page stays open behind it, and askPermission() closes it afterwards.
    if (call.status() == VoiceCallStatus::failed && isPermissionKey(call.errorKey())) {
        if (permissionDialogShown_)
            return;
        permissionDialogShown_ = true;
        // The key's prefix picks the dialog: "cameraPermissionRequired" asks for the camera,
        // "microphonePermissionRequired" for the microphone.
        const bool camera = call.errorKey()->startsWith(QLatin1String("camera"));
        // The zero timer opens the dialog only after the handling of this signal has returned;
        // with the page as its context it is dropped if the page is destroyed first.
        QTimer::singleShot(
            0, this, [this, camera] { startDetached(askPermission(camera), kTag, QStringLiteral("permission")); });
        return;
    }
    if (!endToastShown_) {
        endToastShown_ = true;
        // An end without an error key, such as a normal hang-up, shows no toast.
        if (call.errorKey()) {
            ErrorMessageOptions options;
            options.override = endText(call.errorKey(), texts);
            if (const std::optional<QString> text =
                    errorMessageOf(call.apiError(), texts.pick("发起通话失败", "Failed to start call"), options);
                text && !text->isEmpty())
                showToast(*text, ToastOptions{});
        }
    }
    if (!closeScheduled_) {
        closeScheduled_ = true;
        // The delay runs on the call's own clock, so a clock supplied through the dependencies
        // also controls the closing; the system clock is the fallback.
        const std::shared_ptr<Clock> clock =
            call.dependencies().clock ? call.dependencies().clock : SystemClock::shared();
        const QPointer<CallScreen> self(this);
        closeTimer_ = clock->start(kCloseDelay, [self] {
            if (self) {
                self->allowPop_ = true;
                self->closePage();
            }
        });
    }
}

QCoro::Task<void> CallScreen::askPermission(bool camera)
{
    const QPointer<CallScreen> self(this);
    // Copied before the first wait, because the page and its call may be gone when the dialog is
    // answered; the settings can then still be opened.
    const std::shared_ptr<PermissionService> permissions = call_ ? call_->dependencies().permissions : nullptr;
    const bool openSettings =
        camera ? co_await showCameraPermissionDialog(this) : co_await showMicrophonePermissionDialog(this);
    if (openSettings && permissions)
        co_await permissions->openSystemAppSettings();
    if (!self)
        co_return;
    allowPop_ = true;
    closePage();
}

void CallScreen::minimize()
{
    if (!call_ || isOver(call_->status()))
        return;
    // Looked up now but used in the timer's callback, hence the guarded pointer there: the
    // navigator may be destroyed in between.
    QObject* navigator = AppRouter::of(this);
    allowPop_ = true;
    QTimer::singleShot(0, this, [this, navigator = QPointer<QObject>(navigator)] {
        if (session_)
            session_->minimize(navigator);
        if (session_ && session_->minimized() && session_ == activeCallSession()) {
            // Has to be set before closePage(), so that teardown() releases only what belongs to
            // the page and leaves the session running.
            handedOff_ = true;
            closePage();
            return;
        }
        // Nothing was minimised: the back gesture asks again.
        allowPop_ = false;
    });
}

void CallScreen::hangUp()
{
    allowPop_ = true;
    // Tells teardown() that ending is already under way, so the active session is not ended a
    // second time.
    hungUp_ = true;
    // The active session is ended as a whole; if it is disposed or no longer the active one, the
    // call is hung up directly. Both run detached, so the page closes without waiting for them.
    if (session_ && session_ == activeCallSession() && !session_->disposed())
        startDetached(session_->end(), kTag, QStringLiteral("end"));
    else if (call_)
        startDetached(call_->hangUp(), kTag, QStringLiteral("hang up"));
    closePage();
}

QAbstractButton* CallScreen::closeButton() const
{
    if (voiceControls_)
        return voiceControls_->endButton();
    return videoLayout_ ? videoLayout_->controls()->endButton() : nullptr;
}

void CallScreen::closePage()
{
    if (AppRouter* router = AppRouter::of(this)) {
        router->removePage(this);
        return;
    }
    routerRemovePage(this);
}

void CallScreen::switchMainVideo()
{
    mainVideoSwapped_ = !mainVideoSwapped_;
    refresh();
}

// Decides by the call's state what going back means. Once a pop is allowed the page simply closes.
// Before the call is connecting, an answered incoming call is hung up at once, while an outgoing
// one asks for confirmation. In later states the call is minimised, and since minimize() ignores a
// finished call, the gesture has no effect while the delayed close is pending.
void CallScreen::handleBackGesture()
{
    if (allowPop_) {
        closePage();
        return;
    }
    if (!call_)
        return;
    const VoiceCallStatus status = call_->status();
    if (status == VoiceCallStatus::ringing || status == VoiceCallStatus::requestingPermission) {
        if (args_.answeredCallId && !args_.answeredCallId->isEmpty()) {
            hangUp();
            return;
        }
        // Keeps a repeated gesture from opening a second dialog over the first.
        if (!askingCancel_)
            startDetached(confirmCancel(), kTag, QStringLiteral("cancel"));
        return;
    }
    minimize();
}

QCoro::Task<void> CallScreen::confirmCancel()
{
    const QPointer<CallScreen> self(this);
    askingCancel_ = true;
    const AppLocalizations texts = appTextsOf(this);
    ConfirmDialogRequest request(texts.pick("取消通话", "Cancel call"),
                                 texts.pick("要取消这通电话吗？", "Cancel this call?"),
                                 texts.pick("取消通话", "Cancel call"));
    request.destructive = true;
    request.icon = callEndIcon();
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    // The page can be closed while the dialog is open, for instance because the call ended; no
    // member may be touched then.
    if (!self)
        co_return;
    askingCancel_ = false;
    if (confirmed)
        hangUp();
}

// Releases what the page holds and settles what becomes of the call. A handed-off or minimised
// session keeps running. An active session is ended unless hangUp() already did so. In the
// remaining case a call created by this page is disposed directly, while a resumed one is left to
// its session.
void CallScreen::teardown()
{
    // Disconnected first, so changes caused by the steps below do not reach a page that is being
    // destroyed.
    disconnect(following_);
    disconnect(followingSession_);
    closeTimer_.reset();
    // The preview renderer belongs to the page and not to the session, so it is released before
    // the hand-off check.
    if (localRenderer_) {
        localRenderer_->dispose();
        localRenderer_.reset();
    }
    if (pulse_)
        pulse_->stop();
    if (handedOff_)
        return;
    if (session_ && session_ == activeCallSession() && !session_->disposed() && !session_->minimized()) {
        if (!hungUp_)
            startDetached(session_->end(), kTag, QStringLiteral("end"));
    } else if (ownsCall_ && call_ && !call_->disposed() && !(session_ && session_->minimized())) {
        call_->dispose();
    }
}

std::optional<QString> CallScreen::endReasonLine(const VoiceCall& call, const AppLocalizations& texts)
{
    // Error keys take precedence over the duration, and a call without a key becomes an empty
    // string that matches none of them.
    const QString key = call.errorKey().value_or(QString());
    if (key == QLatin1String("callBusy"))
        return texts.pick("对方忙线中", "User is busy");
    if (key == QLatin1String("callRejected"))
        return texts.pick("对方已拒绝", "User declined");
    if (key == QLatin1String("callConnectionFailed"))
        return texts.pick("连接失败", "Connection failed");
    // A final duration below one second gives no line: 0 yields nothing, 65 yields the call type
    // followed by the formatted 65 seconds.
    if (call.finalDuration() && *call.finalDuration() >= 1) {
        const QString prefix =
            call.isVideo() ? texts.pick("视频通话 · ", "Video call · ") : texts.pick("语音通话 · ", "Voice call · ");
        return prefix + formatCallDuration(int(*call.finalDuration()));
    }
    return std::nullopt;
}

// Gives the toast's override for known error keys. Other keys return nothing, which leaves the
// wording to errorMessageOf() and its fallback text.
std::optional<QString> CallScreen::endText(const std::optional<QString>& errorKey, const AppLocalizations& texts)
{
    const QString key = errorKey.value_or(QString());
    // Permission keys of a failed call go to the dialog in onCallChanged(), so this text is
    // reached only when the status is ended.
    if (key == QLatin1String("microphonePermanentlyDenied") || key == QLatin1String("microphonePermissionRequired"))
        return texts.pick("语音通话需要麦克风权限", "Microphone access is required for voice calls");
    if (key == QLatin1String("callTypeConflict"))
        return texts.pick("当前通话类型不同，请先结束当前通话后再发起视频通话。",
                          "An active call already uses a different call type. End it before starting a video call.");
    if (key == QLatin1String("callNoAnswer"))
        return texts.pick("无人接听", "No answer");
    if (key == QLatin1String("callConnectionFailed"))
        return texts.pick("连接失败", "Connection failed");
    return std::nullopt;
}

QString CallScreen::transientErrorText(const QString& key, const AppLocalizations& texts)
{
    if (key == QLatin1String("unmuteFailed"))
        return texts.pick("无法打开麦克风", "Couldn't turn on your mic");
    if (key == QLatin1String("cameraPermissionRequired"))
        return texts.pick("视频通话需要相机和麦克风权限", "Camera and microphone access is required");
    if (key == QLatin1String("cameraToggleFailed"))
        return texts.pick("无法切换相机状态", "Could not change camera state");
    // Every key not matched above gets this text, so a new transient error needs its own branch
    // before it.
    return texts.pick("无法关闭麦克风", "Couldn't turn off your mic");
}

bool CallScreen::isPermissionKey(const std::optional<QString>& errorKey)
{
    static const QStringList keys{
        QStringLiteral("microphonePermissionRequired"), QStringLiteral("microphonePermanentlyDenied"),
        QStringLiteral("cameraPermissionRequired"), QStringLiteral("cameraPermissionPermanentlyDenied")};
    // No key at all counts as no permission problem.
    return errorKey && keys.contains(*errorKey);
}

}  // namespace quillo
