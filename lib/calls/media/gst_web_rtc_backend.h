#pragma once

#include "lib/calls/media/web_rtc_backend.h"

#include <QString>

#include <memory>

namespace quillo {

class LazyLibrary;
class WebRtcModule;

// Opens the webrtcbin module on its first use, logging under
// "[WebRtcModule]" (LazyLibrary's rules: one attempt, a failure logged once
// and thrown as LibraryUnavailableError on every call). Safe from any thread.
class WebRtcModuleLoader {
public:
    // The module beside the executable.
    static QString defaultPath();

    explicit WebRtcModuleLoader(QString path = defaultPath());
    ~WebRtcModuleLoader();

    WebRtcModule& module();
    bool isLoaded() const;
    const QString& fileName() const;

private:
    WebRtcModule* module_ = nullptr;
    std::unique_ptr<LazyLibrary> library_;
};

// The process's webrtcbin module.
WebRtcModuleLoader& webRtcModuleLoader();

// Where a call's capture comes from: the system's microphone and camera, or
// GStreamer launch descriptions (the tests' audiotestsrc and videotestsrc).
// An empty description is a device that is not there.
struct MediaSources {
    bool useDevices = true;
    QString audioLaunch;
    QString videoLaunch;
    // Where decoded remote audio plays: empty for the system's output.
    QString audioSinkLaunch;
};

// The WebRTC stack over GStreamer's webrtcbin, through the module.
class GstWebRtcBackend : public WebRtcBackend {
public:
    explicit GstWebRtcBackend(MediaSources sources = {}, WebRtcModuleLoader* loader = nullptr);

    QCoro::Task<MediaStreamPtr> getUserMedia(bool audio, bool video) override;
    std::unique_ptr<WebRtcPeer> createPeer(const PeerConfig& config, const MediaStreamPtr& localStream) override;

private:
    MediaSources sources_;
    WebRtcModuleLoader* loader_;
};

}  // namespace quillo
