#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillo {

// What the app takes from GStreamer's webrtcbin. GStreamer is not linked into
// the app: start-up would map it, and nothing of it is needed before the first
// call. It lives in a module of our own (libquillo_webrtc_module.so beside the
// executable) that WebRtcModuleLoader opens on first use. Only standard types
// cross it, so the module links no Qt.
//
// Threads: every callback below comes on one of GStreamer's threads; the
// receiver hands it on and returns. No call into the module may wait for a
// webrtcbin promise from inside one of these callbacks.

struct WebRtcIceServerSpec {
    std::vector<std::string> urls;
    std::string username;
    std::string credential;
};

// Where the sources of a call come from: the system's devices (through the
// device monitor), or GStreamer launch descriptions (the tests' test sources).
// An empty description means no such device.
struct WebRtcSourceSpec {
    bool useDevices = true;
    std::string audioLaunch;
    std::string videoLaunch;
    // The sink of decoded remote audio: empty for the system's output.
    std::string audioSinkLaunch;
};

// The capture of one call: the microphone and (for a video call) the camera,
// each opened once and teed into every peer pipeline of the call.
class WebRtcLocalMedia {
public:
    virtual ~WebRtcLocalMedia() = default;

    virtual bool hasAudio() const = 0;
    virtual bool hasVideo() const = 0;
    // The microphone switch (the volume of the sent audio) and the camera
    // switch (frames pass or not).
    virtual void setAudioEnabled(bool on) = 0;
    virtual void setVideoEnabled(bool on) = 0;
    // Moves to the next camera device; false when there is only one.
    virtual bool switchCamera() = 0;
    // Opens the camera in running media that has none yet; false when there
    // is no camera.
    virtual bool addVideo() { return false; }
    // Local frames for the preview: RGBx, 4 bytes a pixel.
    using FrameSink = std::function<void(int width, int height, int stride, const unsigned char* bits)>;
    virtual void setFrameSink(FrameSink sink) = 0;
    // Ends the sources; later pipelines of this media send nothing.
    virtual void stop() = 0;
};

enum class WebRtcIceState { New, Checking, Connected, Completed, Failed, Disconnected, Closed };
enum class WebRtcPeerState { New, Connecting, Connected, Disconnected, Failed, Closed };

struct WebRtcRemotePad {
    // "audio" or "video".
    std::string kind;
    // The m-line of the pad's transceiver.
    unsigned mline = 0;
    // The remote MediaStream id the description gave the m-line; empty when
    // it gave none.
    std::string streamId;
    std::string mid;
};

class WebRtcPipelineListener {
public:
    virtual ~WebRtcPipelineListener() = default;
    virtual void onLocalCandidate(unsigned mline, const std::string& candidate) = 0;
    virtual void onIceState(WebRtcIceState state) = 0;
    virtual void onPeerState(WebRtcPeerState state) = 0;
    // A decoded remote pad is ready.
    virtual void onRemotePad(const WebRtcRemotePad& pad) = 0;
    // A decoded remote video frame, RGBx.
    virtual void onRemoteFrame(int width, int height, int stride, const unsigned char* bits) = 0;
    // The same frame with the line mid it came on (after onRemoteFrame).
    virtual void onRemoteLineFrame(const std::string& mid, int width, int height, int stride, const unsigned char* bits)
    {
        (void)mid, (void)width, (void)height, (void)stride, (void)bits;
    }
    // The first decoded buffer of the remote audio of the line mid.
    virtual void onFirstAudioBuffer(const std::string& mid) { (void)mid; }
};

// The decoded remote audio of one line of a pipeline.
struct WebRtcTrackAudio {
    std::string mid;
    std::uint64_t buffers = 0;
    // The RMS level of the last 100 ms, in dB (-200 before any).
    double levelDb = -200.0;
    int sampleRate = 0;
    // Counted from the first buffer that is not silent, on the first channel:
    // the samples and the sign changes among them.
    std::uint64_t audibleSamples = 0;
    std::uint64_t zeroCrossings = 0;
};

