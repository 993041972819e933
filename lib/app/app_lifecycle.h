#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

namespace quillo {

// The app's lifecycle as the screens and services react to it.
enum class AppLifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

// Where the lifecycle comes from; tests drive a scripted source.
class AppLifecycleSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual AppLifecycleState state() const = 0;

signals:
    void stateChanged(quillo::AppLifecycleState state);
};

// The desktop's lifecycle: a visible main window is resumed whether or not it
// has the focus (a ring, playback, downloads and live updates must go on when
// another window is in front); minimising or hiding it passes through
// inactive and hidden to paused; showing it again comes back through hidden
// and inactive to resumed; quitting the app is detached.
class WindowLifecycleSource : public AppLifecycleSource {
    Q_OBJECT
public:
    explicit WindowLifecycleSource(QObject* parent = nullptr);

    // The window whose visibility decides; before one is known the app counts
    // as resumed.
    void setWindow(QWindow* window);
    AppLifecycleState state() const override { return state_; }

private:
    void onVisibility(QWindow::Visibility visibility);
    void moveTo(AppLifecycleState state);

    QPointer<QWindow> window_;
    QMetaObject::Connection visibilityConnection_;
    AppLifecycleState state_ = AppLifecycleState::Resumed;
};

// A source whose state the caller sets (tests).
class ScriptedLifecycleSource : public AppLifecycleSource {
    Q_OBJECT
public:
    using AppLifecycleSource::AppLifecycleSource;
    AppLifecycleState state() const override { return state_; }
    void setState(AppLifecycleState state)
    {
        state_ = state;
        emit stateChanged(state);
    }

private:
    AppLifecycleState state_ = AppLifecycleState::Resumed;
};

// The app's one lifecycle for the services that live for the process: the
// state of the source the root state follows, and each of its changes. Until
// it follows a source it reports resumed; following another source reports
// that source's state at once when it differs. When the source it follows
// goes, it keeps the last state it reported.
class AppLifecycleRelay : public AppLifecycleSource {
    Q_OBJECT
public:
    using AppLifecycleSource::AppLifecycleSource;
    AppLifecycleState state() const override { return state_; }
    void follow(AppLifecycleSource* source);
    // Stops following `source` when it is the one followed.
    void stopFollowing(const AppLifecycleSource* source);

private:
    void moveTo(AppLifecycleState state);

    QPointer<AppLifecycleSource> source_;
    QMetaObject::Connection connection_;
    AppLifecycleState state_ = AppLifecycleState::Resumed;
};

AppLifecycleRelay& appLifecycle();

}  // namespace quillo
