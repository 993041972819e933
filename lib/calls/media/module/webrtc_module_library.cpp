// The webrtcbin module: local capture, peer pipelines and their counters over
// GStreamer 1.22. Linked into libquillo_webrtc_module.so only.
#include "lib/calls/media/webrtc_module.h"

#define GST_USE_UNSTABLE_API 1
#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/rtp/gstrtphdrext.h>
#include <gst/sdp/sdp.h>
#include <gst/video/video.h>
#include <gst/webrtc/webrtc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <stdexcept>

namespace quillo {
namespace {

constexpr int kOpusPayload = 111;
constexpr int kVp8Payload = 96;
constexpr const char* kOpusCaps = "application/x-rtp,media=audio,encoding-name=OPUS,clock-rate=48000,payload=111";
constexpr const char* kVp8Caps = "application/x-rtp,media=video,encoding-name=VP8,clock-rate=90000,payload=96";

std::string errorText(GError* error, const char* fallback)
{
    std::string text = error && error->message ? error->message : fallback;
    if (error)
        g_error_free(error);
    return text;
}

GstElement* makeElement(const char* factory, const char* name = nullptr)
{
    GstElement* element = gst_element_factory_make(factory, name);
    if (!element)
        throw std::runtime_error(std::string("missing element ") + factory);
    return element;
}

// A launch description as one element (a bin of several when it names more).
GstElement* parseElement(const std::string& launch)
{
    GError* error = nullptr;
    GstElement* element = gst_parse_bin_from_description(launch.c_str(), TRUE, &error);
    if (!element)
        throw std::runtime_error("cannot make '" + launch + "': " + errorText(error, "unknown error"));
    if (error)
        g_error_free(error);
    return element;
}

void linkOrThrow(GstElement* from, GstElement* to)
{
    if (!gst_element_link(from, to))
        throw std::runtime_error(std::string("cannot link ") + GST_ELEMENT_NAME(from) + " to " + GST_ELEMENT_NAME(to));
}

GstDevice* firstDevice(const char* classes, int index, int* count)
{
    GstDeviceMonitor* monitor = gst_device_monitor_new();
    gst_device_monitor_add_filter(monitor, classes, nullptr);
    GList* devices = gst_device_monitor_get_devices(monitor);
    const int total = static_cast<int>(g_list_length(devices));
    if (count)
        *count = total;
    GstDevice* chosen = nullptr;
    if (total > 0) {
        // The default device first where the provider marks one.
        GList* pick = g_list_nth(devices, static_cast<guint>(index % total));
        if (index == 0) {
            for (GList* item = devices; item; item = item->next) {
                GstStructure* props = gst_device_get_properties(GST_DEVICE(item->data));
                gboolean isDefault = FALSE;
                if (props) {
                    gst_structure_get_boolean(props, "is-default", &isDefault);
                    gst_structure_free(props);
                }
                if (isDefault) {
                    pick = item;
                    break;
                }
            }
        }
        chosen = GST_DEVICE(gst_object_ref(pick->data));
    }
    g_list_free_full(devices, gst_object_unref);
    gst_object_unref(monitor);
    return chosen;
}

class GstLocalMedia;

// The sending branch of one kind inside a peer bin, linked to its tee.
struct SendBranch {
    GstElement* tee = nullptr;
    GstPad* ghost = nullptr;
    GstPad* teePad = nullptr;
};

class GstPeerPipeline final : public WebRtcPipeline {
public:
    GstPeerPipeline(GstLocalMedia& media, const WebRtcPipelineSpec& spec, WebRtcPipelineListener* listener);
    ~GstPeerPipeline() override { close(); }

    void createOffer(WebRtcDone done) override { whenSending(true, std::move(done)); }
    void createAnswer(WebRtcDone done) override { whenSending(false, std::move(done)); }
    void setLocalDescription(const std::string& type, const std::string& sdp, WebRtcDone done) override
    {
        setDescription("set-local-description", type, sdp, std::move(done));
    }
    void setRemoteDescription(const std::string& type, const std::string& sdp, WebRtcDone done) override
    {
        setDescription("set-remote-description", type, sdp, std::move(done));
    }
    void addIceCandidate(unsigned mline, const std::string& candidate) override
    {
        if (closed_)
            return;
        g_signal_emit_by_name(webrtc_, "add-ice-candidate", mline, candidate.c_str());
    }
    std::string remoteDescription() const override
    {
        if (!webrtc_)
            return {};
        GstWebRTCSessionDescription* description = nullptr;
        g_object_get(webrtc_, "remote-description", &description, nullptr);
        if (!description)
            return {};
        gchar* text = gst_sdp_message_as_text(description->sdp);
        std::string copy = text ? text : "";
        g_free(text);
        gst_webrtc_session_description_free(description);
        return copy;
    }
    void setRemoteAudio(bool enabled, double volume) override
    {
        std::lock_guard lock(mutex_);
        remoteAudioOn_ = enabled;
        remoteVolume_ = volume;
        for (GstElement* element : remoteVolumes_)
            g_object_set(element, "mute", enabled ? FALSE : TRUE, "volume", volume, nullptr);
    }
    void setNetworkGate(bool open) override { gateOpen_ = open; }
    bool addVideoSender() override;
    std::uint64_t receivedPackets() const override { return packets_; }
    std::uint64_t decodedFrames() const override { return frames_; }
    std::uint64_t audioBuffers() const override { return audioBuffers_; }
    double audioLevelDb() const override { return level_; }
    int senderCount() const override { return senders_; }
    int receiverCount() const override { return receivers_; }
    std::vector<WebRtcTrackAudio> remoteAudioTracks() const override;
    void close() override;

private:
    struct Pending {
        bool offer;
        WebRtcDone done;
    };

    void addSendBranch(GstElement* tee, bool video, const std::string& streamId);
    void addReceiveOnly(bool video);
    void whenSending(bool offer, WebRtcDone done);
    void emitCreate(bool offer, WebRtcDone done);
    void setDescription(const char* signal, const std::string& type, const std::string& sdp, WebRtcDone done);
    void branchFlowing();
    void onPadAdded(GstPad* pad);
    void onDecodedPad(GstPad* pad);
    void onDeepElement(GstElement* element);

