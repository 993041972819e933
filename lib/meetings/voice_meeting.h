#pragma once

#include "lib/base/clock.h"
#include "lib/base/completer.h"
#include "lib/meetings/meeting_media.h"
#include "lib/models/group_conversation.h"
#include "lib/models/meeting.h"
#include "lib/models/meeting_records.h"
#include "lib/transport/http/api_error.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class CallService;
class MeetingRepository;
class PermissionService;

// How a meeting join ended: the room is ready, the admins must approve first,
// or it failed.
enum class VoiceMeetingLaunchStatus { roomReady, awaitingApproval, failed };
// How the user left the meeting screen.
enum class VoiceMeetingScreenExit { ended, left, minimized };
// The state a participant row of the room shows.
enum class VoiceMeetingParticipantStatus { speaking, micOn, listening, handRaised };
// The look of a room control button.
enum class VoiceMeetingControlEmphasis { primary, warning, danger, neutral };
// "TypeName.member" of each.
QString toString(VoiceMeetingLaunchStatus status);
QString toString(VoiceMeetingScreenExit exit);
QString toString(VoiceMeetingParticipantStatus status);
QString toString(VoiceMeetingControlEmphasis emphasis);

// A meeting of the group ended or was left: the meeting card's message and,
// when the server gave them, the duration and the participant count.
struct MeetingExitNotice {
    QString messageId;
    std::optional<qint64> durationSec;
    std::optional<qint64> participantCount;
    bool operator==(const MeetingExitNotice&) const = default;
};

// An owner's or admin's review queue: the users, the next page's cursor and
// whether its first page or a further page is loading.
struct MeetingQueuePage {
    QList<MeetingParticipant> items;
    std::optional<QString> nextCursor;
    bool refreshing = false;
    bool loadingMore = false;

    struct Changes {
        std::optional<QList<MeetingParticipant>> items;
        std::optional<bool> refreshing;
        std::optional<bool> loadingMore;
        bool clearCursor = false;
    };
    MeetingQueuePage copyWith(const Changes& changes) const;
    bool operator==(const MeetingQueuePage&) const = default;
};

// The controller of the one voice meeting the user is in on this device. It
// holds the meeting record, connects the meeting's audio through its
// MeetingMedia, keeps the shown participants (the server's joined list
// merged with the room's live rows), an owner's or admin's two review
// queues (raised hands, join requests), runs the foreground call service
// while the meeting is open, and leaves and closes the meeting. Every state
// change ends with `changed`. At most one controller is the process's
// active meeting (the slot of activeMeetingIfJoined); the group detail owns
// it. Closing happens once; a closed controller never opens again. Log tag
// "[VoiceMeeting]".
class VoiceMeeting : public QObject, public std::enable_shared_from_this<VoiceMeeting> {
    Q_OBJECT
public:
    // A newer record of the meeting that the controller learnt itself (the
    // records the group side gives it are told back too).
    using MeetingChanged = std::function<void(const Meeting& meeting)>;
    // The meeting ended under the controller (meeting id; message id,
    // duration, participant count).
    using MeetingClosed =
        std::function<void(const QString& meetingId, std::optional<QString> messageId,
                           std::optional<qint64> durationSec, std::optional<qint64> participantCount)>;

    // Without media the meeting never dials: its activation shows the
    // connect error. The clock runs the connect-error timer (the app's when
    // none); the call service, when given, gets the end-request routine at
    // once and the foreground service while the audio runs.
    VoiceMeeting(GroupConversation group, std::shared_ptr<MeetingMedia> media, MeetingChanged onMeetingChanged,
                 MeetingClosed onMeetingClosed, std::shared_ptr<MeetingRepository> meetings,
                 MeetingJoinResponse response, std::shared_ptr<CallService> callService = {}, Clock* clock = nullptr);
    ~VoiceMeeting() override;

    const QString& meetingId() const { return meeting_.id; }
    const QString& conversationId() const { return conversationId_; }
    const Meeting& meeting() const { return meeting_; }
    const GroupConversation& group() const { return group_; }
    // The connection the join answered with (URL, room name, token).
    const std::optional<SfuConnectionInfo>& connection() const { return connection_; }
    const std::shared_ptr<MeetingMedia>& media() const { return media_; }

