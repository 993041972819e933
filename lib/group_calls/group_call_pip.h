#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace quillo {

class AppLifecycleSource;
class GroupCall;
class PipController;

// "N participants" / "N 人参与": the line under the title of a group call's
// small window.
QString groupCallPipSubtitle(int joined, bool chinese);

// A group call page's part of picture-in-picture: when the app pauses while
// the call is ongoing and the page allows it, the controller is asked to
// enter with the group's avatar, the joined count and the call's title;
// while it lives it is the controller's mode listener, keeping the mode the
// controller reports and telling the page, and it drops that listener when
// it goes. Log tag "[GroupCallPip]".
class GroupCallPipOnPause : public QObject {
    Q_OBJECT
public:
    struct Options {
        std::shared_ptr<PipController> controller;
        std::shared_ptr<GroupCall> call;
        QString avatarUrl;
        // Whether the page lets the call enter picture-in-picture now.
        std::function<bool()> allowed;
        // The mode the controller reported; the page rebuilds.
        std::function<void(bool active)> onModeChanged;
        // The app's (appLifecycle()) when null.
        AppLifecycleSource* lifecycle = nullptr;
    };

    explicit GroupCallPipOnPause(Options options, QObject* parent = nullptr);
    ~GroupCallPipOnPause() override;

    bool active() const { return active_; }
    // How many times the controller was asked to enter.
    int enterRequests() const { return enterRequests_; }

private:
    void onPaused();

    Options options_;
    QPointer<AppLifecycleSource> lifecycle_;
    int registration_ = 0;
    bool active_ = false;
    int enterRequests_ = 0;
};

}  // namespace quillo
