#include "runner/linux/host_main.h"

#include "embedding/engine.h"
#include "embedding/view_controller.h"
#include "runner/linux/first_frame_report.h"
#include "runner/linux/main_window.h"

#include <QApplication>
#include <QFontDatabase>

#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

namespace quillo::runner {
namespace {

// Reads fontconfig's configuration and font caches on a worker while Qt
// starts and the application library loads: the first page needs them, and
// reading them (some fifty configuration files) took a good part of the time
// to the first frame. Once the application object exists, the same worker
// fills Qt's font database from them, which the first page's font would
// otherwise do on the main thread; QFontDatabase is thread-safe, so a font
// asked for meanwhile waits for it. A second FcInit while the first still
// reads does not wait for it but reads everything again (Qt's database calls
// FcInit when it fills), so the main thread waits for the reading before
// anything can ask for a font, and for the worker before the application
// object goes.
class FontConfigWarmUp {
public:
    FontConfigWarmUp()
        : thread_([this] {
              FcInit();
              std::unique_lock lock(mutex_);
              read_ = true;
              changed_.notify_all();
              changed_.wait(lock, [this] { return next_ != Next::Undecided; });
              const bool fill = next_ == Next::FillDatabase;
              lock.unlock();
              if (fill)
                  QFontDatabase::families();
          })
    {
    }
    ~FontConfigWarmUp() { finish(); }

    // Once the application object exists.
    void fillDatabase() { decide(Next::FillDatabase); }
    // Returns once fontconfig has read its configuration.
    void waitUntilRead()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return read_; });
    }
    // Before the application object goes.
    void finish()
    {
        decide(Next::Stop);
        if (thread_.joinable())
            thread_.join();
    }
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    enum class Next { Undecided, FillDatabase, Stop };
    void decide(Next next)
    {
        {
            const std::lock_guard lock(mutex_);
            if (next_ != Next::Undecided)
                return;
            next_ = next;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    bool read_ = false;
    Next next_ = Next::Undecided;
    std::thread thread_;
};

// The host's application library, beside the executable, as
// embedding::Project("data") finds it once the application object exists.
std::string applicationLibraryBesideExecutable()
{
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    return (executable.parent_path() / "data" / "app.so").string();
}

// Maps the application library and runs its static initialisers on a worker
// while the application object is made: loading it (the library and the ones
// it needs, their relocations) was the longest step before the first page.
// The engine loads it later as before and the loader hands it the same
// library, already there; a library that could not be loaded here is loaded
// again there, which reports the error. The flags are QLibrary's for the
// engine's PreventUnloadHint, so that both loads ask for the same thing. The
// library's static initialisers only make constants and register resources,
// which Qt guards with its own lock.
class ApplicationLibraryPreload {
public:
    explicit ApplicationLibraryPreload(std::string path)
        : thread_([path = std::move(path)] {
              if (!path.empty() && std::filesystem::exists(path))
                  dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL | RTLD_NODELETE);
          })
    {
    }
    ~ApplicationLibraryPreload() { wait(); }
    void wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    ApplicationLibraryPreload(const ApplicationLibraryPreload&) = delete;
    ApplicationLibraryPreload& operator=(const ApplicationLibraryPreload&) = delete;

private:
    std::thread thread_;
};

}  // namespace

int hostMain(int argc, char** argv)
{
    FontConfigWarmUp fonts;
    ApplicationLibraryPreload library(applicationLibraryBesideExecutable());
    QApplication application(argc, argv);
    fonts.fillDatabase();
    QApplication::setApplicationName(QStringLiteral("quillo"));
    QApplication::setQuitOnLastWindowClosed(true);

    embedding::Project project(QStringLiteral("data"));
    // Qt decodes argv with the locale's codec; the application gets UTF-8 texts
    // without the program path.
    project.setEntrypointArguments(QApplication::arguments().mid(1));

    library.wait();
    auto window = std::make_unique<MainWindow>(project);
    if (!window->create(QStringLiteral("quillo"), QPoint(10, 10), QSize(1280, 720))) {
        std::fprintf(stderr, "quillo: cannot create the main window: %s\n", window->errorString().toUtf8().constData());
        fonts.finish();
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
    fonts.waitUntilRead();
    const int code = application.exec();
    window.reset();
    fonts.finish();
    return code;
}

}  // namespace quillo::runner
