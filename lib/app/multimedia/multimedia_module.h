#pragma once

#include <QString>

#include <memory>

namespace quillo {

class LazyLibrary;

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
    bool isLoaded() const;

private:
    MultimediaModule* module_ = nullptr;
    std::unique_ptr<LazyLibrary> library_;
};

// The process's multimedia module. Its answers come from Qt Multimedia's
// objects, which live on the UI thread: call it there.
MultimediaModule& multimediaModule();

}  // namespace quillo
