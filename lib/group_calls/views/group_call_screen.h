#pragma once

#include "lib/app/widgets/app_router.h"
#include "lib/group_calls/active_group_call_session.h"
#include "lib/group_calls/group_call.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <memory>
#include <optional>

namespace quillo {

class AppLocalizations;
class ClockTimer;
class GroupCallBody;
class GroupCallControls;
class GroupCallHeader;
class GroupCallPipOnPause;
class PipController;

// The full page of a group voice or video call: it starts or joins the call
// (or takes back the running session), stacks the header, the tiles and the
// controls on a dark fill, turns the call's failures into toasts and
// permission dialogs, minimises into the floating window, adds people and
// closes itself 2.6 s after the call is over. Leaving it without minimising
// ends the call. Log tag "[GroupCallScreen]".
class GroupCallScreen : public QWidget, public PageBackHandler {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kCloseDelay{2600};

    // The process's call dependencies.
    explicit GroupCallScreen(GroupCallStartArgs args, QWidget* parent = nullptr);
    // A client's own (several users in one process).
    GroupCallScreen(GroupCallStartArgs args, GroupCallDependencies deps, QWidget* parent = nullptr);
    ~GroupCallScreen() override;

    const GroupCallStartArgs& args() const { return args_; }
    // Null in a process without the call services.
    const std::shared_ptr<GroupCall>& call() const { return call_; }
    const std::shared_ptr<ActiveGroupCallSession>& session() const { return session_; }
    bool ownsCall() const { return ownsCall_; }
    // Also marks that the page is closing.
    bool allowPop() const { return allowPop_; }
    bool closeScheduled() const { return closeTimer_ != nullptr; }
    bool inFront() const { return inFront_; }
    bool pictureInPictureActive() const { return pipActive_; }
    // What picture-in-picture was last told about entering by itself.
    std::optional<bool> lastAutomaticEntry() const { return lastAutoEntry_; }
    GroupCallPipOnPause* pictureInPicture() const { return pip_; }

    GroupCallHeader* header() const { return header_; }
    GroupCallBody* body() const { return body_; }
    GroupCallControls* controls() const { return controls_; }

    // The header's status text: "Calling…", "Connecting…", the running time
    // or nothing, by the call's status.
    static QString statusText(const GroupCall& call, const AppLocalizations& texts);
    // The text an end key stands for; none for the keys without one.
    static std::optional<QString> endKeyText(const QString& errorKey, const AppLocalizations& texts);
    // The toast of a call that is over; none without an error key.
    static std::optional<QString> endText(const std::optional<QString>& errorKey,
                                          const std::optional<ApiError>& apiError, const AppLocalizations& texts);
    // The toast of a control's failure.
    static QString transientErrorText(const QString& key, const AppLocalizations& texts);
    // The toast of a failed invitation; none without its key.
    static std::optional<QString> inviteErrorText(const GroupCall& call, const AppLocalizations& texts);
    static bool isPermissionKey(const std::optional<QString>& errorKey);

    void minimize();
    // Ends the call once and closes the page.
    void endCall();
    // Opens the add-people page and invites the people picked there.
    void addPeople();
    // Removes exactly this page from its navigator, also below other pages.
    void closePage();
    void handleBackGesture() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void start(GroupCallDependencies deps);
    void launch();
    void build();
    void refreshHeader();
    void onCallChanged();
    void react();
    void tellAutomaticEntry(bool allowed);
    QCoro::Task<void> askPermission(bool camera);
    QCoro::Task<void> askCameraRefused();
    QCoro::Task<void> confirmEnd();
    QCoro::Task<void> pickAndInvite();
    void teardown();

    GroupCallStartArgs args_;
    std::shared_ptr<GroupCall> call_;
    std::shared_ptr<ActiveGroupCallSession> session_;
    std::shared_ptr<PipController> pipController_;
    GroupCallPipOnPause* pip_ = nullptr;
    bool ownsCall_ = true;
    bool allowPop_ = false;
    bool pipActive_ = false;
    bool inFront_ = true;
    std::optional<bool> lastAutoEntry_;
    bool permissionDialog_ = false;
    bool reacting_ = false;
    bool launchPending_ = false;
    bool askingEnd_ = false;
    bool pickingPeople_ = false;
    // The call went on in the floating window when this page left; the
    // later teardown (the page is deleted after the event) leaves it alone,
    // also once a restored page took the session back.
    bool handedOff_ = false;
    std::unique_ptr<ClockTimer> closeTimer_;
    QMetaObject::Connection following_;
    GroupCallHeader* header_ = nullptr;
    GroupCallBody* body_ = nullptr;
    GroupCallControls* controls_ = nullptr;
};

}  // namespace quillo
