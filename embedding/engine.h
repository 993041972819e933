#pragma once

#include "embedding/app_entry.h"
#include "embedding/binary_messenger.h"
#include "embedding/export.h"
#include "embedding/plugin_registrar.h"
#include "embedding/project.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

namespace embedding {

// Runs the application: loads its library, calls its entry point once with
// the project's arguments and keeps the root view it hands back.
class EMBEDDING_EXPORT Engine : public QObject, private AppContext {
    Q_OBJECT
public:
    explicit Engine(Project project, QObject* parent = nullptr);
    // Runs an entry point linked into the process instead of a library (tests, benchmarks).
    Engine(Project project, AppEntryFunction entry, QObject* parent = nullptr);
    ~Engine() override;

    // Loads the library and calls the entry point; false with errorString() set on failure.
    bool run();
    QString errorString() const { return error_; }

    BinaryMessenger* messenger() const override { return messenger_; }
    QWidget* rootView() const { return rootView_; }
    // True once the application has finished starting (applicationStarted).
    bool hasStarted() const { return started_; }

    // Registrars are created on first request; the order of requests is kept.
    PluginRegistrar* registrarForPlugin(const QString& pluginName);
    QStringList registeredPlugins() const { return pluginOrder_; }

    // Called once, after the first frame of the root view has been rendered.
    void setNextFrameCallback(std::function<void()> callback);
    // After the system's fonts changed: the pages measure their fonts again;
    // the application's own font stays.
    void reloadSystemFonts();

    // For the view controller.
    void setHostView(QWidget* view) { hostView_ = view; }
    void notifyFrameRendered();

signals:
    void rootViewChanged(QWidget* view);
    void applicationStarted();
    void systemFontsReloaded();

private:
    QStringList arguments() const override { return project_.entrypointArguments(); }
    QString assetsPath() const override { return project_.assetsPath(); }
    void setRootView(QWidget* view) override;
    void markStarted() override;

    Project project_;
    AppEntryFunction entry_ = nullptr;
    std::unique_ptr<QLibrary> library_;
    BinaryMessenger* messenger_;
    BinaryMessenger* previousDefault_;
    QPointer<QWidget> rootView_;
    bool started_ = false;
    QPointer<QWidget> hostView_;
    std::map<QString, std::unique_ptr<PluginRegistrar>> registrars_;
    QStringList pluginOrder_;
    std::function<void()> nextFrame_;
    QString error_;
    bool running_ = false;
};

}  // namespace embedding