struct WebRtcPipelineSpec {
    bool video = false;
    std::vector<WebRtcIceServerSpec> iceServers;
    // The MediaStream id the description gives the local tracks.
    std::string localStreamId;
    // The sent Opus carries the client-to-mixer audio level (RFC 6464), from
    // which an SFU names the active speakers.
    bool audioLevelExtension = false;
    // The local tracks' lines are send-only (an SFU's publisher), not
    // send-and-receive.
    bool sendOnly = false;
};

// The result of a description step: the description's text, or the error.
struct WebRtcResult {
    bool ok = false;
    std::string text;
};
using WebRtcDone = std::function<void(WebRtcResult)>;

// One webrtcbin with its encoders and decoders, fed by a call's local media.
class WebRtcPipeline {
public:
    virtual ~WebRtcPipeline() = default;

    // Each completes once, on a GStreamer thread. An offer waits until the
    // sources run (an offer made earlier comes out without media).
    virtual void createOffer(WebRtcDone done) = 0;
    virtual void createAnswer(WebRtcDone done) = 0;
    // type: "offer" or "answer".
    virtual void setLocalDescription(const std::string& type, const std::string& sdp, WebRtcDone done) = 0;
    virtual void setRemoteDescription(const std::string& type, const std::string& sdp, WebRtcDone done) = 0;
    virtual void addIceCandidate(unsigned mline, const std::string& candidate) = 0;
    // The current remote description's text; empty before one is set.
    virtual std::string remoteDescription() const = 0;

    // The playback of the decoded remote audio.
    virtual void setRemoteAudio(bool enabled, double volume) = 0;
    // While closed every packet of the pipeline's transports is dropped, both
    // ways.
    virtual void setNetworkGate(bool open) = 0;
    // Adds a sending line for the media's camera to a pipeline that sends
    // none yet; the next offer carries it. False without a camera.
    virtual bool addVideoSender() { return false; }

    // Counters, safe from any thread.
    virtual std::uint64_t receivedPackets() const = 0;
    virtual std::uint64_t decodedFrames() const = 0;
    virtual std::uint64_t audioBuffers() const = 0;
    // The level of the last decoded audio buffer, in dB (-200 before one).
    virtual double audioLevelDb() const = 0;
    virtual int senderCount() const = 0;
    virtual int receiverCount() const = 0;
    // The decoded remote audio line by line, safe from any thread.
    virtual std::vector<WebRtcTrackAudio> remoteAudioTracks() const { return {}; }

    // Stops and releases the pipeline; no callback comes after it returns.
    virtual void close() = 0;
};

class WebRtcModule {
public:
    virtual ~WebRtcModule() = default;

    // Starts GStreamer (reads its plugin registry: slow the first time).
    virtual void start() = 0;
    // The names of the elements a call of this kind needs that are missing.
    virtual std::vector<std::string> missingElements(bool video) = 0;
    // Opens the sources; throws std::runtime_error when they cannot run. A
    // missing microphone or camera is no error: the media has no such track.
    virtual std::unique_ptr<WebRtcLocalMedia> openLocalMedia(const WebRtcSourceSpec& sources, bool video) = 0;
    // A new pipeline fed by media; listener outlives it (until close()).
    virtual std::unique_ptr<WebRtcPipeline> createPipeline(WebRtcLocalMedia& media, const WebRtcPipelineSpec& spec,
                                                           WebRtcPipelineListener* listener) = 0;
    // Hides an element from missingElements (for tests of the element check).
    virtual void hideElementForTesting(const std::string& name) = 0;
};

// The module's entry point: returns its one instance, which lives as long as
// the process.
inline constexpr const char* kWebRtcModuleEntry = "quillo_webrtc_module";

}  // namespace quillo