    // Once: takes the app-wide slot and the in-call flag, refreshes the
    // participants, connects the audio (the connect error at once without a
    // connection or media) and, for an owner or admin, loads the queues.
    // Runs on without being awaited.
    void activate();
    bool activated() const { return active_; }
    QCoro::Task<void> connectMedia(SfuConnectionInfo connection);
    // The connect error's Retry: a new join and a new connect.
    QCoro::Task<void> retryConnect();
    // Once: gives up the slot, leaves on the server when asked, disconnects
    // the media, stops the call service while it is still this meeting's,
    // and marks my state REMOVED when asked. Never raises.
    QCoro::Task<void> close(bool leaveOnServer = false, bool markRemoved = false);
    // The newer record of this meeting; another meeting's is ignored. An
    // ongoing meeting I am in refreshes its participants when asked; one
    // that ended, or that I left or only asked to join, closes the
    // controller without leaving (an ended one also tells the
    // meeting-closed callback).
    void applyMeeting(const Meeting& meeting, bool refreshParticipants = false);
    void setMeeting(const Meeting& meeting, bool notify);
    // Everyone was muted: a member's open microphone goes off.
    QCoro::Task<void> applyMuteAll();
    // The server's joined participants, every page; only the newest refresh
    // applies.
    QCoro::Task<void> refreshParticipants();
    // An owner's or admin's review queues: the first pages with reset, else
    // the next pages. Both are replaced only when both load.
    QCoro::Task<void> loadQueues(bool reset = false);
    // Leaves on the server and closes here at the same time; false when
    // either failed (lastError then holds the error).
    QCoro::Task<bool> leave();
    // One leave per meeting id in the process: a running one is shared.
    QCoro::Task<bool> leaveOnce();
    // Completes once every running leave of the process is done.
    static QCoro::Task<void> awaitPendingLeaves();
    // Drops a stored lastError and notifies; nothing without one.
    void clearError();

    // ---- the actions of the open room ------------------------------------
    // Each runs only while its busy flag (or reviewingUserId) is clear; a
    // refused one changes nothing and, where it answers, answers false.
    // Every one but the speaker toggle clears lastError when it starts; a
    // failure is stored there (none when it is no API error) and notified.

    // The system's microphone check of toggleMicrophone; without one the
    // app's registered service answers, and without that the microphone is
    // not allowed.
    void setPermissions(std::shared_ptr<PermissionService> permissions) { permissions_ = std::move(permissions); }
    // Only while the media is connected. Turning on: a member who may not
    // speak raises or lowers the hand instead; otherwise the system's
    // permission, the server's consent (setMic, once more 1 s later after
    // 409 or 503), the SFU's publish right (connectFailed when it never
    // comes) and then the microphone. Turning off mutes it.
    QCoro::Task<void> toggleMicrophone();
    // Raises my hand, or lowers it when it is raised; the answered record
    // becomes the meeting.
    QCoro::Task<void> toggleHand();
    // The loudspeaker route; speakerOn flips only when the route answered.
    QCoro::Task<bool> toggleSpeaker();
    // Approves or rejects a raised hand or a join request. An entry that is
    // already gone (404) counts as done; both drop it from its queue here.
    QCoro::Task<bool> reviewRequest(MeetingParticipant entry, bool approve, bool raisedHand);
    // One of the repository's per-participant requests (meeting id, user id).
    using ParticipantAction = QCoro::Task<void> (MeetingRepository::*)(QString meetingId, QString userId);
    // Runs it for the user, sharing reviewingUserId with the reviews; the
    // lists change only through the server's events.
    QCoro::Task<bool> runParticipantAction(QString userId, ParticipantAction action);
    QCoro::Task<bool> removeParticipant(QString userId);
    QCoro::Task<bool> inviteToSpeak(QString userId);
    QCoro::Task<bool> muteParticipant(QString userId);
    // Ends the meeting for everyone, tells the meeting-closed callback (no
    // duration) and closes without a leave.
    QCoro::Task<bool> endMeeting();
    // Everyone but the owner and admins loses the microphone; shares
    // settingsBusy with updateSettings.
    QCoro::Task<bool> muteEveryone();
    // Sends only the modes given.
    QCoro::Task<bool> updateSettings(std::optional<MeetingJoinMode> joinMode,
                                     std::optional<MeetingSpeakMode> speakMode);
    // Invites group members: the ids the server invited, or none (an empty
    // list sends nothing; a failure is stored and notified).
    QCoro::Task<std::optional<QStringList>> invite(QStringList userIds);
    // Stores `queue` without the user's entries back as raisedHands when it
    // is that queue, else as joinRequests.
    void dropQueueEntry(const MeetingQueuePage& queue, const QString& userId);
    // One less in the meeting's counter of that queue, never below 0; no
    // change without counters. Stored without a notification.
    void decrementQueueCount(MeetingParticipantList queue);

