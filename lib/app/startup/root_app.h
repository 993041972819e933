#pragma once

#include "lib/app/app_lifecycle.h"
#include "lib/app/connectivity_monitor.h"
#include "lib/app/startup/shell_transport_hooks.h"
#include "lib/app/system_overlay_style.h"
#include "lib/app/theme/app_theme.h"
#include "lib/app/widgets/dialog_overlay.h"
#include "lib/app/widgets/toast_overlay.h"

#include <QPointer>
#include <QWidget>

#include <memory>

namespace quillo {

class AppRouter;
class RootAppState;
class SystemColorScheme;
class TeenModeGate;
class ThemeController;

// Where the root view's process-wide inputs come from; empty members take
// the desktop's own (the main window's lifecycle, the connectivity plugin,
// the desktop colour scheme). Tests pass scripted ones. Not owned.
struct RootAppEnvironment {
    AppLifecycleSource* lifecycle = nullptr;
    ConnectivityMonitor* connectivity = nullptr;
    SystemColorScheme* colorScheme = nullptr;
    // The root state uses the services; start-up hands the view over while
    // their registration still waits on the secure store, and starts the
    // state with startState() once it has ended.
    bool stateStartsLater = false;
};

// The app's root view: the router with every page, the toast, dialogs and
// sheets over it, the light or dark theme that the theme mode picks, and the
// root state that runs the start-up once consent is given. It is what
// start-up hands to the host; the transport's UI hooks go through it.
class RootApp : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kTitle = "维斯聊";

    explicit RootApp(RootAppEnvironment environment = {}, QWidget* parent = nullptr);
    ~RootApp() override;

    AppRouter* router() const { return router_; }
    RootAppState& state() const { return *state_; }
    // Teen mode over the whole window, from the start of the root state on;
    // null before it and when teen mode is not registered.
    TeenModeGate* teenModeGate() const;
    // Starts the root state when the environment said it starts later; once.
    // The router starts right after it when the view has not been polished
    // yet.
    void startState();
    Brightness brightness() const;
    // The system bar style the shown pages ask for.
    SystemOverlayStyle systemOverlayStyle() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void applyTheme();
    void startRouter();

    AppRouter* router_;
    WidgetToastPresenter toasts_;
    WidgetDialogHooks dialogs_;
    ShellTransportHooks transportHooks_;
    std::unique_ptr<WindowLifecycleSource> ownLifecycle_;
    AppLifecycleSource* lifecycle_;
    ThemeController* theme_;
    ConnectivityMonitor* connectivity_;
    RootAppState* state_ = nullptr;
    QPointer<TeenModeGate> teenModeGate_;
    bool routerStarted_ = false;
};

}  // namespace quillo
