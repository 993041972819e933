#pragma once

#include "lib/app/widgets/components/animated_height_slot.h"
#include "lib/group_calls/views/ongoing_group_call_banner.h"
#include "lib/groups/group_meeting_actions.h"
#include "lib/meetings/views/meeting_in_progress_banner.h"
#include "lib/messages/views/group_system_event_item.h"
#include "lib/models/call_records.h"
#include "lib/models/group_conversation.h"

#include <QJsonObject>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace quillo {

class ActiveGroupCallSession;
class ApiClient;
class Clock;
class ConversationTopBar;
struct ConversationTopBarConfig;
class GroupChatViewModel;
class GroupDetailViewModel;
class IncomingCallHandler;
class OngoingCallParticipants;
class SocketService;

// What the group chat's calls and meetings take from their page.
struct GroupChatCallsHost {
    QWidget* page = nullptr;
    // The group record (the group detail's).
    std::function<GroupConversation()> group;
    // The running call the page opened with (its record's).
    std::optional<ActiveCallSummary> initialCall;
    // The page is the navigator's top page.
    std::function<bool()> isCurrentRoute;
    std::function<void()> rebuild;
};

struct GroupChatCallsServices {
    std::shared_ptr<SocketService> socket;
    std::shared_ptr<ApiClient> api;
    std::shared_ptr<OngoingCallParticipants> participants;
    std::shared_ptr<IncomingCallHandler> incomingCalls;
    Clock* clock = nullptr;
};

// The meeting banner's values from the group's running meeting record; none
// when no meeting is ongoing or I was removed from it.
std::optional<MeetingInProgressBannerConfig> meetingBannerConfigOf(const GroupConversation& group, bool inMeeting,
                                                                   bool busy, bool joinRecorded);

// A group chat's calls and meetings: the call events of the socket and the
// running call they keep for the page, the participants of the running call,
// the header's call buttons and the running call's join, the meeting
// notices, ends and controller of the group detail, the meeting join, the
// check-in after opening and the day check on resume, and the two banners
// under the header. Every handler does nothing once disposed. Log tag
// "[GroupChatScreen]".
class GroupChatCalls : public QObject {
    Q_OBJECT
public:
    GroupChatCalls(GroupChatCallsHost host, std::shared_ptr<GroupDetailViewModel> detail,
                   std::shared_ptr<GroupChatViewModel> viewModel, GroupChatCallsServices services,
                   QObject* parent = nullptr);
    ~GroupChatCalls() override;

    // A group call of this group that still runs, or none.
    static std::optional<ActiveCallSummary> callFromRecordMap(const QJsonObject& call, const QString& groupId);
    // The payload's `call` map when it has one, else the payload itself.
    static std::optional<ActiveCallSummary> callFromPayload(const QJsonObject& payload, const QString& groupId);
    // The toast of a meeting notice code in the app's language; none for
    // other codes.
    static std::optional<QString> meetingNoticeText(const QString& code);

    // Not locked, with an active call whose status is not finished.
    bool hasActiveGroupCall() const;
    bool callOpening() const { return callOpening_; }
    bool joiningMeeting() const { return joiningMeeting_; }
    // The message whose meeting card started the running join.
    const std::optional<QString>& joiningMessageId() const { return joiningMessageId_; }
    const std::optional<std::chrono::microseconds>& lastCallEventAt() const { return lastCallEventAt_; }
    const std::shared_ptr<OngoingCallParticipants>& participants() const { return participants_; }
    MeetingInProgressBanner* meetingBanner() const { return meetingBanner_; }
    OngoingGroupCallBanner* callBanner() const { return callBanner_; }
    // The box around the call banner, whose height follows it over 250 ms.
    AnimatedHeightSlot* callBannerSlot() const { return callBannerSlot_; }

    // The banners to place under the header (made on first call).
    QWidget* takeMeetingBanner(QWidget* parent);
    QWidget* takeCallBanner(QWidget* parent);
    // The group's running call as the page shows it: the opening record's,
    // then as the call events and the detail refreshes they do not overtake
    // leave it.
    const std::optional<ActiveCallSummary>& shownCall() const { return shownCall_; }
    // A record the info page handed back brings its call along.
    void adoptRecordCall(std::optional<ActiveCallSummary> call);
    // The header's call buttons and their rules, into the page's bar values.
    void fillTopBar(ConversationTopBarConfig& bar) const;
    // New values for both banners.
    void rebuildBanners();

