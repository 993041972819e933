/*
 * Runs cameras through the multimedia module and turns its callbacks into awaitable tasks. The
 * library lists devices and hands out controllers; a controller opens its camera in initialize(),
 * which has to succeed before pictures or recordings are asked for, and releases it in dispose().
 * Each start, picture or recording request passes the module a callback that completes a
 * Completer, and awaitOutcome() turns a reported error code into a CameraException.
 */
#include "lib/app/local_temp_files.h"
#include "lib/app/multimedia/multimedia_module.h"
#include "lib/base/completer.h"
#include "lib/media/camera_library.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace quillo {
namespace {

// One callback's result: an empty code means success, and path is filled only for the requests
// that deliver a file.
struct Outcome {
    QString path;
    QString code;
    QString text;
};

// The millisecond time and a counter shared by photos and clips keep names apart: two photos in
// millisecond 5000 become photo_5000_1.jpg and photo_5000_2.jpg.
QString captureFilePath(const QString& prefix, const QString& extension)
{
    static int counter = 0;
    const QString folder = appCaptureFolder();
    QDir().mkpath(folder);
    return QDir(folder).filePath(QStringLiteral("%1_%2_%3.%4")
                                     .arg(prefix)
                                     .arg(QDateTime::currentMSecsSinceEpoch())
                                     .arg(++counter)
                                     .arg(extension));
}

QCoro::Task<Outcome> awaitOutcome(Completer<Outcome> completer)
{
    QCoro::Task<Outcome> waiting = completer.future();
    Outcome outcome = co_await std::move(waiting);
    // The code alone decides: a text without a code still counts as success.
    if (!outcome.code.isEmpty())
        throw CameraException(outcome.code, outcome.text);
    co_return outcome;
}

ModuleCamera::Done doneInto(Completer<Outcome> completer)
{
    // The callback holds its own copy of the completer, so it does not depend on the frame of the
    // coroutine that made it.
    return [completer](const QString& code, const QString& text) mutable {
        completer.complete(Outcome{{}, code, text});
    };
}

ModuleCamera::FileDone fileDoneInto(Completer<Outcome> completer)
{
    return [completer](const QString& path, const QString& code, const QString& text) mutable {
        completer.complete(Outcome{path, code, text});
    };
}

CameraFile fileOf(const QString& path)
{
    return CameraFile{path, QFileInfo(path).fileName()};
}

class MultimediaCameraController final : public CameraController {
public:
    MultimediaCameraController(CameraDescription description, bool audio)
        : description_(std::move(description)), audio_(audio)
    {
    }
    CameraDescription description() const override { return description_; }
    bool audioEnabled() const override { return audio_; }

    // Tells an initialize() still waiting for the module that its controller no longer exists.
    ~MultimediaCameraController() override { *alive_ = false; }
    QCoro::Task<void> initialize() override
    {
        // The module is opened on a worker before the first camera.
        const std::shared_ptr<bool> alive = alive_;
        // The controller may be destroyed during this wait, so afterwards the local copy of the
        // flag is read before any member is touched.
        co_await openMultimediaModule();
        if (!*alive)
            throw CameraException(QStringLiteral("CameraError"), QStringLiteral("The camera is gone"));
        camera_ = multimediaModule().openCamera(description_.id, audio_);
        if (!camera_)
            throw CameraException(QStringLiteral("CameraError"), QStringLiteral("The camera is gone"));
        // Set before start() so that changes and frames reported while the camera starts are
        // passed on.
        camera_->setListeners([this] { notifyChanged(); }, [this](const QImage& frame) { deliverFrame(frame); });
        Completer<Outcome> started;
        camera_->start(doneInto(started));
        co_await awaitOutcome(started);
        // Reached only when the start reported no error; otherwise awaitOutcome() has thrown and
        // the controller stays uninitialized.
        initialized_ = true;
    }
    // The flag is never reset, so the camera itself is asked too: after dispose() or once it is
    // inactive this is false.
    bool isInitialized() const override { return initialized_ && camera_ && camera_->isActive(); }
    std::optional<QString> errorDescription() const override
    {
        if (!camera_ || camera_->errorText().isEmpty())
            return std::nullopt;
        return camera_->errorText();
    }
    QSize previewSize() const override { return camera_ ? camera_->previewSize() : QSize(); }
    // Desktop cameras deliver their frames upright and wider than high.
    CameraDeviceOrientation orientation() const override { return CameraDeviceOrientation::landscapeLeft; }
    bool isRecording() const override { return camera_ && camera_->isRecording(); }

