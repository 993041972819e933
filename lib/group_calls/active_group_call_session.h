#pragma once

#include "lib/models/group_conversation.h"
#include "lib/models/user_summary.h"

#include <QList>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>

namespace quillo {

enum class GroupCallSessionStatus { connecting, connected, ended, failed };

// The app's running group call on this device. The group calls themselves
// are not built yet: nothing makes one but a test, and restoring it asks
// the restorer it was given (the call page would come back from its
// floating window).
class ActiveGroupCallSession {
public:
    ActiveGroupCallSession(QString conversationId, QString callId, std::function<void()> restorer = {});

    const QString& conversationId() const { return conversationId_; }
    const QString& callId() const { return callId_; }
    bool closed() const { return closed_; }
    GroupCallSessionStatus status() const { return status_; }
    void setStatus(GroupCallSessionStatus status) { status_ = status; }
    void close() { closed_ = true; }
    int restoreCount() const { return restores_; }

    // Leaves the floating window and shows the full call page again.
    void restoreFromMinimized();
    // Ends the call: closed, and out of the slot when it is the slot's.
    QCoro::Task<void> end();
    int endCount() const { return ends_; }

private:
    QString conversationId_;
    QString callId_;
    std::function<void()> restorer_;
    GroupCallSessionStatus status_ = GroupCallSessionStatus::connected;
    bool closed_ = false;
    int restores_ = 0;
    int ends_ = 0;
};

// The process's running group call session, or null. Setting it updates
// the app's in-call flag.
std::shared_ptr<ActiveGroupCallSession> activeGroupCallSession();
void setActiveGroupCallSession(std::shared_ptr<ActiveGroupCallSession> session);
// Fills the group entry of the call slot hooks over this slot.
void registerGroupCallSlot();

// The running group call of this conversation: a session that is not
// closed, neither ended nor failed, for a non-empty id that is this one.
std::shared_ptr<ActiveGroupCallSession> activeCallForConversation(const QString& conversationId);

// What the start-group-call picker is opened with.
struct GroupCallStartArgs {
    GroupConversation group;
    QString callType;  // "AUDIO" or "VIDEO"
};

// What the group call page is opened with.
struct GroupCallPageArgs {
    GroupConversation group;
    QList<UserSummary> members;
    QString conversationId;
    QString callId;
    QString callType;
    bool isNewCall = false;
    bool isJoin = false;
};

// The group call pages as the chats open them; the group calls' views
// install the openers. Each push completes when its page closes; without an
// installed page it completes at once.
using GroupCallPickerOpener = std::function<QCoro::Task<void>(GroupCallStartArgs)>;
using GroupCallPageOpener = std::function<QCoro::Task<void>(GroupCallPageArgs)>;
void setGroupCallPickerOpener(GroupCallPickerOpener opener);
void setGroupCallPageOpener(GroupCallPageOpener opener);
QCoro::Task<void> openGroupCallMemberPicker(GroupCallStartArgs args);
QCoro::Task<void> openGroupCallPage(GroupCallPageArgs args);

}  // namespace quillo