    // No exception may leave a GStreamer callback: a pad that cannot be
    // decoded stays unlinked.
    static void padAdded(GstElement*, GstPad* pad, gpointer self)
    {
        try {
            static_cast<GstPeerPipeline*>(self)->onPadAdded(pad);
        } catch (const std::exception&) {
        }
    }
    static void decodedPad(GstElement*, GstPad* pad, gpointer self)
    {
        try {
            static_cast<GstPeerPipeline*>(self)->onDecodedPad(pad);
        } catch (const std::exception&) {
        }
    }
    // decodebin's choice of a decoder: software ones only, the same on every
    // machine (GstAutoplugSelectResult: 0 try, 2 skip).
    static int softwareOnly(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer)
    {
        const gchar* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
        return klass && std::strstr(klass, "Hardware") ? 2 : 0;
    }
    static void candidate(GstElement*, guint mline, gchar* text, gpointer self);
    static void iceChanged(GObject* webrtc, GParamSpec*, gpointer self);
    static void peerChanged(GObject* webrtc, GParamSpec*, gpointer self);
    static void deepElementAdded(GstBin*, GstBin*, GstElement* element, gpointer self)
    {
        static_cast<GstPeerPipeline*>(self)->onDeepElement(element);
    }
    static GstPadProbeReturn flowProbe(GstPad*, GstPadProbeInfo*, gpointer self)
    {
        static_cast<GstPeerPipeline*>(self)->branchFlowing();
        return GST_PAD_PROBE_REMOVE;
    }
    static GstPadProbeReturn receiveProbe(GstPad*, GstPadProbeInfo*, gpointer self);
    static GstPadProbeReturn keyframeRequestProbe(GstPad*, GstPadProbeInfo* info, gpointer);
    static GstPadProbeReturn sendProbe(GstPad*, GstPadProbeInfo*, gpointer self)
    {
        return static_cast<GstPeerPipeline*>(self)->gateOpen_ ? GST_PAD_PROBE_OK : GST_PAD_PROBE_DROP;
    }
    static GstPadProbeReturn levelProbe(GstPad*, GstPadProbeInfo* info, gpointer self);
    // The decoded audio of one line, measured apart from the others.
    struct TrackAudio {
        GstPeerPipeline* pipeline = nullptr;
        WebRtcTrackAudio stats;
        int channels = 0;
        bool audible = false;
        float last = 0;
        double windowSum = 0;
        std::uint64_t windowCount = 0;
    };
    static GstPadProbeReturn trackProbe(GstPad* pad, GstPadProbeInfo* info, gpointer track);
    mutable std::mutex trackMutex_;
    std::vector<std::unique_ptr<TrackAudio>> trackAudio_;
    static GstFlowReturn newSample(GstAppSink* sink, gpointer self);

    GstLocalMedia* media_;
    std::string localStreamId_;
    WebRtcPipelineListener* listener_;
    GstElement* pipeline_ = nullptr;
    GstElement* bin_ = nullptr;
    GstElement* webrtc_ = nullptr;
    std::vector<SendBranch> branches_;
    // The elements of the newest sending branch, from its queue on.
    std::vector<GstElement*> lastBranch_;
    std::mutex mutex_;
    int expectedFlowing_ = 0;
    int flowing_ = 0;
    std::vector<Pending> pending_;
    std::vector<GstElement*> remoteVolumes_;
    bool remoteAudioOn_ = true;
    double remoteVolume_ = 1.0;
    std::atomic<bool> closed_{false};
    std::atomic<bool> gateOpen_{true};
    std::atomic<std::uint64_t> packets_{0};
    std::atomic<std::uint64_t> frames_{0};
    std::atomic<std::uint64_t> audioBuffers_{0};
    std::atomic<double> level_{-200.0};
    std::atomic<int> senders_{0};
    std::atomic<int> receivers_{0};
    std::string audioSinkLaunch_;
    bool audioLevelExtension_ = false;
    bool sendOnly_ = false;
};

class GstLocalMedia final : public WebRtcLocalMedia {
public:
    GstLocalMedia(const WebRtcSourceSpec& sources, bool video) : sources_(sources)
    {
        pipeline_ = gst_pipeline_new(nullptr);
        try {
            buildAudio();
            if (video)
                buildVideo();
            if (gst_element_set_state(pipeline_, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
                throw std::runtime_error("the sources cannot start");
        } catch (...) {
            gst_element_set_state(pipeline_, GST_STATE_NULL);
            gst_object_unref(pipeline_);
            throw;
        }
    }
    ~GstLocalMedia() override
    {
        stop();
        gst_object_unref(pipeline_);
    }

    bool hasAudio() const override { return audioTee_ != nullptr; }
    bool hasVideo() const override { return videoTee_ != nullptr; }
    void setAudioEnabled(bool on) override
    {
        if (micVolume_)
            g_object_set(micVolume_, "mute", on ? FALSE : TRUE, nullptr);
    }
    void setVideoEnabled(bool on) override
    {
        if (cameraValve_)
            g_object_set(cameraValve_, "drop", on ? FALSE : TRUE, nullptr);
    }
    bool switchCamera() override;
    bool addVideo() override
    {
        if (videoTee_)
            return true;
        buildVideo();
        if (!videoTee_)
            return false;
        // The preview's sink joins a playing pipeline: waiting for a preroll
        // there would pause the live sources and never end.
        g_object_set(videoElements_.back(), "async", FALSE, nullptr);
        // The new elements join the running sources, the sinks first so
        // that no buffer meets a flushing pad.
        for (auto it = videoElements_.rbegin(); it != videoElements_.rend(); ++it)
            gst_element_sync_state_with_parent(*it);
        return true;
    }
    void setFrameSink(FrameSink sink) override
    {
        std::lock_guard lock(frameMutex_);
        frameSink_ = std::move(sink);
    }
    void stop() override
    {
        if (stopped_.exchange(true))
            return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
    }

    GstElement* pipeline() const { return pipeline_; }
    GstElement* audioTee() const { return audioTee_; }
    GstElement* videoTee() const { return videoTee_; }
    const WebRtcSourceSpec& sources() const { return sources_; }

private:
    GstElement* makeSource(bool video, int deviceIndex)
    {
        const std::string& launch = video ? sources_.videoLaunch : sources_.audioLaunch;
        if (!sources_.useDevices)
            return launch.empty() ? nullptr : parseElement(launch);
        GstDevice* device =
            firstDevice(video ? "Video/Source" : "Audio/Source", deviceIndex, video ? &videoDeviceCount_ : nullptr);
        if (!device)
            return nullptr;
        GstElement* element = gst_device_create_element(device, nullptr);
        gst_object_unref(device);
        return element;
    }

    void buildAudio()
    {
        GstElement* source = makeSource(false, 0);
        if (!source)
            return;
        GstElement* convert = makeElement("audioconvert");
        GstElement* resample = makeElement("audioresample");
        micVolume_ = makeElement("volume");
        GstElement* tee = makeElement("tee");
        g_object_set(tee, "allow-not-linked", TRUE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), source, convert, resample, micVolume_, tee, nullptr);
        linkOrThrow(source, convert);
        linkOrThrow(convert, resample);
        linkOrThrow(resample, micVolume_);
        linkOrThrow(micVolume_, tee);
        audioTee_ = tee;
    }

    void buildVideo()
    {
        videoSource_ = makeSource(true, 0);
        if (!videoSource_)
            return;
        videoConvert_ = makeElement("videoconvert");
        GstElement* caps = makeElement("capsfilter");
        GstCaps* raw = gst_caps_from_string("video/x-raw,format=I420");
        g_object_set(caps, "caps", raw, nullptr);
        gst_caps_unref(raw);
        cameraValve_ = makeElement("valve");
        GstElement* tee = makeElement("tee");
        g_object_set(tee, "allow-not-linked", TRUE, nullptr);
        GstElement* queue = makeElement("queue");
        g_object_set(queue, "leaky", 2, "max-size-buffers", 2, nullptr);
        GstElement* previewConvert = makeElement("videoconvert");
        GstElement* preview = makeElement("appsink");
        GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGBx");
        g_object_set(preview, "caps", rgb, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
        gst_caps_unref(rgb);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &GstLocalMedia::previewSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(preview), &callbacks, this, nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), videoSource_, videoConvert_, caps, cameraValve_, tee, queue,
                         previewConvert, preview, nullptr);
        videoElements_ = {videoSource_, videoConvert_, caps, cameraValve_, tee, queue, previewConvert, preview};
        linkOrThrow(videoSource_, videoConvert_);
        linkOrThrow(videoConvert_, caps);
        linkOrThrow(caps, cameraValve_);
        linkOrThrow(cameraValve_, tee);
        linkOrThrow(tee, queue);
        linkOrThrow(queue, previewConvert);
        linkOrThrow(previewConvert, preview);
        videoTee_ = tee;
    }

