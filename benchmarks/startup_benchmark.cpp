// Time from start to the first visible frame, beside a bare Qt Widgets window.
//
// StartToFirstFrame/offscreen and StartToFirstFrame/xvfb: each iteration
// starts a fresh process of this benchmark that shows a bare window (a
// QMainWindow of the same size, nothing in it) and a fresh `quillo` process,
// each with a fresh home folder, and times both from start to the line the
// process prints at its first frame (QUILLO_EXIT_AFTER_FIRST_FRAME). That
// line also carries the process's resident memory and its mapped libraries,
// which must include no media library: libmpv and the multimedia stack load
// on first use. The xvfb run needs an X display: run the benchmark under
// `xvfb-run -a`; without one it is skipped.
// StartToFirstFrame/in_process: the window, engine, start-up and first frame
// inside this process (the library stays loaded after the first iteration).
#include "runner/linux/first_frame_report.h"
#include "runner/linux/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using quillo::runner::FirstFrameReport;

constexpr double kTargetRatio = 1.5;
constexpr double kTargetRssMib = 50;
constexpr const char* kBareWindowFlag = "--bare-window";

// The bare window's process: the same window a host makes, empty, with the
// same first-frame line.
int runBareWindow(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare"));
    window.setCentralWidget(new QWidget);
    window.move(10, 10);
    window.resize(1280, 720);
    window.show();
    quillo::runner::afterFirstExposure(&window, [] {
        const QByteArray line =
            quillo::runner::formatFirstFrameReport(quillo::runner::readFirstFrameReport()).toLocal8Bit();
        std::fprintf(stdout, "%s\n", line.constData());
        std::fflush(stdout);
        QApplication::quit();
    });
    return application.exec();
}

struct Measured {
    double ms = 0;
    FirstFrameReport report;
};

// Starts the program in a fresh home and waits for its first-frame line.
std::optional<Measured> measure(const QString& program, const QStringList& arguments, const QString& platform,
                                QString* error)
{
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("QUILLO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    QProcess process;
    process.setProcessEnvironment(env);
    // Its log lines are not measured; only the first-frame line on standard output is.
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    std::optional<Measured> measured;
    while (!measured && clock.elapsed() < 30000) {
        if (!process.canReadLine() && !process.waitForReadyRead(1000)) {
            if (process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        while (process.canReadLine()) {
            const QString line = QString::fromLocal8Bit(process.readLine());
            if (auto report = quillo::runner::parseFirstFrameReport(line)) {
                measured = Measured{static_cast<double>(clock.nsecsElapsed()) / 1e6, *report};
                break;
            }
        }
    }
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = program + QStringLiteral(" did not end normally");
        return std::nullopt;
    }
    if (!measured)
        *error = program + QStringLiteral(" printed no first-frame line");
    return measured;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct PlatformResult {
    double bareMs = 0;
    double quilloMs = 0;
    double bareRssMib = 0;
    double quilloRssMib = 0;
    int quilloLibraries = 0;
    QStringList media;
};
std::map<std::string, PlatformResult> g_results;

void StartToFirstFrame(benchmark::State& state, const QString& platform)
{
    if (platform == QStringLiteral("xcb") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display: run the benchmark under xvfb-run -a");
        return;
    }
    const QString self = QCoreApplication::applicationFilePath();
    const QStringList bareArguments = {QString::fromLatin1(kBareWindowFlag)};
    const QString quillo = QStringLiteral(QUILLO_HOST_PATH);
    QString error;
    // One unmeasured start of each first, so that both read their files from
    // the page cache.
    if (!measure(self, bareArguments, platform, &error) || !measure(quillo, {}, platform, &error)) {
        state.SkipWithError(error.toStdString().c_str());
        return;
    }
    std::vector<double> bare, app, bareRss, appRss;
    PlatformResult result;
    for (auto _ : state) {
        const auto window = measure(self, bareArguments, platform, &error);
        const auto started = window ? measure(quillo, {}, platform, &error) : std::nullopt;
        if (!started) {
            state.SkipWithError(error.toStdString().c_str());
            return;
        }
        bare.push_back(window->ms);
        app.push_back(started->ms);
        bareRss.push_back(static_cast<double>(window->report.residentKib) / 1024);
        appRss.push_back(static_cast<double>(started->report.residentKib) / 1024);
        result.quilloLibraries = static_cast<int>(started->report.libraries.size());
        for (const QString& name : quillo::runner::mediaLibraries(started->report.libraries)) {
            if (!result.media.contains(name))
                result.media.append(name);
        }
        state.SetIterationTime(started->ms / 1e3);
    }
    result.bareMs = median(bare);
    result.quilloMs = median(app);
    result.bareRssMib = median(bareRss);
    result.quilloRssMib = median(appRss);
    state.counters["bare_ms"] = result.bareMs;
    state.counters["quillo_ms"] = result.quilloMs;
    state.counters["ratio"] = result.quilloMs / result.bareMs;
    state.counters["rss_mib"] = result.quilloRssMib;
    state.counters["libraries"] = result.quilloLibraries;
    state.counters["media_libraries"] = static_cast<double>(result.media.size());
    state.SetLabel("target: within 1.5x of the bare window, no media library, RSS under 50 MiB");
    g_results[platform.toStdString()] = result;
}

void StartToFirstFrameInProcess(benchmark::State& state)
{
    for (auto _ : state) {
        quillo::runner::MainWindow window{embedding::Project(QStringLiteral(QUILLO_DATA_DIR))};
        bool shown = false;
        QObject::connect(&window, &quillo::runner::MainWindow::firstFrameShown, [&] { shown = true; });
        if (!window.create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720))) {
            state.SkipWithError("the window could not be created");
            return;
        }
        QElapsedTimer clock;
        clock.start();
        while (!shown && clock.elapsed() < 30000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (!shown) {
            state.SkipWithError("no first frame");
            return;
        }
    }
}

BENCHMARK_CAPTURE(StartToFirstFrame, offscreen, QStringLiteral("offscreen"))
    ->Name("StartToFirstFrame/offscreen")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(StartToFirstFrame, xvfb, QStringLiteral("xcb"))
    ->Name("StartToFirstFrame/xvfb")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(StartToFirstFrameInProcess)->Name("StartToFirstFrame/in_process")->Unit(benchmark::kMillisecond);

const char* verdict(bool met)
{
    return met ? "met" : "MISSED";
}

void printSummary()
{
    for (const auto& [platform, r] : g_results) {
        const double ratio = r.quilloMs / r.bareMs;
        std::printf("%s: first frame quillo %.1f ms, bare Qt window %.1f ms, ratio %.2f (target: at most %.1f) %s\n",
                    platform.c_str(), r.quilloMs, r.bareMs, ratio, kTargetRatio, verdict(ratio <= kTargetRatio));
        std::printf("%s: RSS at the first page %.1f MiB, bare window %.1f MiB (target: under %.0f MiB) %s\n",
                    platform.c_str(), r.quilloRssMib, r.bareRssMib, kTargetRssMib,
                    verdict(r.quilloRssMib < kTargetRssMib));
        const QByteArray media =
            r.media.isEmpty() ? QByteArrayLiteral("none") : r.media.join(QLatin1Char(',')).toUtf8();
        std::printf("%s: %d libraries mapped at the first frame; media libraries among them: %s (target: none) %s\n",
                    platform.c_str(), r.quilloLibraries, media.constData(), verdict(r.media.isEmpty()));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kBareWindowFlag) == 0)
        return runBareWindow(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printSummary();
    return 0;
}
