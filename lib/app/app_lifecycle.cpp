/*
 * Turns the visibility of one window into lifecycle steps and passes them to a process-wide relay.
 * The window source walks its state towards resumed or paused and emits each step, while the relay
 * follows one source at a time and re-emits what differs from its own state. Once the application
 * is about to quit, the window source stays detached.
 */
#include "lib/app/app_lifecycle.h"

#include <QCoreApplication>

namespace quillo {

WindowLifecycleSource::WindowLifecycleSource(QObject* parent) : AppLifecycleSource(parent)
{
    // Without an application object at construction, this source never reaches Detached.
    if (auto* app = QCoreApplication::instance()) {
        connect(app, &QCoreApplication::aboutToQuit, this, [this] {
            state_ = AppLifecycleState::Detached;
            emit stateChanged(state_);
        });
    }
}

void WindowLifecycleSource::setWindow(QWindow* window)
{
    if (window == window_)
        return;
    disconnect(visibilityConnection_);
    window_ = window;
    if (!window)
        return;
    visibilityConnection_ = connect(window, &QWindow::visibilityChanged, this, &WindowLifecycleSource::onVisibility);
    // visibilityChanged tells only of later changes, so the window's present visibility is applied
    // by hand.
    onVisibility(window->visibility());
}

void WindowLifecycleSource::onVisibility(QWindow::Visibility visibility)
{
    // A visibility change during quitting must not bring the state back to Resumed or Paused.
    if (state_ == AppLifecycleState::Detached)
        return;
    const bool shown = visibility != QWindow::Hidden && visibility != QWindow::Minimized;
    moveTo(shown ? AppLifecycleState::Resumed : AppLifecycleState::Paused);
}

void WindowLifecycleSource::moveTo(AppLifecycleState target)
{
    if (target == state_)
        return;
    using enum AppLifecycleState;
    const AppLifecycleState down[] = {Inactive, Hidden, Paused};
    const AppLifecycleState up[] = {Hidden, Inactive, Resumed};
    // The window only ever settles resumed or paused; the steps between are passed through.
    for (const AppLifecycleState step : target == Paused ? down : up) {
        // Set before the emit, so a slot that calls state() reads the step it is being told of.
        state_ = step;
        emit stateChanged(step);
    }
}

void AppLifecycleRelay::follow(AppLifecycleSource* source)
{
    if (source == source_)
        return;
    disconnect(connection_);
    source_ = source;
    if (!source)
        return;
    connection_ = connect(source, &AppLifecycleSource::stateChanged, this, &AppLifecycleRelay::moveTo);
    moveTo(source->state());
}

void AppLifecycleRelay::stopFollowing(const AppLifecycleSource* source)
{
    if (source && source == source_)
        follow(nullptr);
}

void AppLifecycleRelay::moveTo(AppLifecycleState state)
{
    if (state == state_)
        return;
    state_ = state;
    emit stateChanged(state);
}

AppLifecycleRelay& appLifecycle()
{
    static AppLifecycleRelay relay;
    return relay;
}

}  // namespace quillo
