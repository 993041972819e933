/*
 * Runs the camera page as a state machine driven by coroutines: taps, lifecycle changes and camera
 * reports start steps that suspend on the camera and then resume in a page that may have moved on.
 * After a suspension a step therefore checks its copy of the alive flag before it touches members,
 * and then the generation number or the identity of the camera it began with. State is written
 * first and announced through `changed` afterwards. An open camera sits in one shared slot, and
 * whoever takes it out also clears the busy flags, since steps still waiting on it leave without
 * doing so. A recorded clip is held for review until it is sent, given up or deleted at the end.
 */
#include "lib/media/camera_capture_controller.h"

#include "lib/app/app_lifecycle.h"
#include "lib/app/app_localizations.h"
#include "lib/app/local_temp_files.h"
#include "lib/app/permissions/permission_service.h"
#include "lib/app/toast_controller.h"
#include "lib/app/ui_hooks.h"
#include "lib/base/detached_task.h"
#include "lib/base/service_locator.h"

#include <cmath>

namespace quillo {
namespace {

// Tells a refused microphone from other opening failures. `initCamera` answers it by opening again
// without audio, and `enableVideoMode` picks its message by it.
bool isMicrophoneCode(const QString& code)
{
    return code == QLatin1String("AudioAccessDenied") || code == QLatin1String("AudioAccessDeniedWithoutPrompt") ||
           code == QLatin1String("AudioAccessRestricted");
}

// Takes the pointer by value so that the coroutine frame keeps the camera alive until its disposal
// is done, even when `camera_` was cleared long before. A failed disposal is dropped, as callers
// have nothing left to do with the camera.
QCoro::Task<void> disposeQuietly(std::shared_ptr<CameraController> camera)
{
    try {
        co_await camera->dispose();
    } catch (...) {
    }
}

QCoro::Task<void> deleteClip(QString path)
{
    std::optional<QString> target = path;
    co_await deleteLocalTempFile(target);
}

// Follows a refused flash mode. A second refusal is ignored, but exceptions other than
// `CameraException` still reach the caller.
QCoro::Task<void> setOffQuietly(std::shared_ptr<CameraController> camera)
{
    try {
        co_await camera->setFlashMode(CameraFlashMode::off);
    } catch (const CameraException&) {
    }
}

QString couldNotOpenText()
{
    return currentAppTexts().pick("无法打开相机，请重试", "Could not open the camera. Please try again.");
}

QString microphoneRequiredText()
{
    return currentAppTexts().pick("录制视频需要麦克风权限，请在系统设置中开启。",
                                  "Microphone access is required to record videos. Enable it in system settings.");
}

QString couldNotRecordText()
{
    return currentAppTexts().pick("无法录制视频，请重试", "Could not record video. Please try again.");
}

// Gives false when no permission service is registered, so a missing service reads like a settings
// page that did not open.
QCoro::Task<bool> openSettingsThroughService()
{
    if (!ServiceLocator::instance().isRegistered<PermissionService>())
        co_return false;
    const auto service = ServiceLocator::instance().get<PermissionService>();
    co_return co_await service->openSystemAppSettings();
}

// Holds its own copy of the function while the task runs, so the opener outlives the controller if
// need be. It also drops the bool, because `launch` takes a task without a result.
QCoro::Task<void> runSettingsOpener(std::function<QCoro::Task<bool>()> open)
{
    co_await open();
}

}  // namespace

// Fills the gaps in the environment so later code can use these four entries without null checks.
// No camera is touched before `start`.
CameraCaptureController::CameraCaptureController(CameraCaptureEnvironment environment, QObject* parent)
    : QObject(parent), env_(std::move(environment))
{
    if (!env_.library)
        env_.library = cameraLibrary();
    if (!env_.lifecycle)
        env_.lifecycle = &appLifecycle();
    if (!env_.clock)
        env_.clock = &appClock();
    if (!env_.openSystemAppSettings)
        env_.openSystemAppSettings = openSettingsThroughService;
}

CameraCaptureController::~CameraCaptureController()
{
    // The order matters: `end` still needs whole members, and clearing the flag afterwards tells
    // suspended coroutines, which share it, that `this` is gone.
    end();
    *alive_ = false;
}

void CameraCaptureController::rebuild()
{
    if (*alive_)
        emit changed();
}

void CameraCaptureController::launch(QCoro::Task<void> task, const char* what)
{
    startDetached(std::move(task), QStringLiteral("CameraCaptureScreen"), QLatin1String(what));
}

// Photo and video keep separate choices. With photo on automatic and the torch off, switching to
// video gives off, and switching back gives automatic again.
CameraFlashMode CameraCaptureController::effectiveFlashMode() const
{
    if (mode_ == CaptureMode::video)
        return torchOn_ ? CameraFlashMode::torch : CameraFlashMode::off;
    return photoFlashMode_;
}

// Turns the camera's size into the ratio for the current orientation. A 1280x720 preview gives
// 1.78, kept in landscape and inverted to 0.5625 otherwise. A zero height gives 0, which skips the
// inversion and ends in the fallback.
double CameraCaptureController::previewAspect() const
{
    if (!camera_)
        return 0.5625;
    const QSize size = camera_->previewSize();
    double aspect = size.height() > 0 ? static_cast<double>(size.width()) / size.height() : 0.0;
    const CameraDeviceOrientation orientation = camera_->orientation();
    if (orientation != CameraDeviceOrientation::landscapeLeft &&
        orientation != CameraDeviceOrientation::landscapeRight && aspect > 0)
        aspect = 1.0 / aspect;
    if (!std::isfinite(aspect) || aspect <= 0)
        return 0.5625;
    return aspect;
}

QString CameraCaptureController::formatTimer(std::chrono::milliseconds elapsed)
{
    // Part seconds are cut off and negative times count as zero: 7999 ms shows "00:07". For
    // 3723000 ms the total is 3723, which splits into 1 hour, 2 minutes and 3 seconds, so
    // "1:02:03".
    const qint64 total = std::max<qint64>(0, elapsed.count() / 1000);
    const qint64 hours = total / 3600;
    const qint64 minutes = (total % 3600) / 60;
    const qint64 seconds = total % 60;
    const QString mmss =
        QStringLiteral("%1:%2").arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
    if (hours > 0)
        return QString::number(hours) + QLatin1Char(':') + mmss;
    return mmss;
}

// An index outside the list is ignored rather than clamped: 5 with two cameras falls through to
// the first back camera. The final 0 is a valid index only for a non-empty list, which
// `initCamera` checks beforehand.
int CameraCaptureController::chooseIndex(const QList<CameraDescription>& cameras, std::optional<int> preferred)
{
    if (preferred && *preferred >= 0 && *preferred < cameras.size())
        return *preferred;
    for (int i = 0; i < cameras.size(); ++i) {
        if (cameras[i].lensDirection == CameraLensDirection::back)
            return i;
    }
    return 0;
}

void CameraCaptureController::start()
{
    if (started_)
        return;
    // Must be set before `initCamera` is called: `current` goes through `mounted`, so an opening
    // begun earlier would give up at its first check.
    started_ = true;
    // The signal reports changes, so the state at the start has to be read here.
    inForeground_ = env_.lifecycle->state() == AppLifecycleState::Resumed;
    lifecycleConnection_ = connect(env_.lifecycle, &AppLifecycleSource::stateChanged, this,
                                   [this](AppLifecycleState state) { onLifecycle(state); });
    launch(initCamera(std::nullopt, true), "initCamera");
}

void CameraCaptureController::end()
{
    if (ended_)
        return;
    // Set before the steps below, so that a coroutine they resume already finds the page unmounted
    // and gives up.
    ended_ = true;
    disconnect(lifecycleConnection_);
    ++generation_;
    stopTicker();
    if (foregroundWaiter_) {
        // Moved out of the member before completing, because completing can resume the waiting
        // opening. Without this step an opening parked in the background would stay suspended.
        Completer<void> waiter = *foregroundWaiter_;
        foregroundWaiter_.reset();
        waiter.complete();
    }
    if (camera_) {
        releaseNotAwaited(camera_);
        camera_.reset();
    }
    if (pendingClip_) {
        // The path is copied first, as the reset destroys the string it lives in.
        const QString path = pendingClip_->path;
        pendingClip_.reset();
        startDetached(deleteClip(path), QStringLiteral("CameraCaptureScreen"), QStringLiteral("delete clip"));
    }
}

// Listeners of `finished` run while the page still counts as mounted, and `end` then makes further
// calls return at once. A pending clip that is being returned must be out of `pendingClip_` by
// now, or `end` deletes its file.
void CameraCaptureController::finish(std::optional<CameraFile> result)
{
    if (!mounted())
        return;
    stopTicker();
    emit finished(result);
    end();
}

void CameraCaptureController::stopTicker()
{
    ticker_.reset();
}

// Each tick arms the next one. The time shown is a sum of steps, not a clock reading: three ticks
// of 1000 ms give 3000, shown as "00:03".
void CameraCaptureController::startTicker()
{
    ticker_ = env_.clock->start(env_.timerStep, [this] {
        // A tick that arrives after recording ended neither counts nor arms another.
        if (!mounted() || !recording_)
            return;
        elapsed_ += env_.timerStep;
        startTicker();
        rebuild();
    });
}

// For callers that cannot or need not wait. The listeners go first so a camera on its way out
// cannot call back into the controller. `camera_` is left alone, so callers clear it themselves.
void CameraCaptureController::releaseNotAwaited(std::shared_ptr<CameraController> camera)
{
    camera->setChangeListener({});
    camera->setFrameListener({});
    startDetached(disposeQuietly(camera), QStringLiteral("CameraCaptureScreen"), QStringLiteral("dispose"));
}

// The waiting counterpart: the next camera is created after the old one has been disposed of. It
// uses no members after suspending, so it needs no alive check, but its callers do.
QCoro::Task<void> CameraCaptureController::releaseCamera(std::shared_ptr<CameraController> camera)
{
    // A newer opening may already have put its own camera here, and that one must stay.
    if (camera_ == camera) {
        camera_.reset();
    }
    camera->setChangeListener({});
    camera->setFrameListener({});
    co_await disposeQuietly(camera);
}

QCoro::Task<std::shared_ptr<CameraController>> CameraCaptureController::createCamera(CameraDescription camera,
                                                                                     bool audio)
{
    const Alive alive = alive_;
    std::shared_ptr<CameraController> controller = env_.library->createController(camera, audio);
    // Published before initialisation, so that `end` and `onLifecycle` can release a camera that
    // is still opening.
    camera_ = controller;
    // The listener gets a raw pointer because a shared one, stored inside the camera itself, would
    // keep the camera alive for good.
    CameraController* raw = controller.get();
    controller->setChangeListener([this, raw] { onCameraChanged(raw); });
    // C++ does not allow `co_await` inside a catch handler, so the exception is stored and the
    // clean-up happens after the block. The other coroutines here carry a flag or a code out of
    // their handlers for the same reason.
    std::exception_ptr failure;
    try {
        co_await controller->initialize();
        // Initialisation can return normally and still leave an error on the camera. Throwing
        // sends both kinds of failure down one path.
        if (const std::optional<QString> error = controller->errorDescription())
            throw CameraException(QStringLiteral("CameraError"), *error);
        co_return controller;
    } catch (...) {
        failure = std::current_exception();
    }
    if (*alive && camera_ == controller)
        camera_.reset();
    controller->setChangeListener({});
    co_await disposeQuietly(controller);
    std::rethrow_exception(failure);
}

QCoro::Task<void> CameraCaptureController::applyFlashMode(std::shared_ptr<CameraController> camera)
{
    const Alive alive = alive_;
    const CameraFlashMode target = effectiveFlashMode();
    // Each attempt starts afresh, so a refusal by one camera or mode does not hide the flash
    // control for the next.
    flashAvailable_ = true;
    bool refused = false;
    try {
        co_await camera->setFlashMode(target);
    } catch (const CameraException&) {
        refused = true;
    }
    if (!refused || !*alive)
        co_return;
    // `photoFlashMode_` is kept, so the choice comes back with a camera that accepts it. The torch
    // is cleared because it would otherwise be shown as on.
    flashAvailable_ = false;
    if (mode_ == CaptureMode::video)
        torchOn_ = false;
    co_await setOffQuietly(camera);
}

// Returns true when the opening may go on, and false when it was overtaken or the page ended.
// Openings that wait at the same time share one completer.
QCoro::Task<bool> CameraCaptureController::waitForForeground(int generation)
{
    const Alive alive = alive_;
    if (inForeground_)
        co_return current(alive, generation);
    if (!foregroundWaiter_)
        foregroundWaiter_.emplace();
    QCoro::Task<void> waiting = foregroundWaiter_->future();
    co_await std::move(waiting);
    // The foreground is checked again, since the app may have left between the completion and this
    // resumption.
    co_return current(alive, generation) && inForeground_;
}

// Replaces whatever camera is held: take a number, release, wait for the foreground, list, open,
// apply the flash mode. `preferred` is an index into `cameras_`, and nothing lets `chooseIndex`
// decide.
QCoro::Task<void> CameraCaptureController::initCamera(std::optional<int> preferred, bool fromStart)
{
    const Alive alive = alive_;
    // Taking a new number makes earlier openings stale at their next check.
    const int generation = ++generation_;
    stopTicker();
    initialising_ = true;
    failure_.reset();
    takingPhoto_ = startingRecording_ = stoppingRecording_ = recording_ = false;
    // Forgotten so that a new camera failing with the same text as the last is not taken for a
    // repeat in `onCameraChanged`.
    lastCameraError_.reset();
    // The first opening runs from `start`, when the initial fields already say initialising.
    if (!fromStart)
        rebuild();
    if (camera_) {
        std::shared_ptr<CameraController> old = camera_;
        co_await releaseCamera(old);
        if (!*alive)
            co_return;
    }
    if (!current(alive, generation))
        co_return;
    if (!co_await waitForForeground(generation))
        co_return;

    std::exception_ptr failure;
    try {
        // A non-empty list is kept for the life of the controller, so `cameraIndex_` goes on
        // meaning the same camera. An empty one is asked for again at the next opening.
        if (cameras_.isEmpty()) {
            QList<CameraDescription> listed = co_await env_.library->availableCameras();
            if (!current(alive, generation))
                co_return;
            cameras_ = listed;
        }
        // The app left while the list was loading. `onLifecycle` had no camera to give up and so
        // did not ask for a reopening; without the flag the page would stay initialising after the
        // return.
        if (!inForeground_) {
            reopenOnResume_ = true;
            co_return;
        }
        if (cameras_.isEmpty()) {
            failure_ = CameraFailure::unavailable;
            initialising_ = false;
            rebuild();
            co_return;
        }
        if (!co_await waitForForeground(generation))
            co_return;
        const int index = chooseIndex(cameras_, preferred);
        const CameraDescription chosen = cameras_[index];
        // False until video mode was enabled once, so opening for photos does not ask for the
        // microphone.
        bool audio = audioEnabled_;
        bool microphoneDropped = false;
        std::shared_ptr<CameraController> opened;
        std::optional<CameraException> first;
        try {
            opened = co_await createCamera(chosen, audio);
        } catch (const CameraException& error) {
            // Only a microphone refusal of an opening with audio earns a second try. Other errors
            // go on to the outer handler.
            if (!audio || !isMicrophoneCode(error.code()))
                throw;
            first = error;
        }
        if (first) {
            if (!*alive)
                co_return;
            audio = false;
            microphoneDropped = true;
            opened = co_await createCamera(chosen, false);
        }
        if (!*alive)
            co_return;
        // Overtaken while opening. The camera just made belongs to this step alone, so it is
        // released here and the newer state is left untouched.
        if (!mounted() || generation_ != generation) {
            co_await releaseCamera(opened);
            co_return;
        }
        if (!inForeground_) {
            co_await releaseCamera(opened);
            if (*alive)
                reopenOnResume_ = true;
            co_return;
        }
        // Records what was really opened. If the microphone permission was withdrawn while in
        // video mode, the opening with audio fails, the silent one succeeds and the page falls
        // back to photo, since `startRecording` refuses a camera without audio.
        audioEnabled_ = audio;
        if (microphoneDropped && mode_ == CaptureMode::video) {
            mode_ = CaptureMode::photo;
            torchOn_ = false;
        }
        // Moves only once a camera has opened. If a flip from 0 to 1 fails, `retry` therefore goes
        // back to camera 0.
        cameraIndex_ = index;
        // `initialising_` is still true here, which keeps the controls blocked until the flash
        // mode has settled.
        co_await applyFlashMode(opened);
        if (!current(alive, generation))
            co_return;
        initialising_ = false;
        failure_.reset();
        rebuild();
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!current(alive, generation))
        co_return;
    // `createCamera` clears up after its own failures, so a camera is left here when something
    // after the opening threw.
    if (camera_) {
        releaseNotAwaited(camera_);
        camera_.reset();
    }
    initialising_ = false;
    // The general failure stands unless a code below names a permission. The difference matters
    // later, as `onLifecycle` retries permission failures on return but not this one.
    failure_ = CameraFailure::error;
    try {
        std::rethrow_exception(failure);
    } catch (const CameraException& error) {
        if (error.code() == QLatin1String("CameraAccessDenied"))
            failure_ = CameraFailure::permissionDenied;
        else if (error.code() == QLatin1String("CameraAccessDeniedWithoutPrompt") ||
                 error.code() == QLatin1String("CameraAccessRestricted"))
            failure_ = CameraFailure::permissionPermanentlyDenied;
    } catch (...) {
    }
    rebuild();
}

// Comparing the pointer with `camera_` drops reports from a camera that has been replaced, and
// comes before the pointer is used.
void CameraCaptureController::onCameraChanged(CameraController* camera)
{
    if (!camera_ || camera_.get() != camera || !mounted())
        return;
    const std::optional<QString> error = camera->errorDescription();
    // A camera may report other changes while the same error stands, so a repeated text is
    // ignored.
    if (!error || error == lastCameraError_)
        return;
    lastCameraError_ = error;
    // During an opening `createCamera` reads the error itself and reports it through `initCamera`.
    if (initialising_ || failure_)
        return;
    ++generation_;
    stopTicker();
    releaseNotAwaited(camera_);
    camera_.reset();
    takingPhoto_ = startingRecording_ = stoppingRecording_ = recording_ = false;
    initialising_ = false;
    failure_ = CameraFailure::error;
    rebuild();
}

// Any state other than `Resumed` counts as having left. Leaving lets the camera go, and a
// recording in progress is dropped with it.
void CameraCaptureController::onLifecycle(AppLifecycleState state)
{
    if (!mounted())
        return;
    if (state != AppLifecycleState::Resumed) {
        inForeground_ = false;
        if (camera_) {
            reopenOnResume_ = true;
            ++generation_;
            stopTicker();
            releaseNotAwaited(camera_);
            camera_.reset();
            takingPhoto_ = startingRecording_ = stoppingRecording_ = recording_ = false;
            // The page shows itself as opening until the return, instead of showing an empty
            // preview with live controls.
            initialising_ = true;
            rebuild();
        }
        return;
    }
    if (inForeground_)
        return;
    inForeground_ = true;
    if (foregroundWaiter_) {
        Completer<void> waiter = *foregroundWaiter_;
        foregroundWaiter_.reset();
        waiter.complete();
        if (!mounted())
            return;
    }
    std::optional<int> index;
    if (cameraIndex_ >= 0)
        index = cameraIndex_;
    // Besides a camera given up on leaving, a permission failure is tried again, since the user
    // may just have granted access in the system settings. During a clip review neither case
    // holds, so no camera opens behind it.
    if (reopenOnResume_) {
        reopenOnResume_ = false;
        launch(initCamera(index), "initCamera");
    } else if (!initialising_ && !camera_ &&
               (failure_ == CameraFailure::permissionDenied ||
                failure_ == CameraFailure::permissionPermanentlyDenied)) {
        launch(initCamera(index), "initCamera");
    }
}

void CameraCaptureController::closePressed()
{
    if (!closeEnabled() || !mounted())
        return;
    launch(closeSteps(), "close");
}

// Closing discards a running recording: it is stopped so that its file can be deleted, then the
// page finishes with nothing. A failed stop does not keep the page open.
QCoro::Task<void> CameraCaptureController::closeSteps()
{
    const Alive alive = alive_;
    stopTicker();
    if (camera_ && (recording_ || camera_->isRecording())) {
        // Makes the page busy while the stop is awaited, which blocks a second close and the
        // shutter.
        stoppingRecording_ = true;
        std::shared_ptr<CameraController> camera = camera_;
        std::optional<CameraFile> file;
        try {
            file = co_await camera->stopVideoRecording();
        } catch (...) {
        }
        // Deleted before the checks below, because this step is the sole holder of the path even
        // if the page has gone.
        if (file) {
            const QString path = file->path;
            co_await deleteClip(path);
        }
        if (!*alive || !mounted())
            co_return;
    }
    finish(std::nullopt);
}

void CameraCaptureController::toggleFlash()
{
    if (!camera_ || !camera_->isInitialized() || !flashAvailable_ || busy())
        return;
    launch(toggleFlashSteps(), "toggleFlash");
}

// In photo mode the taps go round off, automatic, always and off again; in video they switch the
// torch. The new value is stored after the camera has accepted it, so a refused tap never shows as
// set.
QCoro::Task<void> CameraCaptureController::toggleFlashSteps()
{
    const Alive alive = alive_;
    std::shared_ptr<CameraController> camera = camera_;
    CameraFlashMode next = CameraFlashMode::off;
    if (mode_ == CaptureMode::video) {
        next = torchOn_ ? CameraFlashMode::off : CameraFlashMode::torch;
    } else if (photoFlashMode_ == CameraFlashMode::off) {
        next = CameraFlashMode::automatic;
    } else if (photoFlashMode_ == CameraFlashMode::automatic) {
        next = CameraFlashMode::always;
    }
    bool refused = false;
    try {
        co_await camera->setFlashMode(next);
    } catch (const CameraException&) {
        refused = true;
    }
    if (!*alive)
        co_return;
    if (!refused) {
        if (!mounted())
            co_return;
        flashAvailable_ = true;
        if (mode_ == CaptureMode::video)
            torchOn_ = next == CameraFlashMode::torch;
        else
            photoFlashMode_ = next;
        rebuild();
        co_return;
    }
    co_await setOffQuietly(camera);
    if (!*alive || !mounted())
        co_return;
    flashAvailable_ = false;
    if (mode_ == CaptureMode::video)
        torchOn_ = false;
    rebuild();
    showToast(currentAppTexts().pick("当前相机不支持闪光灯", "Flash is not available on this camera"));
}

void CameraCaptureController::switchMode(CaptureMode mode)
{
    // Passing `canOperate` also guarantees that `camera_` is set for the use below.
    if (mode == mode_ || !canOperate() || recording_)
        return;
    if (mode == CaptureMode::video && photoOnly())
        return;
    if (mode == CaptureMode::photo) {
        // The mode is set before the flash is reapplied, because `effectiveFlashMode` reads it.
        // The camera stays open, with audio or without.
        mode_ = CaptureMode::photo;
        rebuild();
        launch(reapplyFlash(), "reapplyFlash");
        return;
    }
    if (camera_->audioEnabled()) {
        mode_ = CaptureMode::video;
        rebuild();
        launch(reapplyFlash(), "reapplyFlash");
        return;
    }
    // The mode stays on photo for now; `enableVideoMode` changes it once a camera with audio has
    // opened.
    launch(enableVideoMode(), "enableVideoMode");
}

QCoro::Task<void> CameraCaptureController::reapplyFlash()
{
    const Alive alive = alive_;
    if (!camera_ || !camera_->isInitialized())
        co_return;
    std::shared_ptr<CameraController> camera = camera_;
    co_await applyFlashMode(camera);
    if (*alive && mounted())
        rebuild();
}

// Audio is chosen when a camera is created, so the silent one has to be released and the same
// camera opened again with audio.
QCoro::Task<void> CameraCaptureController::enableVideoMode()
{
    const Alive alive = alive_;
    if (!camera_)
        co_return;
    // Copied while the camera is still held, as it is released before the new one is made.
    const CameraDescription chosen = camera_->description();
    const int generation = ++generation_;
    initialising_ = true;
    failure_.reset();
    rebuild();
    std::shared_ptr<CameraController> old = camera_;
    co_await releaseCamera(old);
    if (!current(alive, generation))
        co_return;
    if (!co_await waitForForeground(generation))
        co_return;
    std::optional<QString> cameraErrorCode;
    bool otherFailure = false;
    try {
        std::shared_ptr<CameraController> opened = co_await createCamera(chosen, true);
        if (!*alive)
            co_return;
        if (!mounted() || generation_ != generation) {
            co_await releaseCamera(opened);
            co_return;
        }
        if (!inForeground_) {
            co_await releaseCamera(opened);
            if (*alive)
                reopenOnResume_ = true;
            co_return;
        }
        audioEnabled_ = true;
        mode_ = CaptureMode::video;
        co_await applyFlashMode(opened);
        if (current(alive, generation)) {
            initialising_ = false;
            failure_.reset();
            rebuild();
        }
        co_return;
    } catch (const CameraException& error) {
        cameraErrorCode = error.code();
    } catch (...) {
        otherFailure = true;
    }
    if (!current(alive, generation))
        co_return;
    std::optional<int> index;
    if (cameraIndex_ >= 0)
        index = cameraIndex_;
    // Brings the page back to a working camera before any message appears. `audioEnabled_` was not
    // raised by the failed opening, so a refused microphone ends in photo mode.
    co_await initCamera(index);
    if (!*alive || !mounted())
        co_return;
    // One of the two failure variables is set here, and testing `otherFailure` first keeps an
    // empty code from being read. A plain denial gets a toast, while the other two microphone
    // codes get a dialog leading to the settings.
    if (otherFailure || !isMicrophoneCode(*cameraErrorCode)) {
        showToast(couldNotOpenText());
    } else if (*cameraErrorCode == QLatin1String("AudioAccessDenied")) {
        showToast(microphoneRequiredText());
    } else {
        co_await showMicrophoneDialog();
    }
}

QCoro::Task<void> CameraCaptureController::showMicrophoneDialog()
{
    const Alive alive = alive_;
    const AppLocalizations texts = currentAppTexts();
    ConfirmDialogRequest request(texts.pick("需要麦克风权限", "Microphone access required"), microphoneRequiredText(),
                                 texts.pick("打开设置", "Open settings"));
    request.cancelLabel = texts.pick("取消", "Cancel");
    const bool confirmed = co_await showConfirmDialog(std::move(request));
    // The dialog can outlast the page, so the answer counts only while the page is still up.
    if (confirmed && *alive && mounted())
        co_await env_.openSystemAppSettings();
}

void CameraCaptureController::flip()
{
    if (!canOperate() || recording_ || cameras_.size() < 2)
        return;
    // Goes round the list: with three cameras, index 2 leads to 0.
    const int next = (cameraIndex_ + 1) % static_cast<int>(cameras_.size());
    launch(initCamera(next), "flip");
}

// `recording_` is not part of `busy`, so the shutter stays enabled during a recording and the same
// button stops it.
void CameraCaptureController::shutter()
{
    if (!shutterEnabled())
        return;
    if (mode_ == CaptureMode::photo)
        launch(takePhoto(), "takePhoto");
    else if (recording_)
        launch(stopRecording(), "stopRecording");
    else
        launch(startRecording(), "startRecording");
}

QCoro::Task<void> CameraCaptureController::takePhoto()
{
    const Alive alive = alive_;
    if (!canOperate() || mode_ != CaptureMode::photo || takingPhoto_)
        co_return;
    takingPhoto_ = true;
    rebuild();
    std::shared_ptr<CameraController> camera = camera_;
    bool failed = false;
    CameraFile file;
    try {
        file = co_await camera->takePicture();
    } catch (...) {
        failed = true;
    }
    if (!failed) {
        // The camera is not compared here: a photo that arrives after its camera was let go is
        // still returned while the page is up.
        if (!*alive || !mounted()) {
            // Nothing else owns a photo that came after the page went.
            co_await deleteClip(file.path);
            co_return;
        }
        finish(file);
        co_return;
    }
    // If the camera was replaced, the flags already describe the new one and must not be cleared
    // for the old.
    if (!*alive || !mounted() || camera_ != camera)
        co_return;
    takingPhoto_ = false;
    rebuild();
    showToast(currentAppTexts().pick("拍摄失败，请重试", "Could not take photo. Please try again."));
}

QCoro::Task<void> CameraCaptureController::startRecording()
{
    const Alive alive = alive_;
    if (!canOperate() || mode_ != CaptureMode::video || recording_ || !camera_->audioEnabled())
        co_return;
    startingRecording_ = true;
    rebuild();
    std::shared_ptr<CameraController> camera = camera_;
    bool failed = false;
    try {
        co_await camera->prepareForVideoRecording();
        co_await camera->startVideoRecording();
    } catch (...) {
        failed = true;
    }
    if (!*alive || !mounted() || camera_ != camera)
        co_return;
    startingRecording_ = false;
    if (failed) {
        rebuild();
        showToast(couldNotRecordText());
        co_return;
    }
    recording_ = true;
    // Counting begins once the camera has started, so the preparation is not part of the shown
    // time.
    elapsed_ = std::chrono::milliseconds(0);
    startTicker();
    rebuild();
}

QCoro::Task<void> CameraCaptureController::stopRecording()
{
    const Alive alive = alive_;
    if (!camera_ || !recording_ || stoppingRecording_)
        co_return;
    stoppingRecording_ = true;
    stopTicker();
    // Noted before the camera is asked to stop, so the time it needs to complete the file does not
    // count towards the clip.
    const std::chrono::milliseconds noted = elapsed_;
    rebuild();
    std::shared_ptr<CameraController> camera = camera_;
    bool failed = false;
    CameraFile file;
    try {
        file = co_await camera->stopVideoRecording();
    } catch (...) {
        failed = true;
    }
    if (failed) {
        if (!*alive || !mounted() || camera_ != camera)
            co_return;
        // A failed stop may leave the camera recording, so the camera is asked. If it still is,
        // the ticker goes on from the old `elapsed_` and the user can try again.
        recording_ = camera->isRecording();
        stoppingRecording_ = false;
        if (recording_)
            startTicker();
        rebuild();
        showToast(couldNotRecordText());
        co_return;
    }
    // A clip whose camera was replaced is deleted even if the page is still up, since the page has
    // moved on to other state.
    if (!*alive || !mounted() || camera_ != camera) {
        co_await deleteClip(file.path);
        co_return;
    }
    // No camera is held during the review. The new number makes older openings give up, and
    // `camera_` is emptied before the wait so no other step uses the camera during disposal.
    ++generation_;
    camera_.reset();
    camera->setChangeListener({});
    camera->setFrameListener({});
    co_await disposeQuietly(camera);
    // The page went during disposal. `pendingClip_` was not set yet, so `end` could not know of
    // the file.
    if (!*alive || !mounted()) {
        co_await deleteClip(file.path);
        co_return;
    }
    // From here `end` deletes the file unless the review takes the clip out first.
    pendingClip_ = file;
    pendingClipDuration_ = noted;
    recording_ = stoppingRecording_ = startingRecording_ = false;
    initialising_ = false;
    failure_.reset();
    reopenOnResume_ = false;
    rebuild();
}

void CameraCaptureController::retry()
{
    // The opening starts now, so a request left for the next return to the foreground would open
    // the camera twice.
    reopenOnResume_ = false;
    std::optional<int> index;
    if (cameraIndex_ >= 0)
        index = cameraIndex_;
    launch(initCamera(index), "retry");
}

// Coming back from the settings runs through `onLifecycle`, which retries after a permission
// failure, so the result is not needed here.
void CameraCaptureController::openSettings()
{
    launch(runSettingsOpener(env_.openSystemAppSettings), "openSettings");
}

QCoro::Task<void> CameraCaptureController::reRecord()
{
    if (!mounted())
        co_return;
    pendingClip_.reset();
    pendingClipDuration_ = std::chrono::milliseconds(0);
    // Asks for video again, though `initCamera` moves back to photo if the microphone is refused
    // by now.
    mode_ = CaptureMode::video;
    initialising_ = true;
    failure_.reset();
    rebuild();
    std::optional<int> index;
    if (cameraIndex_ >= 0)
        index = cameraIndex_;
    co_await initCamera(index);
}

QCoro::Task<void> CameraCaptureController::cancelReview()
{
    if (!mounted())
        co_return;
    // Cleared without deleting, so that `end` does not go after a file the review has already
    // removed.
    pendingClip_.reset();
    finish(std::nullopt);
}

QCoro::Task<void> CameraCaptureController::sendClip()
{
    if (!mounted() || !pendingClip_)
        co_return;
    const CameraFile clip = *pendingClip_;
    // Taken out before `finish`, whose call to `end` would otherwise delete the file being
    // returned. A second call finds no clip and does nothing.
    pendingClip_.reset();
    finish(clip);
}

}  // namespace quillo
