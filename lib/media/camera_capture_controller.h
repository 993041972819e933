#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/media/camera_library.h"

#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class AppLifecycleSource;
enum class AppLifecycleState;

enum class CaptureMode { photo, video };
enum class CameraFailure { permissionDenied, permissionPermanentlyDenied, unavailable, error };

struct CameraCaptureEnvironment {
    // The app's camera library when none.
    std::shared_ptr<CameraLibrary> library;
    // The app's lifecycle when none.
    AppLifecycleSource* lifecycle = nullptr;
    // The app clock when none.
    Clock* clock = nullptr;
    // The system settings page of the app; the permission service's when none.
    std::function<QCoro::Task<bool>()> openSystemAppSettings;
    std::chrono::milliseconds timerStep{1000};
    // Photos only: the page offers no switch to video.
    bool photoOnly = false;
};

// The state and steps of the in-app camera page: it opens the cameras one
// generation at a time (each opening and release takes a new number, and an
// opening that finds its number moved on releases what it made), waits for
// the app to be in the foreground before it opens one, lets the camera go
// when the app leaves and reopens it on return, takes a photo or records a
// clip for review, and ends with the file it returns or nothing. The page
// (views) shows what it holds and forwards the taps; it "closes" through
// `finished`, after which nothing here changes any more. Clip files that are
// not returned are deleted.
class CameraCaptureController : public QObject {
    Q_OBJECT
public:
    explicit CameraCaptureController(CameraCaptureEnvironment environment = {}, QObject* parent = nullptr);
    ~CameraCaptureController() override;

    // The page's start: follow the lifecycle and open the first camera.
    void start();
    // The page's end, whatever removed it: running openings give up, the
    // camera is released and a pending clip deleted. Idempotent.
    void end();

    // The controls.
    void closePressed();
    void toggleFlash();
    void switchMode(CaptureMode mode);
    void flip();
    void shutter();
    void retry();
    void openSettings();
    // The clip review's callbacks (the review deletes the clip itself before
    // re-record and cancel).
    QCoro::Task<void> reRecord();
    QCoro::Task<void> cancelReview();
    QCoro::Task<void> sendClip();

    // What the page shows.
    bool mounted() const { return started_ && !ended_; }
    CameraController* openCamera() const { return camera_.get(); }
    const QList<CameraDescription>& cameras() const { return cameras_; }
    int cameraIndex() const { return cameraIndex_; }
    CaptureMode mode() const { return mode_; }
    std::optional<CameraFailure> failure() const { return failure_; }
    bool initialising() const { return initialising_; }
    bool takingPhoto() const { return takingPhoto_; }
    bool startingRecording() const { return startingRecording_; }
    bool stoppingRecording() const { return stoppingRecording_; }
    bool recording() const { return recording_; }
    bool photoOnly() const { return env_.photoOnly; }
    bool audioEnabled() const { return audioEnabled_; }
    bool flashAvailable() const { return flashAvailable_; }
    CameraFlashMode photoFlashMode() const { return photoFlashMode_; }
    bool torchOn() const { return torchOn_; }
    std::chrono::milliseconds elapsed() const { return elapsed_; }
    const std::optional<CameraFile>& pendingClip() const { return pendingClip_; }
    std::chrono::milliseconds pendingClipDuration() const { return pendingClipDuration_; }
    int generation() const { return generation_; }
    bool inForeground() const { return inForeground_; }
    bool reopenOnResume() const { return reopenOnResume_; }

    bool busy() const { return initialising_ || takingPhoto_ || startingRecording_ || stoppingRecording_; }
    bool canOperate() const { return mounted() && camera_ && !busy() && !failure_; }
    bool ready() const { return !failure_ && camera_ && camera_->isInitialized(); }
    CameraFlashMode effectiveFlashMode() const;
    // Close is blocked only while a photo is taken or a recording starts or stops.
    bool closeEnabled() const { return !takingPhoto_ && !startingRecording_ && !stoppingRecording_; }
    bool flipShown() const { return cameras_.size() >= 2; }
    bool flipEnabled() const { return !busy() && !failure_ && !recording_; }
    bool modeSwitchEnabled() const { return !busy() && !failure_ && !recording_; }
    bool shutterEnabled() const { return !busy() && !failure_; }
    bool flashShown() const { return ready() && flashAvailable_ && !failure_; }
    // Width over height of the preview as shown upright; 0.5625 when unknown.
    double previewAspect() const;

    // "00:07", "12:34", "1:02:03".
    static QString formatTimer(std::chrono::milliseconds elapsed);

signals:
    void changed();
    void finished(std::optional<quillo::CameraFile> result);

private:
    using Alive = std::shared_ptr<bool>;
    bool current(const Alive& alive, int generation) const { return *alive && mounted() && generation_ == generation; }
    void rebuild();
    void finish(std::optional<CameraFile> result);
    static int chooseIndex(const QList<CameraDescription>& cameras, std::optional<int> preferred);

    QCoro::Task<void> initCamera(std::optional<int> preferred, bool fromStart = false);
    QCoro::Task<void> releaseCamera(std::shared_ptr<CameraController> camera);
    void releaseNotAwaited(std::shared_ptr<CameraController> camera);
    QCoro::Task<std::shared_ptr<CameraController>> createCamera(CameraDescription camera, bool audio);
    QCoro::Task<void> applyFlashMode(std::shared_ptr<CameraController> camera);
    QCoro::Task<bool> waitForForeground(int generation);
    QCoro::Task<void> reapplyFlash();
    QCoro::Task<void> enableVideoMode();
    QCoro::Task<void> toggleFlashSteps();
    QCoro::Task<void> takePhoto();
    QCoro::Task<void> startRecording();
    QCoro::Task<void> stopRecording();
    QCoro::Task<void> closeSteps();
    QCoro::Task<void> showMicrophoneDialog();
    void onCameraChanged(CameraController* camera);
    void onLifecycle(AppLifecycleState state);
    void startTicker();
    void stopTicker();
    void launch(QCoro::Task<void> task, const char* what);

    CameraCaptureEnvironment env_;
    Alive alive_ = std::make_shared<bool>(true);
    bool started_ = false;
    bool ended_ = false;
    std::shared_ptr<CameraController> camera_;
    QList<CameraDescription> cameras_;
    int cameraIndex_ = -1;
    CaptureMode mode_ = CaptureMode::photo;
    std::optional<CameraFailure> failure_;
    bool initialising_ = true;
    bool takingPhoto_ = false;
    bool startingRecording_ = false;
    bool stoppingRecording_ = false;
    bool recording_ = false;
    bool audioEnabled_ = false;
    bool flashAvailable_ = true;
    CameraFlashMode photoFlashMode_ = CameraFlashMode::automatic;
    bool torchOn_ = false;
    std::chrono::milliseconds elapsed_{0};
    std::unique_ptr<ClockTimer> ticker_;
    std::optional<CameraFile> pendingClip_;
    std::chrono::milliseconds pendingClipDuration_{0};
    int generation_ = 0;
    bool inForeground_ = true;
    bool reopenOnResume_ = false;
    std::optional<Completer<void>> foregroundWaiter_;
    std::optional<QString> lastCameraError_;
    QMetaObject::Connection lifecycleConnection_;
};

}  // namespace quillo
