/*
 * Stands in for the camera plugin in tests. A test fills the library's camera list and scripts;
 * createController() gives each new controller its own copy of a script, and the controller
 * answers its coroutine calls from that copy. The test then steers a live controller through
 * last(): it completes the gates that hold a call, reports errors, sends frames, and reads the
 * recorded calls and files.
 */
#pragma once

// A camera library of our own for tests: it plays the devices, the failures
// and the error codes the camera page reads. Files it "takes" are real files
// in the app's temporary folder, so that the page's deletes can be checked.
#include "lib/app/local_temp_files.h"
#include "lib/base/completer.h"
#include "lib/media/camera_library.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <memory>
#include <optional>

namespace quillo::testing {

// What the next created controller does.
struct CameraScript {
    // Thrown by initialize(), which then leaves the controller uninitialised.
    std::optional<CameraException> initFailure;
    // Reported right after initialising.
    std::optional<QString> errorAfterInit;
    // setFlashMode() throws for these modes and leaves them out of flashModes.
    QSet<CameraFlashMode> refusedFlash;
    // Keeps initialize() waiting until the test completes initGate.
    bool holdInitialize = false;
    bool pictureFails = false;
    bool startFails = false;
    bool stopFails = false;
    // After a failed stop.
    bool stillRecordingAfterFailedStop = false;
    QSize previewSize{1920, 1080};
    CameraDeviceOrientation orientation = CameraDeviceOrientation::portraitUp;
};

// Creates the folder on each call, which does no harm when it already exists.
inline QString scriptedCameraFolder()
{
    const QString folder = QDir(appTemporaryFolder()).filePath(QStringLiteral("scripted_camera"));
    QDir().mkpath(folder);
    return folder;
}

// The script is a public member and is read at the moment of each call, so a test can change the
// behaviour of a controller that already exists. Changing the library's scripts afterwards does
// not reach it.
class ScriptedCameraController : public CameraController {
public:
    ScriptedCameraController(CameraDescription camera, bool audio, CameraScript script)
        : script(std::move(script)), camera_(std::move(camera)), audio_(audio)
    {
    }
    CameraDescription description() const override { return camera_; }
    bool audioEnabled() const override { return audio_; }

    QCoro::Task<void> initialize() override
    {
        // Counted before the gate and the failure, so held and failed attempts count as well.
        ++initializeCalls;
        if (script.holdInitialize) {
            QCoro::Task<void> waiting = initGate.future();
            co_await std::move(waiting);
        }
        // Read after the gate, so a test can still decide on the failure while the call is held.
        if (script.initFailure)
            throw *script.initFailure;
        initialized = true;
        // Initialising succeeds here and the error is merely stored. Unlike reportError(), this
        // notifies nobody: the caller has to read errorDescription().
        if (script.errorAfterInit)
            error = script.errorAfterInit;
    }
    // The disposed check matters when the camera is disposed during a held initialize():
    // completing the gate later sets initialized, yet this stays false.
    bool isInitialized() const override { return initialized && !disposed; }
    std::optional<QString> errorDescription() const override { return error; }
    QSize previewSize() const override { return script.previewSize; }
    CameraDeviceOrientation orientation() const override { return script.orientation; }
    bool isRecording() const override { return recording; }

