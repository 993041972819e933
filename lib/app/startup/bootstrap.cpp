#include "lib/app/startup/bootstrap.h"

#include "embedding/asset_bundle.h"
#include "embedding/method_channel.h"
#include "lib/app/startup/dependencies.h"
#include "lib/app/startup/root_view.h"
#include "lib/app/startup/startup_failure_app.h"
#include "lib/base/app_preferences.h"
#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/base/env_store.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/media/mpv_runtime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>
#include <QTimer>
#include <QWindow>

#include <stdexcept>

namespace quillo {
namespace {

const QString kEnvAsset = QStringLiteral("assets/.env");

class BootstrapError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void initializeBinding()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw BootstrapError("the widget application object does not exist");
    if (QCoreApplication::applicationName().isEmpty())
        QCoreApplication::setApplicationName(QStringLiteral("quillo"));
}

void loadTimeZoneDatabase()
{
    // Qt reads the system's IANA database; without it every zone but UTC is lost.
    if (QTimeZone::availableTimeZoneIds().isEmpty() || !QTimeZone(QByteArrayLiteral("Asia/Shanghai")).isValid())
        throw BootstrapError("the time-zone database is not available");
}

QCoro::Task<void> requestEdgeToEdge()
{
    try {
        const embedding::MethodChannel platform(QStringLiteral("quillo/platform"));
        const QString method = QStringLiteral("SystemChrome.setEnabledSystemUIMode");
        const QVariant mode = QStringLiteral("edgeToEdge");
        co_await platform.invokeMethod(method, mode);
    } catch (...) {
        // No platform here draws system bars; the request is only a courtesy.
    }
}

QString readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw BootstrapError(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()).toStdString());
    return QString::fromUtf8(file.readAll());
}

void writeTextFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw BootstrapError(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

QCoro::Task<void> loadEnvironmentFromFallback(QString folder)
{
    if (folder.isEmpty())
        throw BootstrapError("Unable to get application documents directory");
    const QString path = folder + QStringLiteral("/.env");
    if (!QFileInfo::exists(path)) {
        const QString text = co_await embedding::AssetBundle::loadString(kEnvAsset);
        writeTextFile(path, text);
    }
    EnvStore::instance().loadFromText(readTextFile(path));
}

// The configuration starts after the first frame: it loads the keyring's
// libraries and waits on its D-Bus answer, and the desktop's keyring may
// have to start or unlock first. A window that is not exposed within the
// limit (one that starts minimised, say) does not hold it back longer.
constexpr std::chrono::milliseconds kFirstFrameLimit{1000};

// Resolves once the view's window has been exposed and that turn of the event
// loop is over (widgets paint while the exposure is handled), or at the limit.
class FirstFrameWatch : public QObject {
public:
    FirstFrameWatch(QWidget* view, std::chrono::milliseconds limit) : QObject(view), view_(view)
    {
        view->installEventFilter(this);
        limit_ = appClock().start(limit, [this] { finish(); });
        watchWindow();
    }

    QCoro::Task<void> shown() const { return shown_.future(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view_ && event->type() == QEvent::Show)
            watchWindow();
        else if (watched == window_ && event->type() == QEvent::Expose && window_->isExposed())
            finishNextTurn();
        return false;
    }

private:
    void watchWindow()
    {
        QWindow* window = view_->window()->windowHandle();
        if (!window || window == window_)
            return;
        window_ = window;
        if (window->isExposed())
            finishNextTurn();
        else
            window->installEventFilter(this);
    }

    void finishNextTurn()
    {
        QTimer::singleShot(0, this, [this] { finish(); });
    }

    // Once the wait has ended it stops watching. Deleted later, asked before
    // the wait resumes: what resumes may replace the view, and the watch
    // goes with it.
    void finish()
    {
        if (shown_.isCompleted())
            return;
        deleteLater();
        shown_.complete();
    }

    QWidget* view_;
    QPointer<QWindow> window_;
    std::unique_ptr<ClockTimer> limit_;
    Completer<void> shown_;
};

// True when the services are registered; a failure is logged with its stack.
QCoro::Task<bool> configure(std::function<QCoro::Task<void>()> configureDependencies)
{
    try {
        co_await configureDependencies();
        co_return true;
    } catch (const std::exception& error) {
        debugLog(
            QStringLiteral("[Bootstrap] configuration failed: %1\n%2").arg(describeError(error), currentStackTrace()));
    }
    co_return false;
}

}  // namespace

QString defaultEnvFallbackFolder()
{
    // The app's own data folder rather than the user's documents: the copy
    // decides where the access token may be sent, so only the app may write it.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

BootstrapOptions defaultBootstrapOptions()
{
    return BootstrapOptions{&configureDependencies, &createRootView, &defaultEnvFallbackFolder,
                            &createRootViewAwaitingServices, &startRootView};
}

QCoro::Task<void> loadEnvironment(std::function<QString()> fallbackFolder)
{
    try {
        const QString text = co_await embedding::AssetBundle::loadString(kEnvAsset);
        if (text.isEmpty())
            throw BootstrapError("the asset assets/.env is empty");
        EnvStore::instance().loadFromText(text);
        co_return;
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Bootstrap] dotenv asset load failed: %1").arg(describeError(error)));
    }
    try {
        QString folder;
        if (fallbackFolder)
            folder = fallbackFolder();
        co_await loadEnvironmentFromFallback(folder);
    } catch (const std::exception& error) {
        debugLog(QStringLiteral("[Bootstrap] dotenv fallback failed: %1").arg(describeError(error)));
    }
}

QCoro::Task<void> runMain(embedding::AppContext* context, BootstrapOptions options)
{
    initializeBinding();
    initializeMediaRuntime();
    loadTimeZoneDatabase();
    co_await requestEdgeToEdge();
    co_await loadEnvironment(options.fallbackFolder);
    co_await loadAppPreferences();
    if (options.createEarlyRootView && options.startEarlyRootView) {
        QWidget* early = options.createEarlyRootView();
        const QPointer<QWidget> root = early;
        context->setRootView(early);
        auto* watch = new FirstFrameWatch(early, kFirstFrameLimit);
        auto shown = watch->shown();
        co_await std::move(shown);
        const bool configured = co_await configure(options.configureDependencies);
        if (!configured)
            context->setRootView(new StartupFailureApp());
        else if (root)
            options.startEarlyRootView(root);
        context->markStarted();
        co_return;
    }
    const bool configured = co_await configure(options.configureDependencies);
    context->setRootView(configured ? options.createRootView() : new StartupFailureApp());
    context->markStarted();
}

}  // namespace quillo
