// A one-to-one video call between two media layers of one process over the
// webrtcbin module, inside the test network namespace: the time from the
// caller's create-offer (both sides' 640 x 480 test sources at 30 fps
// running, their pipelines made) to the callee's first decoded remote frame,
// the median of 10 calls after a warm-up call that loads GStreamer's
// registry, printed beside the bound of 1 s:
//   tests/support/netns/run.sh build/bin/call_first_frame_benchmark
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/media/call_media_service.h"
#include "lib/calls/media/gst_web_rtc_backend.h"
#include "lib/calls/native_call_bridges.h"
#include "tests/support/netns/test_network_namespace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace quillo;

constexpr double kBoundMs = 1000.0;
// Must stay even, since the median in main() averages the two middle times, and the range line
// prints the number 10 as text.
constexpr int kRuns = 10;

// Both sides capture from live generated sources instead of devices; the received audio goes to a
// fakesink that discards it without waiting for the clock.
MediaSources sources()
{
    MediaSources sources;
    sources.useDevices = false;
    sources.audioLaunch = QStringLiteral("audiotestsrc is-live=true wave=sine freq=440 volume=0.5");
    sources.videoLaunch = QStringLiteral(
        "videotestsrc is-live=true pattern=ball ! capsfilter caps=video/x-raw,width=640,height=480,framerate=30/1");
    sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    return sources;
}

// The record a detached coroutine fills through a pointer while oneCall() polls it; it has to
// outlive the coroutine. An empty error with done set means success.
struct Run {
    bool done = false;
    double ms = -1;
    QString error;
};

// Spins the event loop until done() holds; false after the limit.
template <class Done> bool spin(Done done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer tick;
    // The condition is polled on each 1 ms tick, so a time taken after spin() can be about a
    // millisecond late, and even a condition that already holds waits for the first tick.
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > limitMs)
            loop.quit();
    });
    tick.start(1);
    loop.exec();
    // Asked once more, so a condition that came true just as the limit passed still counts.
    return done();
}

bool hasLocalFrame(const CallMediaService& media)
{
    const MediaStreamPtr local = media.localStream();
    return local && !local->videoTracks().empty() && !local->videoTracks().front()->frame().isNull();
}

QCoro::Task<void> prepare(CallMediaService* media, Run* run)
{
    try {
        co_await media->ensureLocalStream(true);
        const QList<QVariantMap> noServers;
        media->createPeerConnection(noServers, true);
    } catch (const std::exception& error) {
        run->error = QString::fromUtf8(error.what());
    }
    // Set after success and after a caught exception alike, so a failed set-up ends the wait at
    // once instead of using up the 20 s limit.
    run->done = true;
}

// Runs the whole offer and answer exchange in order, each step awaiting the one before; the maps
// are moved from one side to the other in memory, with no signalling server.
QCoro::Task<void> negotiate(CallMediaService* caller, CallMediaService* callee, Run* run)
{
    try {
        SdpMap offer = co_await caller->createOffer();
        SdpMap answer = co_await callee->createAnswer(std::move(offer));
        co_await caller->handleAnswer(std::move(answer));
    } catch (const std::exception& error) {
        run->error = QString::fromUtf8(error.what());
    }
    run->done = true;
}

QCoro::Task<void> closeBoth(CallMediaService* caller, CallMediaService* callee, Run* run)
{
    co_await caller->close();
    co_await callee->close();
    run->done = true;
}

// One call; the milliseconds to the first decoded frame, or -1.
double oneCall(CallMediaService& caller, CallMediaService& callee, QString& error)
{
    // Connected before either peer connection is made, so that no early candidate is missed. Each
    // handler holds a reference to the other side.
    caller.controller().onIceCandidate = [&callee](const QVariantMap& candidate) { callee.addIceCandidate(candidate); };
    callee.controller().onIceCandidate = [&caller](const QVariantMap& candidate) { caller.addIceCandidate(candidate); };
    Run callerReady;
    Run calleeReady;
    startDetached(prepare(&caller, &callerReady), QStringLiteral("Benchmark"), QStringLiteral("caller set-up"));
    startDetached(prepare(&callee, &calleeReady), QStringLiteral("Benchmark"), QStringLiteral("callee set-up"));
    double ms = -1;
    if (!spin([&] { return callerReady.done && calleeReady.done; }, 20000) || !callerReady.error.isEmpty() ||
        !calleeReady.error.isEmpty()) {
        error = callerReady.error + calleeReady.error;
    } else if (!spin([&] { return hasLocalFrame(caller) && hasLocalFrame(callee); }, 10000)) {
        error = QStringLiteral("the test sources did not start");
    } else {
        Run negotiated;
        QElapsedTimer timer;
        timer.start();
        startDetached(negotiate(&caller, &callee, &negotiated), QStringLiteral("Benchmark"), QStringLiteral("offer"));
        // This relies on the callee's count of decoded frames starting at zero for each call; a
        // leftover count would end the wait on the first tick.
        if (spin([&] { return callee.controller().decodedFrames() > 0; }, 20000))
            ms = double(timer.nsecsElapsed()) / 1e6;
        else
            error = negotiated.error.isEmpty() ? QStringLiteral("no remote frame") : negotiated.error;
        // The frame can be seen before negotiate() has finished, and negotiate() still writes to
        // the local record, so its end is awaited before the record leaves scope.
        spin([&] { return negotiated.done; }, 10000);
    }
    // Cleared before closing, so that no late candidate is handed to a side that is shutting down.
    caller.controller().onIceCandidate = nullptr;
    callee.controller().onIceCandidate = nullptr;
    // Failed calls come through here too, so both sides are closed whatever the result.
    Run closed;
    startDetached(closeBoth(&caller, &callee, &closed), QStringLiteral("Benchmark"), QStringLiteral("close"));
    spin([&] { return closed.done; }, 10000);
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quillo::setLogToStderr(false);
    const QString problem = quillo::testing::testNetworkNamespaceProblem();
    if (!problem.isEmpty()) {
        std::printf("%s\n", qPrintable(problem));
        // Exit code 2 means that nothing could be measured, 1 that the median is over the bound, 0
        // that it is within.
        return 2;
    }
    CallAudio callerAudio;
    CallAudio calleeAudio;
    CallMediaService caller(std::make_shared<GstWebRtcBackend>(sources()), callerAudio);
    CallMediaService callee(std::make_shared<GstWebRtcBackend>(sources()), calleeAudio);
    std::vector<double> times;
    // Rounds 0 to 10 make eleven calls on the same two services, of which ten are timed; a failure
    // in any round, the warm-up included, ends the run.
    for (int round = 0; round <= kRuns; ++round) {
        QString error;
        const double ms = oneCall(caller, callee, error);
        if (ms < 0) {
            std::printf("call %d failed: %s\n", round, qPrintable(error));
            return 2;
        }
        // The first call loads the registry and the codecs.
        if (round > 0)
            times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    // With ten sorted times this averages indexes 4 and 5; for example 300 and 320 ms give 310 ms,
    // a ratio of 0.31.
    const double median = (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    const double ratio = median / kBoundMs;
    std::printf("%-58s %8.1f ms  (bound %5.0f ms, ratio %.2f) %s\n",
                "create-offer to the callee's first frame, 640 x 480", median, kBoundMs, ratio,
                ratio <= 1.0 ? "ok" : "OVER");
    std::printf("%-58s %8.1f .. %.1f ms\n", "  range of the 10 calls", times.front(), times.back());
    return ratio <= 1.0 ? 0 : 1;
}