    bool active() const { return active_; }
    bool closed() const { return closed_; }
    // Closed with a leave.
    bool left() const { return left_; }
    // Closed because an admin removed me.
    bool removed() const { return removed_; }
    // Not closed.
    bool isActive() const { return !closed_; }
    bool mediaConnected() const { return mediaConnected_; }
    bool connectFailed() const { return connectFailed_; }
    bool openedElsewhere() const { return openedElsewhere_; }
    bool micEnabled() const { return micEnabled_; }
    bool micBusy() const { return micBusy_; }
    bool handBusy() const { return handBusy_; }
    bool settingsBusy() const { return settingsBusy_; }
    bool endBusy() const { return endBusy_; }
    bool leaving() const { return leaving_; }
    bool speakerOn() const { return speakerOn_; }
    const std::optional<QString>& reviewingUserId() const { return reviewingUserId_; }
    const std::optional<ApiError>& lastError() const { return lastError_; }
    const std::optional<QDateTime>& joinedAt() const { return joinedAt_; }
    const QList<MeetingRoomParticipant>& roomParticipants() const { return roomParticipants_; }
    const QList<MeetingParticipant>& restParticipants() const { return restParticipants_; }
    const QList<MeetingRoomParticipant>& participants() const { return participants_; }
    int participantsGeneration() const { return participantsGeneration_; }
    const MeetingQueuePage& raisedHands() const { return raisedHands_; }
    const MeetingQueuePage& joinRequests() const { return joinRequests_; }
    // The raised hands seen in the room, by user id, in the order stored.
    const QList<QPair<QString, MeetingParticipant>>& roomHands() const { return roomHands_; }
    bool isManager() const { return group_.isOwnerOrAdmin(); }

    // What the controller calls when its room is to be shown (may be none).
    void setOpenRoom(std::function<void()> openRoom) { openRoom_ = std::move(openRoom); }
    bool hasOpenRoom() const { return static_cast<bool>(openRoom_); }
    // The app's way back into the meeting: runs the open-room callback.
    void requestRoom();

    // Of the media.
    void onRoomParticipants(const QList<MeetingRoomParticipant>& rows);
    void onPublishPermissionChanged(bool canPublish);
    void onMediaConnectionChanged(bool connected, std::optional<QString> reason);

    // The shown list: the server's items (a room row where there is one),
    // then the room rows the server does not list, sorted.
    void rebuildParticipants();
    MeetingRoomParticipant participantFromRest(const MeetingParticipant& item) const;
    static bool compareParticipants(const MeetingRoomParticipant& a, const MeetingRoomParticipant& b);
    void syncRaisedHands(const QList<MeetingRoomParticipant>& previous, const QList<MeetingRoomParticipant>& next);
    QList<MeetingParticipant> mergeRaisedHands(const QList<MeetingParticipant>& queue) const;

signals:
    void changed();

private:
    QCoro::Task<void> activateSteps(std::shared_ptr<VoiceMeeting> keep);
    QCoro::Task<MeetingQueuePage> loadQueuePage(MeetingParticipantList list, MeetingQueuePage queue, bool reset);
    QCoro::Task<void> runLeave(std::shared_ptr<VoiceMeeting> keep, quint64 key, Completer<bool> done);
    QCoro::Task<bool> leaveRequest(std::shared_ptr<MeetingRepository> meetings, QString meetingId);
    QCoro::Task<void> closeDetached();
    QCoro::Task<void> leaveOnEndRequest();
    QCoro::Task<void> toggleMicrophoneOn();
    QCoro::Task<void> toggleMicrophoneOff();
    QCoro::Task<bool> microphoneAllowed();
    QCoro::Task<void> requestMicrophone();
    void storeFailure(const QString& what, std::exception_ptr failure);
    void notify();
    QString myUserId() const;
    bool removeRoomHand(const QString& userId);