    QCoro::Task<void> setFlashMode(CameraFlashMode mode) override
    {
        if (script.refusedFlash.contains(mode))
            throw CameraException(QStringLiteral("setFlashModeFailed"), QStringLiteral("no such flash"));
        flashModes << mode;
        co_return;
    }
    QCoro::Task<CameraFile> takePicture() override
    {
        // A field of the controller and not of the script, so it can be switched between two
        // pictures. The failure is checked after pictureGate opens.
        if (holdPicture) {
            QCoro::Task<void> waiting = pictureGate.future();
            co_await std::move(waiting);
        }
        if (script.pictureFails)
            throw CameraException(QStringLiteral("captureFailed"), QStringLiteral("no picture"));
        co_return writeFile(QStringLiteral("photo"), QStringLiteral("jpg"));
    }
    QCoro::Task<void> prepareForVideoRecording() override { co_return; }
    QCoro::Task<void> startVideoRecording() override
    {
        if (script.startFails)
            throw CameraException(QStringLiteral("videoRecordingFailed"), QStringLiteral("no start"));
        recording = true;
        co_return;
    }
    QCoro::Task<CameraFile> stopVideoRecording() override
    {
        if (script.stopFails) {
            // With the script's default the recording ends although the stop failed; set to true,
            // it goes on. Neither way writes a file.
            recording = script.stillRecordingAfterFailedStop;
            throw CameraException(QStringLiteral("videoRecordingFailed"), QStringLiteral("no stop"));
        }
        recording = false;
        co_return writeFile(QStringLiteral("clip"), QStringLiteral("mp4"));
    }
    QCoro::Task<void> dispose() override
    {
        // The gates are left alone, so a call held at one goes on waiting until the test completes
        // it.
        disposed = true;
        // A recording that runs is lost with the camera.
        recording = false;
        co_return;
    }

    // The camera reports an error while it runs.
    void reportError(const QString& text)
    {
        // Stored before the notification, so a listener that reads errorDescription() at once
        // finds the new text.
        error = text;
        notifyChanged();
    }
    void sendFrame(const QImage& frame) { deliverFrame(frame); }

    CameraScript script;
    bool initialized = false;
    bool disposed = false;
    bool recording = false;
    bool holdPicture = false;
    int initializeCalls = 0;
    std::optional<QString> error;
    // The accepted modes in the order they were set.
    QList<CameraFlashMode> flashModes;
    QStringList files;
    Completer<void> initGate;
    Completer<void> pictureGate;

private:
    CameraFile writeFile(const QString& prefix, const QString& extension)
    {
        // One counter for all controllers and both kinds of file, so names do not repeat within a
        // run: photo_1.jpg, then clip_2.mp4. A later run starts at 1 again and overwrites.
        static int counter = 0;
        const QString name = QStringLiteral("%1_%2.%3").arg(prefix).arg(++counter).arg(extension);
        const QString path = QDir(scriptedCameraFolder()).filePath(name);
        QFile file(path);
        // The content is a plain word, so the file exists and can be deleted but does not decode
        // as a picture or a video.
        if (file.open(QIODevice::WriteOnly))
            file.write("scripted");
        files << path;
        return CameraFile{path, name};
    }

    CameraDescription camera_;
    bool audio_;
};

class ScriptedCameraLibrary : public CameraLibrary {
public:
    QList<CameraDescription> cameras;
    int listCalls = 0;
    // Scripts for the controllers in creation order; the default one after them.
    QList<CameraScript> scripts;
    CameraScript defaultScript;
    // Shared ownership keeps a controller alive after the page has dropped it, so a test can still
    // check that it was disposed.
    QList<std::shared_ptr<ScriptedCameraController>> created;

    QCoro::Task<QList<CameraDescription>> availableCameras() override
    {
        ++listCalls;
        const QList<CameraDescription> listed = cameras;
        co_return listed;
    }
    std::shared_ptr<CameraController> createController(CameraDescription camera, bool enableAudio) override
    {
        CameraScript script = defaultScript;
        // Scripts are used up: with two in the list, the third controller gets defaultScript.
        if (!scripts.isEmpty())
            script = scripts.takeFirst();
        auto controller = std::make_shared<ScriptedCameraController>(std::move(camera), enableAudio, script);
        created << controller;
        return controller;
    }
    // Null before the first controller; otherwise the pointer stays valid while created holds the
    // controller.
    ScriptedCameraController* last() const { return created.isEmpty() ? nullptr : created.last().get(); }
};

// The id also serves as the description's second field.
inline CameraDescription scriptedCamera(const char* id, CameraLensDirection direction)
{
    return CameraDescription{QString::fromUtf8(id), QString::fromUtf8(id), direction};
}

}  // namespace quillo::testing
