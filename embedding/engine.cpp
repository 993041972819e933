#include "embedding/engine.h"

#include "embedding/asset_bundle.h"

#include <QApplication>
#include <QFileInfo>

namespace embedding {

Engine::Engine(Project project, QObject* parent)
    : QObject(parent), project_(std::move(project)), messenger_(new BinaryMessenger(this)),
      previousDefault_(BinaryMessenger::defaultMessenger())
{
    BinaryMessenger::setDefaultMessenger(messenger_);
}

Engine::Engine(Project project, AppEntryFunction entry, QObject* parent) : Engine(std::move(project), parent)
{
    entry_ = entry;
}

Engine::~Engine()
{
    if (rootView_)
        delete rootView_.data();
    if (BinaryMessenger::defaultMessenger() == messenger_)
        BinaryMessenger::setDefaultMessenger(previousDefault_);
    // The library stays mapped: objects it created (statics, queued events)
    // may still refer to its code while the process shuts down.
    if (library_)
        library_->setLoadHints(QLibrary::PreventUnloadHint);
}

bool Engine::run()
{
    if (running_)
        return true;
    AssetBundle::setRoot(project_.assetsPath());
    if (!entry_) {
        const QString path = project_.applicationLibraryPath();
        if (!QFileInfo::exists(path)) {
            error_ = QStringLiteral("application library not found: %1").arg(path);
            return false;
        }
        library_ = std::make_unique<QLibrary>(path);
        library_->setLoadHints(QLibrary::PreventUnloadHint);
        if (!library_->load()) {
            error_ = QStringLiteral("cannot load the application library: %1").arg(library_->errorString());
            return false;
        }
        const QString symbol =
            project_.entrypoint().isEmpty() ? QString::fromLatin1(kAppEntrySymbol) : project_.entrypoint();
        entry_ = reinterpret_cast<AppEntryFunction>(library_->resolve(symbol.toLatin1().constData()));
        if (!entry_) {
            error_ = QStringLiteral("the application library has no entry point %1").arg(symbol);
            return false;
        }
    }
    running_ = true;
    entry_(this);
    return true;
}

PluginRegistrar* Engine::registrarForPlugin(const QString& pluginName)
{
    auto it = registrars_.find(pluginName);
    if (it == registrars_.end()) {
        it =
            registrars_.emplace(pluginName, std::make_unique<PluginRegistrar>(pluginName, messenger_, hostView_)).first;
        pluginOrder_.append(pluginName);
    }
    return it->second.get();
}

void Engine::setNextFrameCallback(std::function<void()> callback)
{
    nextFrame_ = std::move(callback);
}

void Engine::notifyFrameRendered()
{
    // Dropped before it runs: a callback that renders again must not re-enter.
    auto callback = std::move(nextFrame_);
    nextFrame_ = nullptr;
    if (callback)
        callback();
}

void Engine::reloadSystemFonts()
{
    // Qt has read the platform's fonts again by now; setting the application's
    // font again (its own choice, not the system's default) makes every widget
    // resolve and measure its font against them.
    QApplication::setFont(QApplication::font());
    emit systemFontsReloaded();
}

void Engine::setRootView(QWidget* view)
{
    if (rootView_ == view)
        return;
    QWidget* previous = rootView_;
    rootView_ = view;
    emit rootViewChanged(view);
    if (previous)
        previous->deleteLater();
}

void Engine::markStarted()
{
    if (started_)
        return;
    started_ = true;
    emit applicationStarted();
}

}  // namespace embedding