    static GstFlowReturn previewSample(GstAppSink* sink, gpointer self)
    {
        auto* media = static_cast<GstLocalMedia*>(self);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample)
            return GST_FLOW_OK;
        std::lock_guard lock(media->frameMutex_);
        if (media->frameSink_) {
            GstVideoInfo info;
            GstBuffer* buffer = gst_sample_get_buffer(sample);
            GstMapInfo map;
            if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) &&
                gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                media->frameSink_(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                  GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), map.data);
                gst_buffer_unmap(buffer, &map);
            }
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    WebRtcSourceSpec sources_;
    GstElement* pipeline_ = nullptr;
    GstElement* audioTee_ = nullptr;
    GstElement* videoTee_ = nullptr;
    // The camera's elements, from the source on.
    std::vector<GstElement*> videoElements_;
    GstElement* micVolume_ = nullptr;
    GstElement* cameraValve_ = nullptr;
    GstElement* videoSource_ = nullptr;
    GstElement* videoConvert_ = nullptr;
    int videoDeviceCount_ = 0;
    int videoDeviceIndex_ = 0;
    std::mutex frameMutex_;
    FrameSink frameSink_;
    std::atomic<bool> stopped_{false};
};

bool GstLocalMedia::switchCamera()
{
    if (!videoSource_ || !sources_.useDevices || videoDeviceCount_ < 2)
        return false;
    const int next = (videoDeviceIndex_ + 1) % videoDeviceCount_;
    GstElement* replacement = makeSource(true, next);
    if (!replacement)
        return false;
    // The camera in use is released before the next one opens: a V4L2 device
    // cannot be opened twice.
    gst_element_set_state(videoSource_, GST_STATE_NULL);
    gst_element_unlink(videoSource_, videoConvert_);
    gst_bin_remove(GST_BIN(pipeline_), videoSource_);
    videoSource_ = replacement;
    gst_bin_add(GST_BIN(pipeline_), videoSource_);
    if (!gst_element_link(videoSource_, videoConvert_))
        return false;
    gst_element_sync_state_with_parent(videoSource_);
    videoDeviceIndex_ = next;
    return true;
}

