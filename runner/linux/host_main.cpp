#include "runner/linux/host_main.h"

#include "embedding/engine.h"
#include "embedding/view_controller.h"
#include "runner/linux/first_frame_report.h"
#include "runner/linux/main_window.h"

#include <QApplication>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <thread>

namespace quillo::runner {
namespace {

// Reads fontconfig's configuration and font caches on a worker while Qt
// starts and the application library loads: the first page needs them, and
// reading them (some fifty configuration files) took a good part of the time
// to the first frame. Qt's font database then finds fontconfig ready;
// fontconfig is thread-safe. A second FcInit while the first still reads
// does not wait for it but reads everything again, so the main thread waits
// for the worker before anything can ask for a font.
class FontConfigWarmUp {
public:
    FontConfigWarmUp() : thread_([] { FcInit(); }) {}
    ~FontConfigWarmUp() { wait(); }
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace

int hostMain(int argc, char** argv)
{
    FontConfigWarmUp fonts;
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quillo"));
    QApplication::setQuitOnLastWindowClosed(true);

    embedding::Project project(QStringLiteral("data"));
    // Qt decodes argv with the locale's codec; the application gets UTF-8 texts
    // without the program path.
    project.setEntrypointArguments(QApplication::arguments().mid(1));

    auto window = std::make_unique<MainWindow>(project);
    if (!window->create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "quillo: cannot create the main window: %s\n", window->errorString().toUtf8().constData());
        return 1;
    }
    // For start-up measurements and smoke tests: once the first frame is on
    // screen (the shown window exposed and painted), print one line on
    // standard output with the libraries the process has mapped and the
    // memory it holds, and end the run normally once the application has
    // finished starting (the first frame may come before its configuration).
    if (qEnvironmentVariableIsSet("QUILLO_EXIT_AFTER_FIRST_FRAME")) {
        MainWindow* shown = window.get();
        embedding::Engine* engine = shown->viewController()->engine();
        QObject::connect(shown, &MainWindow::firstFrameShown, &application, [shown, engine] {
            afterFirstExposure(shown, [engine] {
                const QByteArray line = formatFirstFrameReport(readFirstFrameReport()).toLocal8Bit();
                std::fprintf(stdout, "%s\n", line.constData());
                std::fflush(stdout);
                if (engine->hasStarted())
                    QApplication::quit();
                else
                    QObject::connect(engine, &embedding::Engine::applicationStarted, engine,
                                     [] { QApplication::quit(); });
            });
        });
    }
    // The application's first page, posted by the engine, is the first to
    // ask for fonts.
    fonts.wait();
    const int code = application.exec();
    window.reset();
    return code;
}

}  // namespace quillo::runner
