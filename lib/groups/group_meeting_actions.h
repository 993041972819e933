#pragma once

#include "lib/meetings/voice_meeting.h"
#include "lib/transport/api/group_records.h"
#include "lib/transport/http/api_error.h"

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

// The meeting action codes a group's notices carry (the nine the group chat
// shows).
bool isMeetingNoticeCode(const QString& code);

// The meeting side of a group detail as pages outside the group chat reach
// it (the chat list's invitation join): the detail's own join, its error and
// its controller. It lives beside its GroupDetailViewModel as its child
// object, so it goes with it.
class GroupMeetingActions : public QObject {
    Q_OBJECT
public:
    // The detail's actions, made on first use. A detail made without meeting
    // calls takes them over this client (null: the locator's when
    // registered). Later calls return the same object.
    static GroupMeetingActions& of(GroupDetailViewModel& detail, std::shared_ptr<ApiClient> api = nullptr,
                                   std::shared_ptr<SocketService> socket = nullptr);
    ~GroupMeetingActions() override;

    // GroupDetailViewModel::joinMeeting.
    QCoro::Task<VoiceMeetingLaunch> joinMeeting(QString meetingId);
    // The detail's live controller, or null.
    std::shared_ptr<VoiceMeeting> meeting() const;
    // The detail's error of the last failed join.
    const std::optional<ApiError>& lastError() const;

private:
    explicit GroupMeetingActions(GroupDetailViewModel& detail);

    GroupDetailViewModel* detail_;
};

// The extra of "/start-voice-meeting": the group whose meeting the page
// starts.
struct StartVoiceMeetingArgs {
    std::shared_ptr<GroupDetailViewModel> detail;
};

// Pushes the start voice meeting page of the group; the new meeting's
// controller, or null when the page closed without one.
QCoro::Task<std::shared_ptr<VoiceMeeting>> openStartVoiceMeeting(std::shared_ptr<GroupDetailViewModel> detail);

// How the group chat shows an automatic check-in's result; the groups'
// views install it. Nothing is shown without one.
using CheckInResultPresenter =
    std::function<QCoro::Task<void>(const QObject* context, QString groupName, GroupCheckInRecord record,
                                    std::shared_ptr<GroupDetailViewModel> detail)>;
void setCheckInResultPresenter(CheckInResultPresenter presenter);
QCoro::Task<void> showCheckInResult(const QObject* context, QString groupName, GroupCheckInRecord record,
                                    std::shared_ptr<GroupDetailViewModel> detail);

}  // namespace quillo

Q_DECLARE_METATYPE(quillo::StartVoiceMeetingArgs)
