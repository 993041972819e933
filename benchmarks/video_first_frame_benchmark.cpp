// The first frame of a local 1280 x 720 clip through the app's libmpv player
// and its software render path, headless (no audio output): the time from
// the open to the first rendered frame, the median of five players, printed
// beside the bound of 500 ms. The clip is made here with libmpv's encoder:
//   build/bin/video_first_frame_benchmark
#include "lib/base/detached_task.h"
#include "lib/media/mpv_library.h"
#include "lib/media/mpv_player.h"
#include "tests/media/fixture_videos.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

using namespace quillo;
using quillo::testing::makeTestVideo;

constexpr double kBoundMs = 500.0;

struct Run {
    bool done = false;
    double ms = -1;
    QString error;
};

QCoro::Task<void> firstFrame(QString path, Run* run)
{
    MpvPlayerOptions options;
    options.silent = true;
    MpvPlayer player(options);
    try {
        auto starting = player.start(std::chrono::seconds(10));
        co_await std::move(starting);
        QElapsedTimer timer;
        bool framed = false;
        QObject::connect(&player, &MpvPlayer::frameAvailable, &player, [&] {
            if (framed)
                return;
            // The frame is drawn through the software renderer before it counts.
            if (!player.currentFrame().isNull()) {
                framed = true;
                run->ms = double(timer.nsecsElapsed()) / 1e6;
            }
        });
        timer.start();
        auto opening = player.open(path, true, std::chrono::seconds(10));
        co_await std::move(opening);
        while (!framed) {
            auto shot = player.screenshot(std::chrono::seconds(10));
            const QByteArray bytes = co_await std::move(shot);
            if (!bytes.isEmpty() && !framed) {
                framed = true;
                run->ms = double(timer.nsecsElapsed()) / 1e6;
            }
        }
    } catch (const std::exception& error) {
        run->error = QString::fromUtf8(error.what());
    }
    auto disposing = player.dispose(std::chrono::seconds(5));
    co_await std::move(disposing);
    run->done = true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString clip = folder.filePath(QStringLiteral("clip_1280x720.mp4"));
    if (!folder.isValid() || !makeTestVideo(clip, 1280, 720, 2.0, 0, 30)) {
        std::printf("the 1280 x 720 clip could not be made\n");
        return 2;
    }
    std::vector<double> times;
    for (int round = 0; round < 5; ++round) {
        Run run;
        startDetached(firstFrame(clip, &run), QStringLiteral("Benchmark"), QStringLiteral("first frame"));
        QEventLoop loop;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (run.done)
                loop.quit();
        });
        poll.start(5);
        loop.exec();
        if (!run.error.isEmpty() || run.ms < 0) {
            std::printf("round %d failed: %s\n", round, qPrintable(run.error));
            return 2;
        }
        times.push_back(run.ms);
    }
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double ratio = median / kBoundMs;
    std::printf("%-58s %8.1f ms  (bound %5.0f ms, ratio %.2f) %s\n", "open to first frame of a 1280 x 720 clip", median,
                kBoundMs, ratio, ratio <= 1.0 ? "ok" : "OVER");
    return ratio <= 1.0 ? 0 : 1;
}
