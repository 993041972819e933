#pragma once

#include "lib/base/completer.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/http/api_error.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class ApiClient;
class GroupDetailViewModel;
class SocketService;

// A meeting of the group ended or was left: the meeting card's message and,
// when the server gave them, the duration and the participant count.
struct MeetingExitNotice {
    QString messageId;
    std::optional<qint64> durationSec;
    std::optional<qint64> participantCount;
    bool operator==(const MeetingExitNotice&) const = default;
};

// The meeting action codes a group's notices carry (the nine the group chat
// shows).
bool isMeetingNoticeCode(const QString& code);

// What one group's detail does around voice meetings:
// joining a meeting (single flight per meeting id), the open meeting
// controller of this device and the group's meeting notices, ends and controller changes from the socket.
// It lives beside its GroupDetailViewModel as its child object, so it goes
// with it; after the detail is disposed it emits nothing and its socket
// subscriptions are cut. Log tag "[GroupMeetingActions]".
class GroupMeetingActions : public QObject {
    Q_OBJECT
public:
    // The callback the group's meeting side reaches its host through: told
    // every new meeting controller (none when it went).
    using MeetingCallback = std::function<void(std::shared_ptr<VoiceMeeting>)>;

    // The detail's actions, made on first use with these services (null:
    // the locator's when registered). Later calls return the same object and
    // ignore the services.
    static GroupMeetingActions& of(GroupDetailViewModel& detail, std::shared_ptr<ApiClient> api = nullptr,
                                   std::shared_ptr<SocketService> socket = nullptr);
    ~GroupMeetingActions() override;

    // Joins the meeting or asks to: roomReady with the controller when the
    // server gave a connection and my status is not "REQUESTED", else
    // awaitingApproval; failed with lastError() set on a failure. A call for
    // the meeting that is joining joins that run; a call for another one
    // fails at once with the code MEETING_JOIN_IN_PROGRESS.
    QCoro::Task<VoiceMeetingLaunch> joinMeeting(QString meetingId);
    // The group chat's join of the group's ongoing meeting: a ready room
    // comes as a new controller (meetingControllerStream), a join waiting
    // for approval says so in a toast, a failure toasts its error text.
    QCoro::Task<void> requestJoinMeeting(QString meetingId);
    void setMeetingCallback(MeetingCallback callback);
    bool hasMeetingCallback() const { return static_cast<bool>(callback_); }

    // The open meeting controller of this device, or null.
    const std::shared_ptr<VoiceMeeting>& meeting() const { return meeting_; }
    // A join runs, and for which meeting.
    bool joining() const { return joiningId_.has_value(); }
    const std::optional<QString>& joiningMeetingId() const { return joiningId_; }
    // The failure of the last join; none after a successful one.
    const std::optional<ApiError>& lastError() const { return lastError_; }

signals:
    // A meeting action code for this group ("MUTED_ALL", "SPEAK_APPROVED", ...).
    void noticeStream(const QString& code);
    void meetingExitStream(const quillo::MeetingExitNotice& notice);
    void meetingControllerStream(std::shared_ptr<quillo::VoiceMeeting> meeting);
    // A join began or ended, or the controller changed.
    void changed();

private:
    GroupMeetingActions(GroupDetailViewModel& detail, std::shared_ptr<ApiClient> api,
                        std::shared_ptr<SocketService> socket);
    bool active() const;
    QString groupId() const;
    void onMeetingMe(const QJsonObject& payload);
    void onMeetingEnded(const QJsonObject& payload);
    void onMutedAll(const QJsonObject& payload);
    void setMeeting(std::shared_ptr<VoiceMeeting> meeting);
    QCoro::Task<void> runJoin(QString meetingId, Completer<VoiceMeetingLaunch> done);
    void cutSubscriptions();

    GroupDetailViewModel* detail_;
    std::shared_ptr<ApiClient> api_;
    std::shared_ptr<SocketService> socket_;
    QList<QMetaObject::Connection> subscriptions_;
    MeetingCallback callback_;
    std::shared_ptr<VoiceMeeting> meeting_;
    std::optional<QString> joiningId_;
    std::optional<Completer<VoiceMeetingLaunch>> join_;
    std::optional<ApiError> lastError_;
};

// How the group chat shows an automatic check-in's result; the groups'
// views install it. Nothing is shown without one.
using CheckInResultPresenter =
    std::function<QCoro::Task<void>(const QObject* context, QString groupName, GroupCheckInRecord record,
                                    std::shared_ptr<GroupDetailViewModel> detail)>;
void setCheckInResultPresenter(CheckInResultPresenter presenter);
QCoro::Task<void> showCheckInResult(const QObject* context, QString groupName, GroupCheckInRecord record,
                                    std::shared_ptr<GroupDetailViewModel> detail);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::MeetingExitNotice)