GstPeerPipeline::GstPeerPipeline(GstLocalMedia& media, const WebRtcPipelineSpec& spec, WebRtcPipelineListener* listener)
    : media_(&media), localStreamId_(spec.localStreamId), listener_(listener),
      audioSinkLaunch_(media.sources().audioSinkLaunch), audioLevelExtension_(spec.audioLevelExtension),
      sendOnly_(spec.sendOnly)
{
    pipeline_ = GST_ELEMENT(gst_object_ref(media.pipeline()));
    bin_ = gst_bin_new(nullptr);
    webrtc_ = makeElement("webrtcbin");
    g_object_set(webrtc_, "bundle-policy", GST_WEBRTC_BUNDLE_POLICY_MAX_BUNDLE, nullptr);
    for (const WebRtcIceServerSpec& server : spec.iceServers) {
        for (const std::string& url : server.urls) {
            // webrtcbin takes user and password inside the URL:
            // turn://user:password@host:port.
            const std::size_t colon = url.find(':');
            if (colon == std::string::npos)
                continue;
            const std::string scheme = url.substr(0, colon);
            std::string rest = url.substr(colon + 1);
            while (!rest.empty() && rest.front() == '/')
                rest.erase(rest.begin());
            if (scheme == "stun") {
                g_object_set(webrtc_, "stun-server", ("stun://" + rest).c_str(), nullptr);
            } else if (scheme == "turn" || scheme == "turns") {
                gchar* user = g_uri_escape_string(server.username.c_str(), nullptr, FALSE);
                gchar* secret = g_uri_escape_string(server.credential.c_str(), nullptr, FALSE);
                const std::string turn = scheme + "://" + user + ":" + secret + "@" + rest;
                g_free(user);
                g_free(secret);
                gboolean added = FALSE;
                g_signal_emit_by_name(webrtc_, "add-turn-server", turn.c_str(), &added);
            }
        }
    }
    gst_bin_add(GST_BIN(bin_), webrtc_);
    g_signal_connect(webrtc_, "on-ice-candidate", G_CALLBACK(&GstPeerPipeline::candidate), this);
    g_signal_connect(webrtc_, "notify::ice-connection-state", G_CALLBACK(&GstPeerPipeline::iceChanged), this);
    g_signal_connect(webrtc_, "notify::connection-state", G_CALLBACK(&GstPeerPipeline::peerChanged), this);
    g_signal_connect(webrtc_, "pad-added", G_CALLBACK(&GstPeerPipeline::padAdded), this);
    g_signal_connect(bin_, "deep-element-added", G_CALLBACK(&GstPeerPipeline::deepElementAdded), this);

    try {
        if (media.audioTee())
            ++expectedFlowing_;
        if (spec.video && media.videoTee())
            ++expectedFlowing_;
        if (media.audioTee())
            addSendBranch(media.audioTee(), false, spec.localStreamId);
        else
            addReceiveOnly(false);
        if (spec.video) {
            if (media.videoTee())
                addSendBranch(media.videoTee(), true, spec.localStreamId);
            else
                addReceiveOnly(true);
        }
    } catch (...) {
        g_signal_handlers_disconnect_by_data(webrtc_, this);
        g_signal_handlers_disconnect_by_data(bin_, this);
        gst_object_unref(bin_);
        gst_object_unref(pipeline_);
        closed_ = true;
        throw;
    }

    gst_bin_add(GST_BIN(pipeline_), bin_);
    gst_element_sync_state_with_parent(bin_);
    // Linked once the bin plays, so that no buffer of the running sources
    // meets a flushing pad.
    for (SendBranch& branch : branches_) {
        branch.teePad = gst_element_request_pad_simple(branch.tee, "src_%u");
        gst_pad_link(branch.teePad, branch.ghost);
    }
}

