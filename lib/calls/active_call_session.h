#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/models/user_summary.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <qcorotask.h>

#include <memory>

namespace quillo {

class ActiveCallSession;
class RemoteVideoBinder;
class VideoRenderer;
class VoiceCall;

// Where the views keep a session's floating window and its full screen;
// the views register it, so the slot holds no widgets. Without one nothing
// is shown.
class CallOverlayHost {
public:
    virtual ~CallOverlayHost();
    virtual void insertFloatingWindow(ActiveCallSession& session, QObject* navigator) = 0;
    virtual void removeFloatingWindow(ActiveCallSession& session) = 0;
    virtual void pushCallScreen(ActiveCallSession& session, QObject* navigator) = 0;
};

// Not owned; null removes it.
void setCallOverlayHost(CallOverlayHost* host);
CallOverlayHost* callOverlayHost();

// The running one-to-one call of the process: it outlives its screen while
// minimised into the floating window and comes back on restore.
class ActiveCallSession : public ViewModelBase, public std::enable_shared_from_this<ActiveCallSession> {
    Q_OBJECT
public:
    // Ends an earlier session without its hang-up, puts the new one in the
    // slot, follows the call and creates the remote renderer.
    static std::shared_ptr<ActiveCallSession> create(const QString& callType, const UserSummary& peer,
                                                     std::shared_ptr<VoiceCall> call);
    ~ActiveCallSession() override;

    const UserSummary& peer() const { return peer_; }
    const QString& callType() const { return callType_; }
    const QString& conversationId() const { return conversationId_; }
    const std::shared_ptr<VoiceCall>& call() const { return call_; }
    bool minimized() const { return minimized_; }
    bool disposed() const { return disposed_; }
    VideoRenderer* remoteRenderer() const { return remoteRenderer_.get(); }
    // The renderer follows the media layer's remote stream (video calls).
    bool remoteVideoBound() const { return binder_ != nullptr; }
    bool hasFloatingWindow() const { return floatingWindow_; }
    QObject* navigator() const { return navigator_; }

    // Leaves the full screen for the floating window over the navigator.
    void minimize(QObject* navigator);
    void clearMinimized();
    void restoreFromMinimized();
    void removeFloatingWindow();
    // Hangs up unless skipLeave (errors ignored), then disposes.
    QCoro::Task<void> end(bool skipLeave = false);
    void dispose() override;

private:
    ActiveCallSession(QString callType, UserSummary peer, std::shared_ptr<VoiceCall> call);
    QCoro::Task<void> createRemoteRenderer();
    void onCallChanged();
    bool isInSlot() const;

    QString callType_;
    UserSummary peer_;
    std::shared_ptr<VoiceCall> call_;
    QString conversationId_;
    bool minimized_ = false;
    bool disposed_ = false;
    std::unique_ptr<VideoRenderer> remoteRenderer_;
    std::unique_ptr<RemoteVideoBinder> binder_;
    bool floatingWindow_ = false;
    QPointer<QObject> navigator_;
    QMetaObject::Connection following_;
};

std::shared_ptr<ActiveCallSession> activeCallSession();
// Stores the session, notifies the old and the new one and sets the in-call
// flag to whether any call runs.
void setActiveCallSession(std::shared_ptr<ActiveCallSession> session);

// The one-to-one slot, the group slot or a meeting that is not closed.
bool isAnyCallActiveNow();
// Ends the one-to-one and the group session side by side, each with its
// leave; completes when both did.
QCoro::Task<void> endAllCallSessions();

}  // namespace quillo
