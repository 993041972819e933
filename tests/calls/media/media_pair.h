#pragma once

#include "lib/calls/media/call_media_service.h"
#include "lib/calls/media/gst_web_rtc_backend.h"
#include "lib/calls/native_call_bridges.h"
#include "tests/support/netns/test_network_namespace.h"
#include "tests/support/run_task.h"

#include "embedding/method_channel.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <memory>

namespace quillo::testing {

// The tests' capture: a 440 Hz sine at half scale and a moving test picture,
// both live; decoded remote audio goes to a null sink.
inline MediaSources testSources(bool microphone = true, bool camera = true, int width = 320, int height = 240)
{
    MediaSources sources;
    sources.useDevices = false;
    if (microphone)
        sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5");
    if (camera)
        sources.videoLaunch = QStringLiteral("videotestsrc is-live=true pattern=ball ! "
                                             "capsfilter caps=video/x-raw,width=%1,height=%2,framerate=30/1")
                                  .arg(width)
                                  .arg(height);
    sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    return sources;
}

// The value of the first line with the prefix, e.g. "a=ice-ufrag:".
inline QString sdpAttribute(const SdpMap& description, const QString& prefix)
{
    const QStringList lines =
        description.value(QStringLiteral("sdp")).toString().split(QRegularExpression(QStringLiteral("\r?\n")));
    for (const QString& line : lines) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return {};
}

// Two media layers of one process, the caller's and the callee's, with
// candidates handed across directly unless a side holds them.
struct MediaPair {
    explicit MediaPair(MediaSources callerSources = testSources(), MediaSources calleeSources = testSources())
        : caller(std::make_shared<GstWebRtcBackend>(std::move(callerSources)), callerAudio),
          callee(std::make_shared<GstWebRtcBackend>(std::move(calleeSources)), calleeAudio)
    {
        wire(caller, callee, holdCallerCandidates, heldFromCaller);
        wire(callee, caller, holdCalleeCandidates, heldFromCallee);
    }

    ~MediaPair()
    {
        caller.controller().onIceCandidate = nullptr;
        callee.controller().onIceCandidate = nullptr;
        runTask(closeBoth());
    }

    static void wire(CallMediaService& from, CallMediaService& to, bool& hold, QList<QVariantMap>& held)
    {
        from.controller().onIceCandidate = [&to, &hold, &held](const QVariantMap& candidate) {
            if (hold)
                held.append(candidate);
            else
                to.addIceCandidate(candidate);
        };
    }

    QCoro::Task<void> closeBoth()
    {
        co_await caller.close();
        co_await callee.close();
    }

    // Both sides' capture and pipelines, then the offer and the answer.
    QCoro::Task<void> connect(bool video)
    {
        co_await caller.ensureLocalStream(video);
        caller.createPeerConnection({}, video);
        co_await callee.ensureLocalStream(video);
        callee.createPeerConnection({}, video);
        firstOffer = co_await caller.createOffer();
        firstAnswer = co_await callee.createAnswer(firstOffer);
        co_await caller.handleAnswer(firstAnswer);
    }

    // Decoded media has reached the callee (and the caller).
    bool flowing(bool video, std::chrono::milliseconds within = std::chrono::seconds(10))
    {
        return waitUntil(
            [&] {
                const bool frames =
                    !video || (callee.controller().decodedFrames() > 5 && caller.controller().decodedFrames() > 5);
                return frames && callee.controller().audioBuffers() > 5;
            },
            within);
    }

    CallAudio callerAudio;
    CallAudio calleeAudio;
    CallMediaService caller;
    CallMediaService callee;
    bool holdCallerCandidates = false;
    bool holdCalleeCandidates = false;
    QList<QVariantMap> heldFromCaller;
    QList<QVariantMap> heldFromCallee;
    SdpMap firstOffer;
    SdpMap firstAnswer;
};

// Counts the audio route's resets on its channel; answers on the next turn
// of the event loop, as a platform side would; while holding, the resets
// answer when released.
class AudioRouteRecorder {
public:
    AudioRouteRecorder()
    {
        channel_.setMethodCallHandler([this](const embedding::MethodCall& call, embedding::MethodResult result) {
            const bool reset = call.method == QLatin1String("resetAudio");
            if (reset)
                ++resets;
            if (reset && holding) {
                held_.append(result);
                return;
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [result]() mutable { result.success(); }, Qt::QueuedConnection);
        });
    }
    ~AudioRouteRecorder()
    {
        release();
        channel_.setMethodCallHandler({});
    }

    void release()
    {
        holding = false;
        const QList<embedding::MethodResult> held = std::move(held_);
        held_.clear();
        for (const embedding::MethodResult& result : held)
            result.success();
    }

    int resets = 0;
    bool holding = false;

private:
    embedding::MethodChannel channel_{QStringLiteral("com.vesk.chat/audio")};
    QList<embedding::MethodResult> held_;
};

class MediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString problem = testNetworkNamespaceProblem();
        ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
    }
};

}  // namespace quillo::testing