    void onGroupCallChanged(std::optional<ActiveCallSummary> call, bool fromSocket = false);
    void onCallParticipantInvited(const QJsonObject& payload);
    void onCallParticipantJoined(const QJsonObject& payload);
    void onCallParticipantLeft(const QJsonObject& payload);
    void onCallEnded(const QJsonObject& payload);
    void onCallIncoming(const QJsonObject& payload);
    void onMeetingNotice(const QString& code);
    void onMeetingEnded(const MeetingExitNotice& notice);
    void onMeetingControllerChanged(const std::shared_ptr<VoiceMeeting>& meeting);
    // The detail changed: a refresh that began and ended hands its call on,
    // unless a call event came after it began.
    void trackDetailRefresh();
    void onOngoingCallChanged();

    QCoro::Task<void> startVoiceCall();
    QCoro::Task<void> startVideoCall();
    QCoro::Task<void> joinOngoingCall();
    // The meeting card's or banner's Join (message id: the card's): the
    // room of the meeting this device is in, else requestJoinMeeting. Also
    // how a meeting controller asks to show its room.
    QCoro::Task<void> joinMeeting(std::optional<QString> messageId);
    // Joins the group's ongoing meeting unless I asked already or was
    // removed; one join at a time. The room opens, or a toast says that an
    // admin must approve or what failed. The joining flag and message id are
    // cleared however the join ends; a join that threw passes its error on.
    QCoro::Task<void> requestJoinMeeting(std::optional<QString> messageId);
    // Only while the chat is the current route and the meeting not closed.
    void openMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting);
    // The meeting card's state and actions for the list's system events.
    GroupEventScreen meetingEventScreen(bool detailLoaded) const;
    // After the first frame: the detail's first load, then the automatic
    // check-in and its dialog when a record comes back.
    QCoro::Task<void> checkInAfterOpen();
    // The app came back to the foreground: the detail's resume (refresh,
    // meeting, check-in day).
    QCoro::Task<void> onResumed();

    // Cuts every subscription; nothing runs after it.
    void dispose();
    bool isDisposed() const { return disposed_; }

private:
    QString groupId() const;
    // The group record with the shown call.
    GroupConversation shownGroup() const;
    bool isLocked() const;
    void subscribe();
    QCoro::Task<void> startCall(QString type);
    QCoro::Task<void> joinGroupCall();
    void setCallOpening(bool opening);
    // Rebuilds the banners on every change of the process's group session.
    void followGroupSession();
    void showJoinOutcome(const VoiceMeetingLaunch& launch, const GroupDetailViewModel& detail);

    GroupChatCallsHost host_;
    std::shared_ptr<GroupDetailViewModel> detail_;
    std::shared_ptr<GroupChatViewModel> viewModel_;
    GroupChatCallsServices services_;
    std::shared_ptr<OngoingCallParticipants> participants_;
    QPointer<MeetingInProgressBanner> meetingBanner_;
    QPointer<OngoingGroupCallBanner> callBanner_;
    QPointer<AnimatedHeightSlot> callBannerSlot_;
    QList<QMetaObject::Connection> connections_;
    int slotListener_ = -1;
    std::weak_ptr<ActiveGroupCallSession> followedSession_;
    QMetaObject::Connection sessionFollow_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool disposed_ = false;
    bool callOpening_ = false;
    bool joiningMeeting_ = false;
    std::optional<ActiveCallSummary> shownCall_;
    std::optional<QString> joiningMessageId_;
    std::optional<std::chrono::microseconds> lastCallEventAt_;
    // Raised by every call change from the socket; a refresh compares it
    // with the value it began with (times of a clock that did not move are
    // equal, a count is not).
    quint64 callEvents_ = 0;
    std::optional<quint64> refreshBeganAtEvent_;
};

}  // namespace quillo
