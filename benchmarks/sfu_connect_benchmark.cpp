// The SFU client against the test SFU, inside the test network namespace:
// the time from connect to the first decoded buffer of a remote participant's
// audio (an SDK participant publishing a 440 Hz sine), the median of 10
// connects after a warm-up that loads GStreamer's registry, printed beside
// the bound of 1.5 s. The benchmark starts the SFU and the participant itself:
//   tests/support/netns/run.sh build/bin/sfu_connect_benchmark
#include "lib/base/clock.h"
#include "lib/base/detached_task.h"
#include "lib/base/logger.h"
#include "lib/calls/sfu/sfu_room.h"
#include "tests/calls/sfu/support/sfu_participants.h"
#include "tests/support/netns/test_network_namespace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace quillo;
using namespace std::chrono_literals;

constexpr double kBoundMs = 1500.0;
constexpr int kRuns = 10;

// Written by connectRoom and polled by oneConnect. done is set on success and on failure alike, so
// a non-empty error is what tells the two apart.
struct Outcome {
    bool done = false;
    QString error;
};

// url and token are taken by value because the coroutine's frame must own them across the
// suspension; room and outcome are plain pointers, so the caller has to keep both alive until done
// is set.
QCoro::Task<void> connectRoom(SfuRoom* room, QString url, QString token, Outcome* outcome)
{
    try {
        co_await room->connect(url, token);
    } catch (const std::exception& error) {
        // The task runs detached with nobody awaiting it, so the failure is handed over as text
        // instead of an exception.
        outcome->error = QString::fromUtf8(error.what());
    }
    outcome->done = true;
}

// One connect; the milliseconds to the first decoded remote audio, or -1.
double oneConnect(testing::Participants& node, const QString& room, int round, QString& error)
{
    SfuRoomOptions options;
    options.clock = std::make_shared<ManualClock>();
    options.sources.useDevices = false;
    // fakesink discards the audio, and sync=false keeps it from waiting on the pipeline clock, so
    // no sound device is needed.
    options.sources.audioSinkLaunch = QStringLiteral("fakesink sync=false");
    SfuRoom client(options);
    bool subscribed = false;
    QObject::connect(&client, &SfuRoom::event, &client, [&subscribed](const SfuRoomEvent& event) {
        if (event.kind == SfuRoomEventKind::TrackSubscribed)
            subscribed = true;
    });
    // Fetched before the timer starts, so making the token is not timed. Each connect joins under
    // its own identity, such as bench-3 for round 3.
    const QString token = node.token(QStringLiteral("bench-%1").arg(round), room);
    Outcome outcome;
    QElapsedTimer timer;
    timer.start();
    startDetached(connectRoom(&client, node.url(), token, &outcome), QStringLiteral("Benchmark"),
                  QStringLiteral("connect"));
    // A connect that completes without an error does not end the wait, because the audio may still
    // be on its way; only the subscription, an error or the 20 s limit does.
    const bool arrived =
        testing::spinUntil([&] { return subscribed || (outcome.done && !outcome.error.isEmpty()); }, 20s);
    // Read before disconnect, so that teardown stays out of the figure.
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    client.disconnect();
    // The detached task holds pointers to client and outcome, both locals here, so it gets up to 5
    // s to finish before they go.
    testing::spinUntil([&] { return outcome.done; }, 5s);
    // Looked at before arrived: a connect that reported an error counts as failed even if a track
    // was subscribed.
    if (!outcome.error.isEmpty()) {
        error = outcome.error;
        return -1;
    }
    if (!arrived) {
        error = QStringLiteral("no decoded remote audio in 20 s");
        return -1;
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    quillo::setLogToStderr(false);
    // Exit codes: 2 when nothing could be measured, 1 when the median is over the bound, 0 when it
    // is within it.
    const QString problem = quillo::testing::testNetworkNamespaceProblem();
    if (!problem.isEmpty()) {
        std::printf("%s\n", qPrintable(problem));
        return 2;
    }
    QTemporaryDir state;
    const QString sfuDir = QStringLiteral(QUILLO_SOURCE_DIR "/tests/server/sfu");
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NODE"), QStringLiteral(QUILLO_NODE));
    environment.insert(QStringLiteral("QUILLO_TEST_STATE"), state.path());
    QProcess start;
    start.setProcessEnvironment(environment);
    start.start(sfuDir + QStringLiteral("/start.sh"), {state.path()});
    // Waits for the script itself to exit, not for a server process; stop.sh below takes the same
    // state folder to end what it started.
    if (!start.waitForFinished(60000) || start.exitCode() != 0) {
        std::printf("the test SFU did not start: %s\n", start.readAllStandardError().constData());
        return 2;
    }
    int result = 0;
    {
        // Lives in an inner block so that the participant helper is destroyed before stop.sh runs.
        testing::Participants node(QStringLiteral(QUILLO_NODE),
                                   QStringLiteral(QUILLO_SOURCE_DIR "/tests/calls/sfu/support/participants.js"),
                                   environment);
        QString failure;
        // Failures of the calls below are collected here and looked at once after both; a later
        // message replaces an earlier one.
        node.failed = [&failure](const QString& what) { failure = what; };
        const QString room = QStringLiteral("bench-%1").arg(QCoreApplication::applicationPid());
        node.call({{QStringLiteral("op"), QStringLiteral("join")},
                   {QStringLiteral("identity"), QStringLiteral("alice")},
                   {QStringLiteral("room"), room}});
        node.call({{QStringLiteral("op"), QStringLiteral("publishTone")},
                   {QStringLiteral("identity"), QStringLiteral("alice")}});
        if (!failure.isEmpty()) {
            std::printf("the participant did not start: %s\n", qPrintable(failure));
            result = 2;
        }
        std::vector<double> times;
        // Rounds 0 to 10 make 11 connects, of which the first is not kept. A failed setup has
        // already set result to 2, which skips the loop.
        for (int round = 0; result == 0 && round <= kRuns; ++round) {
            QString error;
            const double ms = oneConnect(node, room, round, error);
            if (ms < 0) {
                std::printf("connect %d failed: %s\n", round, qPrintable(error));
                result = 2;
                break;
            }
            // The first connect loads the registry and the codecs.
            if (round > 0)
                times.push_back(ms);
        }
        if (result == 0) {
            std::sort(times.begin(), times.end());
            // The mean of the two middle values, indexes 4 and 5 of 10. This is the median only
            // while kRuns is even.
            const double median = (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
            const double ratio = median / kBoundMs;
            std::printf("%-58s %8.1f ms  (bound %5.0f ms, ratio %.2f) %s\n",
                        "connect to the first decoded remote audio buffer", median, kBoundMs, ratio,
                        ratio <= 1.0 ? "ok" : "OVER");
            std::printf("%-58s %8.1f .. %.1f ms\n", "  range of the 10 connects", times.front(), times.back());
            result = ratio <= 1.0 ? 0 : 1;
        }
    }
    // Failures inside the block set result instead of returning, so the SFU is stopped after them
    // too.
    QProcess stop;
    stop.start(sfuDir + QStringLiteral("/stop.sh"), {state.path()});
    stop.waitForFinished(30000);
    return result;
}
