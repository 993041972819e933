#pragma once

#include "lib/app/view_model/view_model_base.h"
#include "lib/base/observable.h"
#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ActiveGroupCallSession;
class GroupCall;

// Where the views keep a minimised group call's floating window; the views
// register it, so the slot holds no widgets. Without one nothing is shown.
class GroupCallOverlayHost {
public:
    virtual ~GroupCallOverlayHost();
    virtual void insertFloatingWindow(ActiveGroupCallSession& session, QObject* navigator) = 0;
    virtual void removeFloatingWindow(ActiveGroupCallSession& session) = 0;
};

// Not owned; null removes it.
void setGroupCallOverlayHost(GroupCallOverlayHost* host);
GroupCallOverlayHost* groupCallOverlayHost();

// The running group call of the process: it owns its call, outlives the
// call page while minimised into the floating window, and tears everything
// down exactly once.
class ActiveGroupCallSession : public ViewModelBase, public std::enable_shared_from_this<ActiveGroupCallSession> {
    Q_OBJECT
public:
    // Ends an earlier session with its leave (not awaited), puts the new one
    // in the slot and follows the call.
    static std::shared_ptr<ActiveGroupCallSession> create(const QString& callType, const QString& conversationId,
                                                          const GroupConversation& group,
                                                          std::shared_ptr<GroupCall> call);
    ~ActiveGroupCallSession() override;

    const GroupConversation& group() const { return group_; }
    const std::shared_ptr<GroupCall>& call() const { return call_; }
    const QString& conversationId() const { return conversationId_; }
    const QString& callType() const { return callType_; }
    bool minimized() const { return minimized_; }
    bool disposed() const { return disposed_; }
    bool ending() const { return ending_; }
    bool hasFloatingWindow() const { return floatingWindow_; }
    QObject* navigator() const { return navigator_; }
    // Ended, failed or disposed: no running call any more.
    bool hasEnded() const;

    // Leaves the call page for the floating window over the navigator.
    void minimize(QObject* navigator);
    void showFloatingWindow();
    void removeFloatingWindow();
    // The call page shows the call again.
    void clearMinimized();
    // Opens the call page again for this session.
    void restoreFromMinimized();
    // Leaves the call unless skipLeave, then disposes; once.
    QCoro::Task<void> end(bool skipLeave = false);
    void dispose() override;

private:
    ActiveGroupCallSession(QString callType, QString conversationId, GroupConversation group,
                           std::shared_ptr<GroupCall> call);
    void onCallChanged();
    bool isInSlot() const;

    QString callType_;
    QString conversationId_;
    GroupConversation group_;
    std::shared_ptr<GroupCall> call_;
    bool minimized_ = false;
    bool disposed_ = false;
    bool ending_ = false;
    bool floatingWindow_ = false;
    QPointer<QObject> navigator_;
    QMetaObject::Connection following_;
};

// The process's running group call session, or null.
std::shared_ptr<ActiveGroupCallSession> activeGroupCallSession();
// Stores the session, notifies the old and the new one and sets the in-call
// flag to whether any call runs.
void setActiveGroupCallSession(std::shared_ptr<ActiveGroupCallSession> session);
// Raised whenever a session is put in the slot or taken out, for views that
// follow whichever session runs.
Observable<quint64>& groupCallSlotRevision();
// Fills the group entry of the call slot hooks over this slot.
void registerGroupCallSlot();

// The running group call of this conversation: a session that is not
// disposed, whose call is neither ended nor failed, for a non-empty id that
// is this one.
std::shared_ptr<ActiveGroupCallSession> activeCallForConversation(const QString& conversationId);

// What the start-group-call picker is opened with.
struct GroupCallSelectArgs {
    GroupConversation group;
    QString callType;  // "AUDIO" or "VIDEO"
    // A running call whose members the picker leaves out; none to start one.
    std::optional<QString> excludedCallId;
};

// Reads the group's current name; none when it cannot be read.
using GroupNameLoader = std::function<QCoro::Task<std::optional<QString>>()>;

// What the group call page is opened with.
struct GroupCallStartArgs {
    GroupConversation group;
    // The people the page shows before the call reports its own.
    QList<UserSummary> participants;
    // The people the new call rings.
    QSet<QString> inviteeIds;
    QString conversationId;
    // A running call to join; none starts a new call.
    std::optional<QString> callId;
    QString callType;
    // The caller asked for the permissions already; the call skips its own
    // check.
    bool permissionsGranted = false;
    // Only when a running call is joined.
    bool acceptOngoing = false;
    GroupNameLoader groupNameLoader;
    // A running session the page shows again (restored from its window).
    std::shared_ptr<ActiveGroupCallSession> session;
};

// The group call pages as the chats open them; the group calls' views
// install the openers. Each push completes when its page closes; without an
// installed page it completes at once.
using GroupCallPickerOpener = std::function<QCoro::Task<void>(GroupCallSelectArgs)>;
using GroupCallPageOpener = std::function<QCoro::Task<void>(GroupCallStartArgs)>;
void setGroupCallPickerOpener(GroupCallPickerOpener opener);
void setGroupCallPageOpener(GroupCallPageOpener opener);
QCoro::Task<void> openGroupCallMemberPicker(GroupCallSelectArgs args);
QCoro::Task<void> openGroupCallPage(GroupCallStartArgs args);

}  // namespace quillo