    GroupConversation group_;
    QString conversationId_;
    std::shared_ptr<MeetingMedia> media_;
    MeetingChanged onMeetingChanged_;
    MeetingClosed onMeetingClosed_;
    std::shared_ptr<MeetingRepository> meetings_;
    std::shared_ptr<CallService> callService_;
    std::shared_ptr<PermissionService> permissions_;
    int endRequestRegistration_ = 0;
    Clock* clock_ = nullptr;
    Meeting meeting_;
    std::optional<SfuConnectionInfo> connection_;
    std::function<void()> openRoom_;
    QList<MeetingRoomParticipant> roomParticipants_;
    QList<MeetingParticipant> restParticipants_;
    QList<MeetingRoomParticipant> participants_;
    int participantsGeneration_ = 0;
    MeetingQueuePage raisedHands_;
    MeetingQueuePage joinRequests_;
    QList<QPair<QString, MeetingParticipant>> roomHands_;
    bool active_ = false;
    bool closed_ = false;
    bool left_ = false;
    bool removed_ = false;
    bool mediaConnected_ = false;
    bool connectFailed_ = false;
    bool openedElsewhere_ = false;
    bool micEnabled_ = false;
    bool micBusy_ = false;
    bool handBusy_ = false;
    bool settingsBusy_ = false;
    bool endBusy_ = false;
    bool leaving_ = false;
    bool speakerOn_ = false;
    std::optional<QString> reviewingUserId_;
    std::optional<ApiError> lastError_;
    std::optional<QDateTime> joinedAt_;
    std::unique_ptr<ClockTimer> errorTimer_;
};

struct VoiceMeetingLaunch {
    VoiceMeetingLaunchStatus status = VoiceMeetingLaunchStatus::failed;
    // Only with roomReady, and even then possibly none.
    std::shared_ptr<VoiceMeeting> meeting;
};

// The process's active meeting: written only by a controller's activation
// (set) and its close (cleared while it holds that controller). It does not
// keep the controller alive: its group detail owns it.
std::weak_ptr<VoiceMeeting>& activeVoiceMeeting();
// The meeting in the app-wide slot unless it has been closed; else none.
std::shared_ptr<VoiceMeeting> activeMeetingIfJoined();

// The meeting pages as other features open them; the meetings' views install
// the openers with their routes. The meeting screen's push completes with
// how it was left (none when it closed without a choice); the room is pushed
// without waiting for it.
using VoiceMeetingScreenOpener =
    std::function<QCoro::Task<std::optional<VoiceMeetingScreenExit>>(std::shared_ptr<VoiceMeeting>)>;
using VoiceMeetingRoomOpener = std::function<void(std::shared_ptr<VoiceMeeting>)>;
void setVoiceMeetingScreenOpener(VoiceMeetingScreenOpener opener);
void setVoiceMeetingRoomOpener(VoiceMeetingRoomOpener opener);
// None at once without an installed page.
QCoro::Task<std::optional<VoiceMeetingScreenExit>> openVoiceMeetingScreen(std::shared_ptr<VoiceMeeting> meeting);
// Nothing without an installed page or for a closed meeting.
void openVoiceMeetingRoom(const std::shared_ptr<VoiceMeeting>& meeting);

}  // namespace quillo

Q_DECLARE_METATYPE(std::shared_ptr<quillo::VoiceMeeting>)
Q_DECLARE_METATYPE(quillo::MeetingExitNotice)