    QCoro::Task<void> setFlashMode(CameraFlashMode mode) override
    {
        if (!camera_)
            throw CameraException(QStringLiteral("CameraError"), QStringLiteral("The camera is closed"));
        // A mode matched by none of the branches below means off.
        auto flash = ModuleCamera::Flash::off;
        if (mode == CameraFlashMode::automatic)
            flash = ModuleCamera::Flash::automatic;
        else if (mode == CameraFlashMode::always)
            flash = ModuleCamera::Flash::always;
        else if (mode == CameraFlashMode::torch)
            flash = ModuleCamera::Flash::torch;
        if (!camera_->setFlash(flash))
            throw CameraException(QStringLiteral("setFlashModeFailed"), QStringLiteral("No such flash mode"));
        co_return;
    }
    QCoro::Task<CameraFile> takePicture() override
    {
        Completer<Outcome> taken;
        camera_->takePicture(captureFilePath(QStringLiteral("photo"), QStringLiteral("jpg")), fileDoneInto(taken));
        // The path reported back names the file, not the one requested above.
        const Outcome outcome = co_await awaitOutcome(taken);
        co_return fileOf(outcome.path);
    }
    QCoro::Task<void> prepareForVideoRecording() override { co_return; }
    QCoro::Task<void> startVideoRecording() override
    {
        Completer<Outcome> started;
        camera_->startRecording(captureFilePath(QStringLiteral("clip"), QStringLiteral("mp4")), doneInto(started));
        co_await awaitOutcome(started);
    }
    QCoro::Task<CameraFile> stopVideoRecording() override
    {
        Completer<Outcome> stopped;
        camera_->stopRecording(fileDoneInto(stopped));
        const Outcome outcome = co_await awaitOutcome(stopped);
        co_return fileOf(outcome.path);
    }
    QCoro::Task<void> dispose() override
    {
        // Stopped before it is released; a second call finds no camera and does nothing.
        if (camera_) {
            camera_->stop();
            camera_.reset();
        }
        co_return;
    }

private:
    CameraDescription description_;
    bool audio_;
    bool initialized_ = false;
    std::unique_ptr<ModuleCamera> camera_;
    // Shared with initialize(), which keeps a copy that outlives the controller.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class MultimediaCameraLibrary final : public CameraLibrary {
public:
    QCoro::Task<QList<CameraDescription>> availableCameras() override
    {
        co_await openMultimediaModule();
        QList<CameraDescription> cameras;
        for (const ModuleCameraDevice& device : multimediaModule().videoInputs()) {
            CameraDescription camera;
            camera.id = device.id;
            camera.name = device.name;
            // Any other position leaves the description's default lens direction.
            if (device.position == ModuleCameraDevice::Position::back)
                camera.lensDirection = CameraLensDirection::back;
            else if (device.position == ModuleCameraDevice::Position::front)
                camera.lensDirection = CameraLensDirection::front;
            cameras.append(camera);
        }
        co_return cameras;
    }
    std::shared_ptr<CameraController> createController(CameraDescription camera, bool enableAudio) override
    {
        // Nothing is opened here; the device is taken in initialize().
        return std::make_shared<MultimediaCameraController>(std::move(camera), enableAudio);
    }
};

}  // namespace

std::shared_ptr<CameraLibrary> createMultimediaCameraLibrary()
{
    return std::make_shared<MultimediaCameraLibrary>();
}

}  // namespace quillo