void GstPeerPipeline::addSendBranch(GstElement* tee, bool video, const std::string& streamId)
{
    GstElement* queue = makeElement("queue");
    g_object_set(queue, "leaky", 2, "max-size-time", static_cast<guint64>(200 * GST_MSECOND), nullptr);
    GstElement* encoder = nullptr;
    GstElement* payloader = nullptr;
    GstElement* capsfilter = makeElement("capsfilter");
    GstCaps* caps = gst_caps_from_string(video ? kVp8Caps : kOpusCaps);
    g_object_set(capsfilter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    if (video) {
        encoder = makeElement("vp8enc");
        g_object_set(encoder, "deadline", static_cast<gint64>(1), "cpu-used", 8, "end-usage", 1, "target-bitrate",
                     1700000, "keyframe-max-dist", 60, "threads", 2, "error-resilient", 1, nullptr);
        payloader = makeElement("rtpvp8pay");
        g_object_set(payloader, "pt", kVp8Payload, "mtu", 1200, nullptr);
    } else {
        encoder = makeElement("opusenc");
        payloader = makeElement("rtpopuspay");
        g_object_set(payloader, "pt", kOpusPayload, nullptr);
    }
    GstElement* meter = nullptr;
    if (!video && audioLevelExtension_) {
        // level puts each buffer's level on it as a meta; the extension
        // writes it into the packets.
        meter = makeElement("level");
        g_object_set(meter, "audio-level-meta", TRUE, "post-messages", FALSE, nullptr);
        GstRTPHeaderExtension* extension =
            gst_rtp_header_extension_create_from_uri("urn:ietf:params:rtp-hdrext:ssrc-audio-level");
        if (extension) {
            gst_rtp_header_extension_set_id(extension, 1);
            g_signal_emit_by_name(payloader, "add-extension", extension);
            gst_object_unref(extension);
        }
    }
    gst_bin_add_many(GST_BIN(bin_), queue, encoder, payloader, capsfilter, nullptr);
    lastBranch_ = {queue, encoder, payloader, capsfilter};
    if (meter) {
        gst_bin_add(GST_BIN(bin_), meter);
        linkOrThrow(queue, meter);
        linkOrThrow(meter, encoder);
    } else {
        linkOrThrow(queue, encoder);
    }
    linkOrThrow(encoder, payloader);
    linkOrThrow(payloader, capsfilter);
    GstPad* rtp = gst_element_get_static_pad(capsfilter, "src");
    GstPad* sink = gst_element_request_pad_simple(webrtc_, "sink_%u");
    if (!streamId.empty())
        g_object_set(sink, "msid", streamId.c_str(), nullptr);
    if (gst_pad_link(rtp, sink) != GST_PAD_LINK_OK)
        throw std::runtime_error("cannot link the sending branch");
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(sink, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        g_object_set(transceiver, "direction",
                     sendOnly_ ? GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDONLY
                               : GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_SENDRECV,
                     nullptr);
        gst_object_unref(transceiver);
    }
    gst_pad_add_probe(rtp, GST_PAD_PROBE_TYPE_BUFFER, &GstPeerPipeline::flowProbe, this, nullptr);
    gst_object_unref(rtp);
    gst_object_unref(sink);
    ++senders_;

    GstPad* queueSink = gst_element_get_static_pad(queue, "sink");
    GstPad* ghost = gst_ghost_pad_new(nullptr, queueSink);
    gst_object_unref(queueSink);
    gst_pad_set_active(ghost, TRUE);
    gst_element_add_pad(bin_, ghost);
    SendBranch branch;
    branch.tee = tee;
    branch.ghost = ghost;
    branches_.push_back(branch);
}

bool GstPeerPipeline::addVideoSender()
{
    if (closed_ || !media_->videoTee())
        return false;
    for (const SendBranch& branch : branches_) {
        if (branch.tee == media_->videoTee())
            return true;
    }
    {
        // The next offer waits for the camera's first packet too.
        std::lock_guard lock(mutex_);
        ++expectedFlowing_;
    }
    addSendBranch(media_->videoTee(), true, localStreamId_);
    for (auto it = lastBranch_.rbegin(); it != lastBranch_.rend(); ++it)
        gst_element_sync_state_with_parent(*it);
    SendBranch& branch = branches_.back();
    branch.teePad = gst_element_request_pad_simple(branch.tee, "src_%u");
    gst_pad_link(branch.teePad, branch.ghost);
    return true;
}

void GstPeerPipeline::addReceiveOnly(bool video)
{
    GstCaps* caps = gst_caps_from_string(video ? kVp8Caps : kOpusCaps);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_signal_emit_by_name(webrtc_, "add-transceiver", GST_WEBRTC_RTP_TRANSCEIVER_DIRECTION_RECVONLY, caps,
                          &transceiver);
    gst_caps_unref(caps);
    if (transceiver)
        gst_object_unref(transceiver);
}

void GstPeerPipeline::branchFlowing()
{
    std::vector<Pending> ready;
    {
        std::lock_guard lock(mutex_);
        ++flowing_;
        if (flowing_ < expectedFlowing_)
            return;
        ready.swap(pending_);
    }
    for (Pending& request : ready)
        emitCreate(request.offer, std::move(request.done));
}

void GstPeerPipeline::whenSending(bool offer, WebRtcDone done)
{
    {
        std::lock_guard lock(mutex_);
        if (flowing_ < expectedFlowing_) {
            pending_.push_back({offer, std::move(done)});
            return;
        }
    }
    emitCreate(offer, std::move(done));
}

struct PromiseContext {
    WebRtcDone done;
    std::string field;
};

void GstPeerPipeline::emitCreate(bool offer, WebRtcDone done)
{
    if (closed_) {
        done({false, "the pipeline is closed"});
        return;
    }
    auto* context = new PromiseContext{std::move(done), offer ? "offer" : "answer"};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            std::unique_ptr<PromiseContext> context(static_cast<PromiseContext*>(data));
            WebRtcResult result;
            if (gst_promise_wait(promise) != GST_PROMISE_RESULT_REPLIED) {
                result.text = "no reply";
            } else {
                const GstStructure* reply = gst_promise_get_reply(promise);
                GstWebRTCSessionDescription* description = nullptr;
                GError* error = nullptr;
                if (reply && gst_structure_has_field(reply, "error")) {
                    gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
                    result.text = errorText(error, "failed");
                } else if (reply) {
                    gst_structure_get(reply, context->field.c_str(), GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description,
                                      nullptr);
                }
                if (description) {
                    // Copied before the promise goes.
                    gchar* text = gst_sdp_message_as_text(description->sdp);
                    result.ok = text != nullptr;
                    result.text = text ? text : "";
                    g_free(text);
                    gst_webrtc_session_description_free(description);
                } else if (result.text.empty()) {
                    result.text = "no description";
                }
            }
            gst_promise_unref(promise);
            context->done(std::move(result));
        },
        context, nullptr);
    g_signal_emit_by_name(webrtc_, offer ? "create-offer" : "create-answer", nullptr, promise);
}

void GstPeerPipeline::setDescription(const char* signal, const std::string& type, const std::string& sdp,
                                     WebRtcDone done)
{
    if (closed_) {
        done({false, "the pipeline is closed"});
        return;
    }
    GstSDPMessage* message = nullptr;
    gst_sdp_message_new(&message);
    if (gst_sdp_message_parse_buffer(reinterpret_cast<const guint8*>(sdp.data()), static_cast<guint>(sdp.size()),
                                     message) != GST_SDP_OK) {
        gst_sdp_message_free(message);
        done({false, "the description cannot be read"});
        return;
    }
    GstWebRTCSDPType sdpType;
    if (type == "offer") {
        sdpType = GST_WEBRTC_SDP_TYPE_OFFER;
    } else if (type == "answer") {
        sdpType = GST_WEBRTC_SDP_TYPE_ANSWER;
    } else if (type == "pranswer") {
        sdpType = GST_WEBRTC_SDP_TYPE_PRANSWER;
    } else {
        gst_sdp_message_free(message);
        done({false, "unknown description type " + type});
        return;
    }
    GstWebRTCSessionDescription* description = gst_webrtc_session_description_new(sdpType, message);
    auto* context = new PromiseContext{std::move(done), {}};
    GstPromise* promise = gst_promise_new_with_change_func(
        [](GstPromise* promise, gpointer data) {
            std::unique_ptr<PromiseContext> context(static_cast<PromiseContext*>(data));
            WebRtcResult result;
            const GstPromiseResult outcome = gst_promise_wait(promise);
            const GstStructure* reply =
                outcome == GST_PROMISE_RESULT_REPLIED ? gst_promise_get_reply(promise) : nullptr;
            if (outcome != GST_PROMISE_RESULT_REPLIED) {
                result.text = "no reply";
            } else if (reply && gst_structure_has_field(reply, "error")) {
                GError* error = nullptr;
                gst_structure_get(reply, "error", G_TYPE_ERROR, &error, nullptr);
                result.text = errorText(error, "failed");
            } else {
                result.ok = true;
            }
            gst_promise_unref(promise);
            context->done(std::move(result));
        },
        context, nullptr);
    g_signal_emit_by_name(webrtc_, signal, description, promise);
    gst_webrtc_session_description_free(description);
}

void GstPeerPipeline::candidate(GstElement*, guint mline, gchar* text, gpointer self)
{
    auto* pipeline = static_cast<GstPeerPipeline*>(self);
    if (!pipeline->closed_)
        pipeline->listener_->onLocalCandidate(mline, text ? text : "");
}

