// Time from start to the first painted frame of the application's root view.
//
// StartToFirstFrame/process: a fresh `quillo` process per iteration, run with
// QUILLO_EXIT_AFTER_FIRST_FRAME so it quits once its window is shown; this
// is what a user waits for.
// StartToFirstFrame/in_process: the window, engine, start-up and first frame
// inside this process (the library stays loaded after the first iteration).
#include "runner/linux/main_window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void StartToFirstFrameProcess(benchmark::State& state)
{
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QUILLO_EXIT_AFTER_FIRST_FRAME"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    for (auto _ : state) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLO_HOST_PATH), {});
        if (!process.waitForFinished(30000) || process.exitCode() != 0) {
            state.SkipWithError("quillo did not reach its first frame");
            return;
        }
    }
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

BENCHMARK(StartToFirstFrameProcess)->Name("StartToFirstFrame/process")->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(StartToFirstFrameInProcess)->Name("StartToFirstFrame/in_process")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
