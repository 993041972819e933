#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace quillo {

// What the camera page uses of a camera library: the cameras with their lens
// direction, a controller per opening (the high resolution preset, the
// microphone on or off), its state, flash modes, photos, recordings and the
// preview's frames. The desktop's library is Qt Multimedia in the multimedia
// module; tests script one of their own.
enum class CameraLensDirection { front, back, external };

struct CameraDescription {
    QString id;
    QString name;
    CameraLensDirection lensDirection = CameraLensDirection::external;
    bool operator==(const CameraDescription&) const = default;
};

enum class CameraFlashMode { off, automatic, always, torch };
enum class CameraDeviceOrientation { portraitUp, landscapeLeft, portraitDown, landscapeRight };

// A failure of the library with one of its codes ("CameraAccessDenied",
// "CameraAccessDeniedWithoutPrompt", "CameraAccessRestricted",
// "AudioAccessDenied", "AudioAccessDeniedWithoutPrompt",
// "AudioAccessRestricted", or another) and a description.
class CameraException : public std::runtime_error {
public:
    CameraException(QString code, QString description);
    const QString& code() const { return code_; }
    const QString& description() const { return description_; }

private:
    QString code_;
    QString description_;
};

// A file the library wrote: a photo or a clip.
struct CameraFile {
    QString path;
    QString name;
    bool operator==(const CameraFile&) const = default;
};

class CameraController {
public:
    virtual ~CameraController();
    virtual CameraDescription description() const = 0;
    virtual bool audioEnabled() const = 0;

    // Called after each change of the state below.
    void setChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }
    bool hasChangeListener() const { return static_cast<bool>(changeListener_); }
    // Called with each preview frame.
    void setFrameListener(std::function<void(const QImage&)> listener) { frameListener_ = std::move(listener); }

    virtual QCoro::Task<void> initialize() = 0;
    virtual bool isInitialized() const = 0;
    virtual std::optional<QString> errorDescription() const = 0;
    virtual QSize previewSize() const = 0;
    // While recording: the orientation when the recording started.
    virtual CameraDeviceOrientation orientation() const = 0;
    virtual bool isRecording() const = 0;

    virtual QCoro::Task<void> setFlashMode(CameraFlashMode mode) = 0;
    virtual QCoro::Task<CameraFile> takePicture() = 0;
    virtual QCoro::Task<void> prepareForVideoRecording() = 0;
    // No maximum length.
    virtual QCoro::Task<void> startVideoRecording() = 0;
    virtual QCoro::Task<CameraFile> stopVideoRecording() = 0;
    virtual QCoro::Task<void> dispose() = 0;

protected:
    void notifyChanged()
    {
        if (changeListener_)
            changeListener_();
    }
    void deliverFrame(const QImage& frame)
    {
        if (frameListener_)
            frameListener_(frame);
    }

private:
    std::function<void()> changeListener_;
    std::function<void(const QImage&)> frameListener_;
};

class CameraLibrary {
public:
    virtual ~CameraLibrary();
    virtual QCoro::Task<QList<CameraDescription>> availableCameras() = 0;
    // A controller at the high resolution preset, not yet initialised.
    virtual std::shared_ptr<CameraController> createController(CameraDescription camera, bool enableAudio) = 0;
};

// The app's camera library: the one installed, else Qt Multimedia's through
// the multimedia module (opened on first use).
void setCameraLibrary(std::shared_ptr<CameraLibrary> library);
// Qt Multimedia's cameras, reached through the multimedia module.
std::shared_ptr<CameraLibrary> createMultimediaCameraLibrary();
std::shared_ptr<CameraLibrary> cameraLibrary();

}  // namespace quillo

#include <QMetaType>
Q_DECLARE_METATYPE(quillo::CameraFile)