void GstPeerPipeline::iceChanged(GObject* webrtc, GParamSpec*, gpointer self)
{
    auto* pipeline = static_cast<GstPeerPipeline*>(self);
    GstWebRTCICEConnectionState state;
    g_object_get(webrtc, "ice-connection-state", &state, nullptr);
    WebRtcIceState mapped = WebRtcIceState::New;
    switch (state) {
    case GST_WEBRTC_ICE_CONNECTION_STATE_NEW: mapped = WebRtcIceState::New; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CHECKING: mapped = WebRtcIceState::Checking; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED: mapped = WebRtcIceState::Connected; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED: mapped = WebRtcIceState::Completed; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_FAILED: mapped = WebRtcIceState::Failed; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_DISCONNECTED: mapped = WebRtcIceState::Disconnected; break;
    case GST_WEBRTC_ICE_CONNECTION_STATE_CLOSED: mapped = WebRtcIceState::Closed; break;
    }
    if (!pipeline->closed_)
        pipeline->listener_->onIceState(mapped);
}

void GstPeerPipeline::peerChanged(GObject* webrtc, GParamSpec*, gpointer self)
{
    auto* pipeline = static_cast<GstPeerPipeline*>(self);
    GstWebRTCPeerConnectionState state;
    g_object_get(webrtc, "connection-state", &state, nullptr);
    WebRtcPeerState mapped = WebRtcPeerState::New;
    switch (state) {
    case GST_WEBRTC_PEER_CONNECTION_STATE_NEW: mapped = WebRtcPeerState::New; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTING: mapped = WebRtcPeerState::Connecting; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CONNECTED: mapped = WebRtcPeerState::Connected; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_DISCONNECTED: mapped = WebRtcPeerState::Disconnected; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_FAILED: mapped = WebRtcPeerState::Failed; break;
    case GST_WEBRTC_PEER_CONNECTION_STATE_CLOSED: mapped = WebRtcPeerState::Closed; break;
    }
    if (!pipeline->closed_)
        pipeline->listener_->onPeerState(mapped);
}

void GstPeerPipeline::onDeepElement(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    if (!factory)
        return;
    const std::string name = GST_OBJECT_NAME(factory);
    if (name == "rtpsession") {
        // The liveness watch counts packets: a side that receives no media
        // still hears the peer's reports well inside its 3 s.
        g_object_set(element, "rtcp-min-interval", static_cast<guint64>(GST_SECOND), nullptr);
    } else if (name == "rtpvp8depay") {
        // A keyframe is asked for (PLI) when the line starts without one and
        // whenever a packet is lost, and the decoder waits for it.
        g_object_set(element, "request-keyframe", TRUE, "wait-for-keyframe", TRUE, nullptr);
        GstPad* pad = gst_element_get_static_pad(element, "sink");
        if (pad) {
            gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_UPSTREAM, &GstPeerPipeline::keyframeRequestProbe, nullptr,
                              nullptr);
            gst_object_unref(pad);
        }
    } else if (name == "nicesrc") {
        GstPad* pad = gst_element_get_static_pad(element, "src");
        if (pad) {
            gst_pad_add_probe(pad,
                              static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                              &GstPeerPipeline::receiveProbe, this, nullptr);
            gst_object_unref(pad);
        }
    } else if (name == "nicesink") {
        GstPad* pad = gst_element_get_static_pad(element, "sink");
        if (pad) {
            gst_pad_add_probe(pad,
                              static_cast<GstPadProbeType>(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                              &GstPeerPipeline::sendProbe, this, nullptr);
            gst_object_unref(pad);
        }
    }
}

