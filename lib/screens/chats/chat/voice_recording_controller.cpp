/*
 * Carries a held press through permission, recording and stop to either the host's voice send or
 * the deletion of the file. The gestures start the coroutines here as detached tasks, so a
 * release, a cancel or the end of the screen can arrive while another coroutine waits. Three
 * things sort that out after a wait: the shared alive flag tells whether the controller still
 * exists, the generation number whether the press is still the current one, and the pressed flag
 * whether it is still held. The recording state's changed signal drives the overlay through
 * syncOverlay(), apart from the coroutines.
 */
#include "lib/screens/chats/chat/voice_recording_controller.h"

#include "lib/app/app_localizations.h"
#include "lib/app/local_temp_files.h"
#include "lib/app/permissions/device_permission_backend.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/base/service_locator.h"
#include "lib/chat/voice_recording_state.h"
#include "lib/media/attachment_picking.h"
#include "lib/media/views/voice_recording_overlay.h"
#include "lib/media/voice_recorder.h"
#include "lib/media/voice_recording_discard.h"

#include <QEvent>
#include <QFile>

#include <algorithm>

namespace quillo {
namespace {

// An explicitly passed recorder wins, then the one registered in the locator, then a new one, so
// the result is never null.
std::shared_ptr<VoiceRecorder> recorderOrLocator(std::shared_ptr<VoiceRecorder> recorder)
{
    if (recorder)
        return recorder;
    if (ServiceLocator::instance().isRegistered<VoiceRecorder>())
        return ServiceLocator::instance().get<VoiceRecorder>();
    return std::make_shared<VoiceRecorder>();
}

std::shared_ptr<PermissionService> permissionsOrLocator(std::shared_ptr<PermissionService> permissions)
{
    if (permissions)
        return permissions;
    if (ServiceLocator::instance().isRegistered<PermissionService>())
        return ServiceLocator::instance().get<PermissionService>();
    return std::make_shared<PermissionService>(std::make_shared<DevicePermissionBackend>());
}

// The voice send reads the finished file as a stream; none when it is gone.
std::function<std::shared_ptr<QIODevice>()> fileReader(const QString& path)
{
    // The path is captured by value, so the reader works after the controller is gone. Each call
    // opens a new QFile and therefore reads from the first byte again.
    return [path]() -> std::shared_ptr<QIODevice> {
        auto file = std::make_shared<QFile>(path);
        if (!file->open(QIODevice::ReadOnly))
            return nullptr;
        return file;
    };
}

// The path is taken by value because the task is also run detached: the coroutine's frame then
// owns it, whatever happens to the caller's copy.
QCoro::Task<void> deleteQuietly(std::optional<QString> path)
{
    auto deleting = deleteLocalTempFile(std::move(path));
    co_await std::move(deleting);
}

}  // namespace

QString VoiceRecordingController::permissionText()
{
    return appTextsOf().pick("语音通话需要麦克风权限", "Microphone access is required for voice calls");
}

QString VoiceRecordingController::startFailedText()
{
    return appTextsOf().pick("无法开始录音", "Couldn't start recording");
}

QString VoiceRecordingController::sendFailedText()
{
    return appTextsOf().pick("语音发送失败", "Couldn't send the voice message");
}

VoiceRecordingController::VoiceRecordingController(VoiceRecordingHost host, std::shared_ptr<VoiceRecorder> recorder,
                                                   std::shared_ptr<PermissionService> permissions, Clock* clock,
                                                   QObject* parent)
    : QObject(parent), host_(std::move(host)), recorder_(recorderOrLocator(std::move(recorder))),
      permissions_(permissionsOrLocator(std::move(permissions))), clock_(clock ? clock : &appClock()),
      state_(std::make_unique<VoiceRecordingState>(clock_)), gestures_(state_.get(), HoldToRecordGestures::Operations{})
{
    HoldToRecordGestures::Operations operations;
    operations.beginHold = [this] { startDetachedTask(beginHoldToRecord(), QStringLiteral("beginHoldToRecord")); };
    operations.stopAndSend = [this](bool discard) {
        startDetachedTask(stopRecordingAndSend(discard), QStringLiteral("stopRecordingAndSend"));
    };
    operations.cancel = [this] { startDetachedTask(cancelVoiceRecording(), QStringLiteral("cancelVoiceRecording")); };
    // The gestures were first built with empty operations in the initializer list and get the real
    // ones here. They point at the same state object, which is why state_ is declared before
    // gestures_ and created first.
    gestures_ = HoldToRecordGestures(state_.get(), std::move(operations));
    connect(state_.get(), &VoiceRecordingState::changed, this, &VoiceRecordingController::syncOverlay);
    if (host_.page)
        host_.page->installEventFilter(this);
}

VoiceRecordingController::~VoiceRecordingController()
{
    dispose();
    // dispose() has normally deleted the overlay already; the QPointer is null then and this does
    // nothing.
    delete overlay_.data();
}

bool VoiceRecordingController::mounted() const
{
    // False after dispose() and also when the page widget was destroyed first, since host_.page is
    // a QPointer that clears itself. It reads members, so a coroutine has to test its own copy of
    // the alive flag before calling it.
    return *alive_ && host_.page;
}

void VoiceRecordingController::startDetachedTask(QCoro::Task<void> task, const QString& what)
{
    startDetached(std::move(task), host_.logTag, what);
}

QString VoiceRecordingController::logLine(const QString& what) const
{
    return QStringLiteral("[") + host_.logTag + QStringLiteral("] ") + what;
}

HoldToRecordButtonActions VoiceRecordingController::holdActions()
{
    HoldToRecordButtonActions actions;
    // The button may hold these callbacks longer than the controller lives; a late event then
    // finds a null pointer and is dropped.
    const QPointer<VoiceRecordingController> self(this);
    actions.onHoldStart = [self](QPointF at) {
        if (self)
            self->gestures_.onHoldStart(at);
    };
    actions.onHoldMove = [self](QPointF at) {
        if (self)
            self->gestures_.onHoldMove(at);
    };
    actions.onHoldEnd = [self](QPointF at) {
        if (self)
            self->gestures_.onHoldEnd(at);
    };
    actions.onHoldCancel = [self] {
        if (self)
            self->gestures_.onHoldCancel();
    };
    return actions;
}

VoiceRecordingOverlay* VoiceRecordingController::overlay() const
{
    return overlay_.data();
}

// ---------------------------------------------------------------- press

QCoro::Task<void> VoiceRecordingController::beginHoldToRecord()
{
    if (!mounted() || state_->recording || state_->starting)
        co_return;
    if (host_.mayPress && !host_.mayPress())
        co_return;
    state_->pressed = true;
    // This press now owns the new number. A later press or a stop raises it again, which makes the
    // checks after the waits below end this coroutine.
    const int generation = ++state_->generation;
    // The copy lives in the coroutine's frame and can be read even when the controller has been
    // deleted during a wait. That is why it comes first in each condition, ahead of anything that
    // goes through this.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<PermissionService> permissions = permissions_;

    // The state before anything is asked: a grant given by this press's
    // own request records nothing, the next press does.
    auto checking = permissions->isMicrophoneAllowed();
    const bool allowedBefore = co_await std::move(checking);
    if (!*alive || !mounted() || generation != state_->generation)
        co_return;
    auto ensuring = permissions->ensureMicrophonePermission();
    const bool allowed = co_await std::move(ensuring);
    if (!*alive || !mounted() || generation != state_->generation)
        co_return;
    if (!allowed) {
        state_->pressed = false;
        showToast(permissionText());
        co_return;
    }
    if (!allowedBefore) {
        state_->pressed = false;
        co_return;
    }
    // Checked apart from the generation: stopRecordingAndSend() returns before raising the number
    // while nothing records or starts, so a release during the permission waits can show in this
    // flag alone.
    if (!state_->pressed)
        co_return;
    auto starting = startVoiceRecording(generation);
    co_await std::move(starting);
}

// ---------------------------------------------------------------- start

QCoro::Task<void> VoiceRecordingController::startVoiceRecording(int generation)
{
    if (state_->starting || state_->recording)
        co_return;
    // Set before the recorder is asked, so that a second start is refused and
    // stopRecordingAndSend() accepts a release that comes while the recorder is still starting.
    state_->starting = true;
    const QString name = QStringLiteral("voice_") + QString::number(clock_->wallNow().count()) + QStringLiteral(".m4a");
    const QString path = chatMediaPath(name);
    if (!mounted() || generation != state_->generation || !state_->pressed) {
        state_->starting = false;
        auto deleting = deleteQuietly(path);
        co_await std::move(deleting);
        co_return;
    }

    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<VoiceRecorder> recorder = recorder_;
    // Stored before the wait, so a stop or dispose() that arrives meanwhile knows which file to
    // remove.
    state_->filePath = path;
    std::exception_ptr failure;
    try {
        auto starting = recorder->start(path);
        co_await std::move(starting);
    } catch (...) {
        // C++ doesn't allow co_await inside a catch handler, and the clean-up has to wait for the
        // deletion. The exception is kept and dealt with below.
        failure = std::current_exception();
    }
    if (!*alive) {
        // The screen went while the recorder started: its file goes too.
        auto discarding = stopRecorderAndDelete(recorder, path);
        co_await std::move(discarding);
        co_return;
    }
    if (failure) {
        debugLog(logLine(QStringLiteral("start voice recording failed: ")) + describeError(failure));
        state_->starting = false;
        state_->filePath.reset();
        if (mounted())
            showToast(startFailedText());
        auto deleting = deleteQuietly(path);
        co_await std::move(deleting);
        co_return;
    }
    if (!mounted() || !state_->pressed || generation != state_->generation) {
        // Released, pressed again, stopped or cancelled during the start.
        state_->starting = false;
        // A newer press may have stored its own path by now; only this start's path is cleared.
        if (state_->filePath == path)
            state_->filePath.reset();
        auto discarding = stopRecorderAndDelete(recorder, path);
        co_await std::move(discarding);
        co_return;
    }

    state_->startStopwatch();
    state_->elapsed = std::chrono::milliseconds(0);
    armElapsedTicker();
    armSizeTicker();
    state_->recordingStarted();
}

void VoiceRecordingController::armElapsedTicker()
{
    // Each timer arms its successor, until stopRecordingAndSend() or dispose() resets the handle.
    // The successor is armed before the tick is reported: if the tick leads to a stop, that stop
    // resets the new timer, whereas arming afterwards would bring the chain back to life.
    state_->elapsedTicker = clock_->start(kElapsedInterval, [this] {
        armElapsedTicker();
        if (mounted() && state_->recording)
            state_->elapsedTick();
    });
}

void VoiceRecordingController::armSizeTicker()
{
    state_->sizeTicker = clock_->start(kSizeInterval, [this] {
        // Armed before the check for the same reason: the check itself can stop the recording and
        // reset this ticker.
        armSizeTicker();
        checkRecordingSize();
    });
}

// ---------------------------------------------------------------- size check

void VoiceRecordingController::checkRecordingSize()
{
    if (!state_->recording || state_->stopping || state_->sizeCheckBusy)
        return;
    state_->sizeCheckBusy = true;
    qint64 size = localFileSize(state_->filePath.value_or(QString()));
    // With no readable size the elapsed time stands in: 10,000 ms count as 80,000 bytes. The stop
    // threshold is 20971520 - 1048576 = 19922944 bytes, which the estimate reaches after about
    // 41.5 minutes.
    if (size < 1)
        size = state_->stopwatchElapsed().count() * kEstimatedBytesPerMillisecond;
    // Stopped a margin below the limit, the finished file still fits and is
    // sent like any other recording.
    if (mounted() && state_->recording && size >= kMaxVoiceMessageBytes - kSizeStopMargin)
        startDetachedTask(stopRecordingAndSend(false), QStringLiteral("stopAtSizeLimit"));
    state_->sizeCheckBusy = false;
}

// ---------------------------------------------------------------- stop

QCoro::Task<void> VoiceRecordingController::stopRecordingAndSend(bool discard)
{
    VoiceRecordingState& state = *state_;
    // A second stop is ignored while the first one waits, for instance a release just after the
    // size limit was hit. A start in progress is accepted too; the raised generation then makes
    // startVoiceRecording() throw its own recording away.
    if (state.stopping || (!state.recording && !state.starting))
        co_return;
    // Everything from here to the first co_await runs without interruption, so the flags, the
    // generation and the tickers are settled before other code can see the state.
    state.stopping = true;
    state.pressed = false;
    ++state.generation;
    state.elapsedTicker.reset();
    state.sizeTicker.reset();
    // Read before the reset on the next line, and before the recorder's own stop, so the time that
    // takes doesn't count as recorded sound.
    const std::chrono::milliseconds elapsed = state.stopwatchElapsed();
    state.resetStopwatch();

    // What is needed after the waits is copied into the frame. The state reference above belongs
    // to the controller and may be used again only once the alive flag has been checked.
    const std::shared_ptr<bool> alive = alive_;
    const std::shared_ptr<VoiceRecorder> recorder = recorder_;
    const std::function<QCoro::Task<bool>(qint64, QString, std::function<std::shared_ptr<QIODevice>()>, QString,
                                          qint64)>
        sendVoice = host_.sendVoice;
    // The screen may go during the waits below: its tag is kept here.
    const QString tag = QStringLiteral("[") + host_.logTag + QStringLiteral("] ");
    // The path chosen at the start is the fallback for a recorder that stops without naming its
    // file.
    std::optional<QString> path = state.filePath;
    bool failed = false;
    std::exception_ptr failure;
    try {
        if (discard) {
            auto cancelling = recorder->cancel();
            co_await std::move(cancelling);
        } else {
            auto stopping = recorder->stop();
            const std::optional<QString> finished = co_await std::move(stopping);
            if (finished)
                path = finished;
        }
    } catch (...) {
        failed = true;
        failure = std::current_exception();
    }
    if (failed) {
        debugLog(tag + QStringLiteral("stop voice recording failed: ") + describeError(failure));
        auto discarding = stopRecorderAndDelete(recorder, path);
        co_await std::move(discarding);
    }
    if (!*alive) {
        // The screen went during the stop: nothing is sent and the file goes.
        auto deleting = deleteQuietly(path);
        co_await std::move(deleting);
        co_return;
    }

    // The busy flags and the path are cleared before stopped() is called, so that a new press
    // isn't held up by the send, which can take much longer.
    state.stopping = false;
    state.starting = false;
    state.filePath.reset();
    state.stopped();

    if (discard) {
        auto deleting = deleteQuietly(path);
        co_await std::move(deleting);
        co_return;
    }
    if (failed || !path || path->isEmpty()) {
        if (mounted())
            showToast(sendFailedText());
        co_return;
    }
    const qint64 size = localFileSize(*path);
    // An empty file or one above the limit is deleted, not sent. The limit itself still passes:
    // 20971520 bytes are sent, 20971521 are not.
    if (size < 1 || size > kMaxVoiceMessageBytes) {
        auto deleting = deleteQuietly(path);
        co_await std::move(deleting);
        if (*alive && mounted())
            showToast(sendFailedText());
        co_return;
    }
    // A recording shorter than a millisecond is reported as 1 ms, one beyond 86400000 ms as
    // exactly that.
    const qint64 durationMs = std::clamp<qint64>(elapsed.count(), 1, kMaxDurationMs);
    const qint64 wallMs = clock_->wallNow().count() / 1000;
    const QString fileName = QStringLiteral("voice_") + QString::number(wallMs) + QStringLiteral(".m4a");
    bool sent = false;
    if (sendVoice) {
        try {
            // From here on the file is left in place, whether the send succeeds or not; the host
            // receives its path along with the reader.
            const QString localPath = *path;
            auto sending = sendVoice(durationMs, fileName, fileReader(localPath), localPath, size);
            sent = co_await std::move(sending);
        } catch (const std::exception& error) {
            debugLog(tag + QStringLiteral("voice send failed: ") + describeError(error));
            sent = false;
        }
    }
    // Reached with sent still false in three cases: the host has no send function, it declined, or
    // it threw. They share one toast, shown only while the screen is there.
    if (!sent && *alive && mounted())
        showToast(sendFailedText());
}

// ---------------------------------------------------------------- cancel and dispose

QCoro::Task<void> VoiceRecordingController::cancelVoiceRecording()
{
    // The leading :: selects the free function. Without it the name would find this member
    // function, which takes no arguments.
    auto discarding = ::quillo::cancelVoiceRecording(*state_, recorder_);
    co_await std::move(discarding);
}

void VoiceRecordingController::dispose()
{
    // Makes a second call harmless, which matters because the destructor calls dispose() again
    // after an explicit one.
    if (!*alive_)
        return;
    *alive_ = false;
    gestures_.setMounted(false);
    gestures_.setOverlay(nullptr);
    state_->elapsedTicker.reset();
    state_->sizeTicker.reset();
    state_->resetStopwatch();
    std::optional<QString> path = std::move(state_->filePath);
    // A moved-from optional still counts as holding a value, so it has to be emptied explicitly.
    state_->filePath.reset();
    // The detached tasks get the recorder and the path as their own arguments, so they can finish
    // after the controller is destroyed.
    if (state_->recording || state_->starting) {
        startDetached(stopRecorderAndDelete(recorder_, std::move(path)), host_.logTag,
                      QStringLiteral("disposeRecording"));
    } else if (path) {
        startDetached(deleteQuietly(std::move(path)), host_.logTag, QStringLiteral("disposeRecording"));
    }
    if (host_.page)
        host_.page->removeEventFilter(this);
    delete overlay_.data();
}

// ---------------------------------------------------------------- overlay

void VoiceRecordingController::syncOverlay()
{
    const bool show = state_->recording && mounted();
    if (!show) {
        if (overlay_) {
            // The gestures let go of the overlay before it is deleted, so they never keep a
            // pointer to a dead widget.
            gestures_.setOverlay(nullptr);
            delete overlay_.data();
        }
        return;
    }
    if (!overlay_) {
        const QPointer<VoiceRecordingController> self(this);
        overlay_ = new VoiceRecordingOverlay(
            state_->elapsed, state_->overCancel,
            [self] {
                if (self)
                    self->gestures_.onOverlayCancel();
            },
            host_.page);
        overlay_->setObjectName(QStringLiteral("voiceRecordingOverlay"));
        // The overlay is a plain child of the page, outside its layout. It gets its size here and
        // follows later resizes through eventFilter().
        overlay_->setGeometry(host_.page->rect());
        overlay_->raise();
        overlay_->show();
        gestures_.setOverlay(overlay_);
        return;
    }
    overlay_->setElapsed(state_->elapsed);
    overlay_->setCancelArmed(state_->overCancel);
}

bool VoiceRecordingController::eventFilter(QObject* watched, QEvent* event)
{
    // Only watches: the event goes on to the base class and is never swallowed, so the page still
    // handles its own resize.
    if (watched == host_.page && event->type() == QEvent::Resize && overlay_)
        overlay_->setGeometry(host_.page->rect());
    return QObject::eventFilter(watched, event);
}

}  // namespace quillo
