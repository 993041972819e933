#include "lib/app/startup/bootstrap.h"

#include "embedding/asset_bundle.h"
#include "embedding/method_channel.h"
#include "lib/app/startup/dependencies.h"
#include "lib/app/startup/root_view.h"
#include "lib/app/startup/startup_failure_app.h"
#include "lib/base/app_preferences.h"
#include "lib/base/env_store.h"
#include "lib/base/logger.h"
#include "lib/base/stack_trace.h"
#include "lib/media/mpv_runtime.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimeZone>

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

}  // namespace

QString defaultEnvFallbackFolder()
{
    // The app's own data folder rather than the user's documents: the copy
    // decides where the access token may be sent, so only the app may write it.
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

BootstrapOptions defaultBootstrapOptions()
{
    return BootstrapOptions{&configureDependencies, &createRootView, &defaultEnvFallbackFolder};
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
    bool configured = false;
    try {
        co_await options.configureDependencies();
        configured = true;
    } catch (const std::exception& error) {
        debugLog(
            QStringLiteral("[Bootstrap] configuration failed: %1\n%2").arg(describeError(error), currentStackTrace()));
    }
    context->setRootView(configured ? options.createRootView() : new StartupFailureApp());
}

}  // namespace quillo