GstPadProbeReturn GstPeerPipeline::keyframeRequestProbe(GstPad*, GstPadProbeInfo* info, gpointer)
{
    // The depayloader asks with all headers, which the RTP session sends as
    // a full intra request (FIR) where the line allows one; a forwarding SFU
    // relays a picture loss (PLI) to the publisher, so the request goes out
    // as that.
    GstEvent* event = GST_PAD_PROBE_INFO_EVENT(info);
    if (!event || !gst_video_event_is_force_key_unit(event))
        return GST_PAD_PROBE_OK;
    GstClockTime runningTime = GST_CLOCK_TIME_NONE;
    gboolean allHeaders = FALSE;
    guint count = 0;
    if (!gst_video_event_parse_upstream_force_key_unit(event, &runningTime, &allHeaders, &count) || !allHeaders)
        return GST_PAD_PROBE_OK;
    GST_PAD_PROBE_INFO_DATA(info) = gst_video_event_new_upstream_force_key_unit(runningTime, FALSE, count);
    gst_event_unref(event);
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn GstPeerPipeline::receiveProbe(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* pipeline = static_cast<GstPeerPipeline*>(self);
    if (!pipeline->gateOpen_)
        return GST_PAD_PROBE_DROP;
    std::uint64_t count = 1;
    if (GST_PAD_PROBE_INFO_TYPE(info) & GST_PAD_PROBE_TYPE_BUFFER_LIST)
        count = gst_buffer_list_length(GST_PAD_PROBE_INFO_BUFFER_LIST(info));
    pipeline->packets_ += count;
    return GST_PAD_PROBE_OK;
}

void GstPeerPipeline::onPadAdded(GstPad* pad)
{
    if (closed_ || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    GstElement* decoder = gst_element_factory_make("decodebin", nullptr);
    if (!decoder)
        return;
    g_signal_connect(decoder, "pad-added", G_CALLBACK(&GstPeerPipeline::decodedPad), this);
    g_signal_connect(decoder, "autoplug-select", G_CALLBACK(&GstPeerPipeline::softwareOnly), nullptr);
    {
        // The line's mid goes with its decoder, for the decoded pad's counters.
        GstWebRTCRTPTransceiver* owner = nullptr;
        g_object_get(pad, "transceiver", &owner, nullptr);
        gchar* mid = nullptr;
        if (owner) {
            g_object_get(owner, "mid", &mid, nullptr);
            gst_object_unref(owner);
        }
        g_object_set_data_full(G_OBJECT(decoder), "quillo-mid", mid ? mid : g_strdup(""), g_free);
    }
    gst_bin_add(GST_BIN(bin_), decoder);
    gst_element_sync_state_with_parent(decoder);
    GstPad* sink = gst_element_get_static_pad(decoder, "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
    ++receivers_;

    WebRtcRemotePad remote;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    if (caps && gst_caps_get_size(caps) > 0) {
        const gchar* media = gst_structure_get_string(gst_caps_get_structure(caps, 0), "media");
        remote.kind = media ? media : "";
    }
    if (caps)
        gst_caps_unref(caps);
    GstWebRTCRTPTransceiver* transceiver = nullptr;
    g_object_get(pad, "transceiver", &transceiver, nullptr);
    if (transceiver) {
        guint mline = 0;
        gchar* mid = nullptr;
        g_object_get(transceiver, "mlineindex", &mline, "mid", &mid, nullptr);
        remote.mline = mline;
        remote.mid = mid ? mid : "";
        g_free(mid);
        gst_object_unref(transceiver);
    }
    gchar* msid = nullptr;
    g_object_get(pad, "msid", &msid, nullptr);
    remote.streamId = msid ? msid : "";
    g_free(msid);
    listener_->onRemotePad(remote);
}

void GstPeerPipeline::onDecodedPad(GstPad* pad)
{
    if (closed_)
        return;
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps)
        caps = gst_pad_query_caps(pad, nullptr);
    const std::string name =
        caps && gst_caps_get_size(caps) > 0 ? gst_structure_get_name(gst_caps_get_structure(caps, 0)) : std::string();
    if (caps)
        gst_caps_unref(caps);
    std::vector<GstElement*> chain;
    if (name.rfind("audio/", 0) == 0) {
        GstElement* queue = makeElement("queue");
        GstElement* convert = makeElement("audioconvert");
        GstElement* resample = makeElement("audioresample");
        GstElement* format = makeElement("capsfilter");
        GstCaps* f32 = gst_caps_from_string("audio/x-raw,format=F32LE,layout=interleaved");
        g_object_set(format, "caps", f32, nullptr);
        gst_caps_unref(f32);
        GstElement* volume = makeElement("volume");
        {
            std::lock_guard lock(mutex_);
            g_object_set(volume, "mute", remoteAudioOn_ ? FALSE : TRUE, "volume", remoteVolume_, nullptr);
            remoteVolumes_.push_back(volume);
        }
        GstElement* sink = audioSinkLaunch_.empty() ? makeElement("autoaudiosink") : parseElement(audioSinkLaunch_);
        chain = {queue, convert, resample, format, volume, sink};
        GstPad* levelPad = gst_element_get_static_pad(format, "src");
        gst_pad_add_probe(levelPad, GST_PAD_PROBE_TYPE_BUFFER, &GstPeerPipeline::levelProbe, this, nullptr);
        auto track = std::make_unique<TrackAudio>();
        track->pipeline = this;
        if (GstElement* decoder = gst_pad_get_parent_element(pad)) {
            const auto* mid = static_cast<const gchar*>(g_object_get_data(G_OBJECT(decoder), "quillo-mid"));
            track->stats.mid = mid ? mid : "";
            gst_object_unref(decoder);
        }
        gst_pad_add_probe(levelPad, GST_PAD_PROBE_TYPE_BUFFER, &GstPeerPipeline::trackProbe, track.get(), nullptr);
        {
            std::lock_guard lock(trackMutex_);
            trackAudio_.push_back(std::move(track));
        }
        gst_object_unref(levelPad);
    } else if (name.rfind("video/", 0) == 0) {
        GstElement* queue = makeElement("queue");
        GstElement* convert = makeElement("videoconvert");
        GstElement* sink = makeElement("appsink");
        GstCaps* rgb = gst_caps_from_string("video/x-raw,format=RGBx");
        g_object_set(sink, "caps", rgb, "sync", FALSE, "max-buffers", 1, "drop", TRUE, nullptr);
        gst_caps_unref(rgb);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &GstPeerPipeline::newSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        if (GstElement* decoder = gst_pad_get_parent_element(pad)) {
            const auto* mid = static_cast<const gchar*>(g_object_get_data(G_OBJECT(decoder), "quillo-mid"));
            g_object_set_data_full(G_OBJECT(sink), "quillo-mid", g_strdup(mid ? mid : ""), g_free);
            gst_object_unref(decoder);
        }
        chain = {queue, convert, sink};
    } else {
        return;
    }
    for (GstElement* element : chain)
        gst_bin_add(GST_BIN(bin_), element);
    for (std::size_t i = 0; i + 1 < chain.size(); ++i)
        gst_element_link(chain[i], chain[i + 1]);
    for (GstElement* element : chain)
        gst_element_sync_state_with_parent(element);
    GstPad* sink = gst_element_get_static_pad(chain.front(), "sink");
    gst_pad_link(pad, sink);
    gst_object_unref(sink);
}

GstPadProbeReturn GstPeerPipeline::levelProbe(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    auto* pipeline = static_cast<GstPeerPipeline*>(self);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (buffer && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        const auto* samples = reinterpret_cast<const float*>(map.data);
        const std::size_t count = map.size / sizeof(float);
        double sum = 0;
        for (std::size_t i = 0; i < count; ++i)
            sum += static_cast<double>(samples[i]) * samples[i];
        gst_buffer_unmap(buffer, &map);
        const double rms = count ? std::sqrt(sum / static_cast<double>(count)) : 0.0;
        pipeline->level_ = rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
        ++pipeline->audioBuffers_;
    }
    return GST_PAD_PROBE_OK;
}

GstPadProbeReturn GstPeerPipeline::trackProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* track = static_cast<TrackAudio*>(data);
    GstPeerPipeline* pipeline = track->pipeline;
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    GstMapInfo map;
    if (pipeline->closed_ || !buffer || !gst_buffer_map(buffer, &map, GST_MAP_READ))
        return GST_PAD_PROBE_OK;
    bool first = false;
    {
        std::lock_guard lock(pipeline->trackMutex_);
        if (track->channels == 0) {
            GstCaps* caps = gst_pad_get_current_caps(pad);
            if (caps && gst_caps_get_size(caps) > 0) {
                const GstStructure* structure = gst_caps_get_structure(caps, 0);
                gst_structure_get_int(structure, "channels", &track->channels);
                gst_structure_get_int(structure, "rate", &track->stats.sampleRate);
            }
            if (caps)
                gst_caps_unref(caps);
            if (track->channels <= 0)
                track->channels = 1;
        }
        const auto* samples = reinterpret_cast<const float*>(map.data);
        const std::size_t count = map.size / sizeof(float);
        const int channels = track->channels;
        // A buffer is silent while no sample passes about -44 dB.
        constexpr float kAudible = 200.0F / 32768.0F;
        for (std::size_t i = 0; i < count; ++i) {
            track->windowSum += static_cast<double>(samples[i]) * samples[i];
            if (!track->audible && std::fabs(samples[i]) > kAudible)
                track->audible = true;
            if (track->audible && i % static_cast<std::size_t>(channels) == 0) {
                const float sample = samples[i];
                if (track->stats.audibleSamples > 0 && ((track->last < 0) != (sample < 0)))
                    ++track->stats.zeroCrossings;
                track->last = sample;
                ++track->stats.audibleSamples;
            }
        }
        track->windowCount += count;
        const std::uint64_t window = static_cast<std::uint64_t>(std::max(track->stats.sampleRate, 1)) *
                                     static_cast<std::uint64_t>(channels) / 10;
        if (track->windowCount >= window && track->windowCount > 0) {
            const double rms = std::sqrt(track->windowSum / static_cast<double>(track->windowCount));
            track->stats.levelDb = rms > 1e-10 ? 20.0 * std::log10(rms) : -200.0;
            track->windowSum = 0;
            track->windowCount = 0;
        }
        first = track->stats.buffers++ == 0;
    }
    gst_buffer_unmap(buffer, &map);
    if (first && !pipeline->closed_)
        pipeline->listener_->onFirstAudioBuffer(track->stats.mid);
    return GST_PAD_PROBE_OK;
}

std::vector<WebRtcTrackAudio> GstPeerPipeline::remoteAudioTracks() const
{
    std::lock_guard lock(trackMutex_);
    std::vector<WebRtcTrackAudio> tracks;
    for (const auto& track : trackAudio_)
        tracks.push_back(track->stats);
    return tracks;
}

GstFlowReturn GstPeerPipeline::newSample(GstAppSink* sink, gpointer self)
{
    auto* pipeline = static_cast<GstPeerPipeline*>(self);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
        ++pipeline->frames_;
        if (!pipeline->closed_) {
            pipeline->listener_->onRemoteFrame(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info),
                                               GST_VIDEO_INFO_PLANE_STRIDE(&info, 0), map.data);
            const auto* mid = static_cast<const gchar*>(g_object_get_data(G_OBJECT(sink), "quillo-mid"));
            pipeline->listener_->onRemoteLineFrame(mid ? mid : "", GST_VIDEO_INFO_WIDTH(&info),
                                                   GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_INFO_PLANE_STRIDE(&info, 0),
                                                   map.data);
        }
        gst_buffer_unmap(buffer, &map);
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

void GstPeerPipeline::close()
{
    if (closed_.exchange(true))
        return;
    g_signal_handlers_disconnect_by_data(webrtc_, this);
    g_signal_handlers_disconnect_by_data(bin_, this);
    for (SendBranch& branch : branches_) {
        if (!branch.teePad)
            continue;
        gst_pad_unlink(branch.teePad, branch.ghost);
        gst_element_release_request_pad(branch.tee, branch.teePad);
        gst_object_unref(branch.teePad);
    }
    branches_.clear();
    gst_element_set_state(bin_, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(pipeline_), bin_);
    gst_object_unref(pipeline_);
    std::vector<Pending> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(pending_);
        remoteVolumes_.clear();
    }
    for (Pending& request : left)
        request.done({false, "the pipeline is closed"});
}

