#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

// Declared only: the module itself is built without QCoro.
namespace QCoro {
template <typename T> class Task;
}

namespace quillo {

class LazyLibrary;

// A camera as Qt Multimedia lists it.
struct ModuleCameraDevice {
    QString id;
    QString name;
    enum class Position { unspecified, back, front } position = Position::unspecified;
};

// One opened camera of the module: preview frames, photos and recordings.
// Every answer comes back through its callback on the UI thread; an empty
// error code means success.
class ModuleCamera {
public:
    using Done = std::function<void(const QString& errorCode, const QString& errorText)>;
    using FileDone = std::function<void(const QString& path, const QString& errorCode, const QString& errorText)>;
    enum class Flash { off, automatic, always, torch };

    virtual ~ModuleCamera() = default;
    // Called after a change of the state below and with every preview frame.
    virtual void setListeners(std::function<void()> changed, std::function<void(const QImage&)> frame) = 0;
    virtual void start(Done done) = 0;
    virtual bool isActive() const = 0;
    virtual QString errorText() const = 0;
    virtual QSize previewSize() const = 0;
    virtual bool isRecording() const = 0;
    // False when the camera has no such mode.
    virtual bool setFlash(Flash mode) = 0;
    virtual void takePicture(const QString& path, FileDone done) = 0;
    virtual void startRecording(const QString& path, Done done) = 0;
    virtual void stopRecording(FileDone done) = 0;
    // Stops everything; a recording that runs is thrown away.
    virtual void stop() = 0;
};

// One audio player of the module (Qt Multimedia's media player with an
// audio output). Events come back through the listeners on the UI thread.
class ModuleAudioPlayer {
public:
    enum class State { stopped, playing, paused };
    // loaded: the source is read and can play; failed: it cannot (text).
    struct Listeners {
        std::function<void(State)> stateChanged;
        std::function<void()> loaded;
        std::function<void()> completed;
        std::function<void(const QString& errorText)> failed;
    };

    virtual ~ModuleAudioPlayer() = default;
    virtual void setListeners(Listeners listeners) = 0;
    // A local file path or an http(s) URL.
    virtual void setSource(const QString& pathOrUrl) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    // 0..1.
    virtual void setVolume(double volume) = 0;
    // Plays the source again from its start at each end, until stopped;
    // no "completed" while it loops.
    virtual void setLooping(bool looping) = 0;
    virtual State state() const = 0;
    virtual bool isLoaded() const = 0;
};

// One audio recorder of the module (Qt Multimedia's recorder on the default
// microphone): AAC in an MPEG-4 audio file. Answers come back through the
// callbacks on the UI thread; an empty error text means success.
class ModuleAudioRecorder {
public:
    struct Format {
        int bitRate = 0;
        int sampleRate = 0;
        int channels = 0;
    };
    using Done = std::function<void(const QString& errorText)>;
    using Stopped = std::function<void(const QString& path, const QString& errorText)>;

    virtual ~ModuleAudioRecorder() = default;
    // Answers once the recorder records into the path, or fails.
    virtual void start(const QString& path, Format format, Done started) = 0;
    // Answers once the file is finished, with the path it was written to.
    virtual void stop(Stopped stopped) = 0;
    virtual bool isRecording() const = 0;
};

// What the app takes from Qt Multimedia. Qt Multimedia is not linked into
// the app: linking it maps PulseAudio at start, and its first query starts
// GStreamer and the audio server connection. It lives in a module of our
// own (libquillo_multimedia_module.so beside the executable) that is opened
// when a feature first needs it: a permission check, the camera, a
// recording. Code that needs more of Qt Multimedia adds it here and in the
// module; nothing else includes Qt Multimedia.
class MultimediaModule {
public:
    virtual ~MultimediaModule() = default;

    // Whether a microphone, respectively a camera, is present.
    virtual bool hasAudioInput() = 0;
    virtual bool hasVideoInput() = 0;
    virtual QList<ModuleCameraDevice> videoInputs() = 0;
    // A camera at its highest resolution, with the default microphone when asked.
    virtual std::unique_ptr<ModuleCamera> openCamera(const QString& id, bool withAudio) = 0;
    // A player on the default audio output.
    virtual std::unique_ptr<ModuleAudioPlayer> openAudioPlayer() = 0;
    // A recorder on the default microphone.
    virtual std::unique_ptr<ModuleAudioRecorder> openAudioRecorder() = 0;
    // A short click on the default audio output; `done` answers on the UI
    // thread once it was played (an empty text) or could not be.
    virtual void playClick(std::function<void(const QString& errorText)> done) = 0;
};

// The module's entry point: returns its one instance, which lives as long as
// the process.
inline constexpr const char* kMultimediaModuleEntry = "quillo_multimedia_module";
using MultimediaModuleEntry = MultimediaModule* (*)();

// Opens a multimedia module on first use, logging under "[MultimediaModule]"
// (LazyLibrary's rules: one attempt, a failure logged once and thrown as
// LibraryUnavailableError on every call).
class MultimediaModuleLoader {
public:
    // The module beside the executable.
    static QString defaultPath();

    explicit MultimediaModuleLoader(QString path = defaultPath());
    ~MultimediaModuleLoader();

    MultimediaModule& module();
    // Opens the module on a worker the first time (LazyLibrary::loadOnWorker);
    // after it, module() answers at once.
    QCoro::Task<void> open();
    bool isLoaded() const;

private:
    MultimediaModule* module_ = nullptr;
    std::unique_ptr<LazyLibrary> library_;
};

// The process's multimedia module. Its answers come from Qt Multimedia's
// objects, which live on the UI thread: call it there.
MultimediaModule& multimediaModule();
// Opens the process's multimedia module on a worker the first time: a caller
// on the UI thread awaits it before its first multimediaModule(). Throws
// LibraryUnavailableError as multimediaModule() does.
QCoro::Task<void> openMultimediaModule();

// The click that marks a call becoming connected, on the process's module
// (opened on a worker first). A failure is logged under "[ClickSound]",
// never thrown; the task ends once the click was played or failed.
QCoro::Task<void> playClickSound();

}  // namespace quillo