class GstWebRtcModule final : public WebRtcModule {
public:
    void start() override
    {
        std::call_once(started_, [] { gst_init(nullptr, nullptr); });
    }

    std::vector<std::string> missingElements(bool video) override
    {
        start();
        std::vector<std::string> needed = {"webrtcbin",    "nicesrc",       "nicesink",   "dtlssrtpenc",  "dtlssrtpdec",
                                           "opusenc",      "opusdec",       "rtpopuspay", "rtpopusdepay", "decodebin",
                                           "audioconvert", "audioresample", "volume",     "tee",          "queue"};
        if (video) {
            for (const char* name :
                 {"vp8enc", "vp8dec", "rtpvp8pay", "rtpvp8depay", "videoconvert", "valve", "appsink"})
                needed.emplace_back(name);
        }
        std::vector<std::string> missing;
        for (const std::string& name : needed) {
            GstElementFactory* factory = gst_element_factory_find(name.c_str());
            if (!factory) {
                missing.push_back(name);
                continue;
            }
            gst_object_unref(factory);
        }
        return missing;
    }

    std::unique_ptr<WebRtcLocalMedia> openLocalMedia(const WebRtcSourceSpec& sources, bool video) override
    {
        start();
        return std::make_unique<GstLocalMedia>(sources, video);
    }

    std::unique_ptr<WebRtcPipeline> createPipeline(WebRtcLocalMedia& media, const WebRtcPipelineSpec& spec,
                                                   WebRtcPipelineListener* listener) override
    {
        start();
        return std::make_unique<GstPeerPipeline>(static_cast<GstLocalMedia&>(media), spec, listener);
    }

    void hideElementForTesting(const std::string& name) override
    {
        start();
        GstRegistry* registry = gst_registry_get();
        GstPluginFeature* feature = gst_registry_lookup_feature(registry, name.c_str());
        if (feature) {
            gst_registry_remove_feature(registry, feature);
            gst_object_unref(feature);
        }
    }

private:
    std::once_flag started_;
};

}  // namespace
}  // namespace quillo

extern "C" __attribute__((visibility("default"))) quillo::WebRtcModule* quillo_webrtc_module()
{
    static quillo::GstWebRtcModule module;
    return &module;
}
