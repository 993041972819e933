#pragma once

#include "lib/models/group_conversation.h"
#include "lib/models/meeting.h"
#include "lib/models/meeting_records.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quillo {

class MeetingRepository;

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

// The controller of one joined voice meeting on this device. The meeting's
// media does not run on this desktop yet: the controller keeps the joined
// record and the connection the server handed out, takes the app-wide
// meeting slot and the in-call flag while it lives, and leaves the meeting
// on the server when it is closed so. Closing happens once; a closed
// controller never opens again. Log tag "[VoiceMeeting]".
class VoiceMeeting : public QObject, public std::enable_shared_from_this<VoiceMeeting> {
    Q_OBJECT
public:
    // A newer record of the meeting that the controller learnt itself (the
    // records the group side gives it are not told back).
    using MeetingChanged = std::function<void(const Meeting& meeting)>;
    // The meeting ended under the controller (meeting id; message id,
    // duration, participant count).
    using MeetingClosed =
        std::function<void(const QString& meetingId, std::optional<QString> messageId,
                           std::optional<qint64> durationSec, std::optional<qint64> participantCount)>;

    VoiceMeeting(GroupConversation group, std::shared_ptr<QObject> media, MeetingChanged onMeetingChanged,
                 MeetingClosed onMeetingClosed, std::shared_ptr<MeetingRepository> meetings,
                 MeetingJoinResponse response);
    ~VoiceMeeting() override;

    const QString& meetingId() const { return meeting_.id; }
    const QString& conversationId() const { return conversationId_; }
    const Meeting& meeting() const { return meeting_; }
    const GroupConversation& group() const { return group_; }
    // The connection the join answered with (URL, room name, token).
    const std::optional<SfuConnectionInfo>& connection() const { return connection_; }

    // Takes the app-wide meeting slot, raises the in-call flag and records
    // the connection; for an owner or admin also loads the review queues.
    void activate();
    bool activated() const { return activated_; }
    // Once: marks the controller closed, gives up the slot and the in-call
    // flag, marks my state REMOVED when asked and notifies at once; then
    // leaves the meeting on the server when asked (a failure is logged).
    // Completes when the leave has been answered.
    QCoro::Task<void> close(bool leaveOnServer = false, bool markRemoved = false);
    // The newer record of this meeting; another meeting's is ignored. An
    // ongoing meeting I am in reloads its participants when asked; one that
    // ended, or that I left or only asked to join, closes the controller
    // without leaving (an ended one also tells the meeting-closed callback).
    void applyMeeting(const Meeting& meeting, bool refreshParticipants = false);
    // Everyone was muted: a member's microphone goes off (none runs yet).
    void applyMuteAll();
    // An owner's or admin's review queues reload (from the first page).
    void loadQueues(bool fromFirstPage = true);

    // Closing has begun (and stays set).
    bool closed() const { return closed_; }
    // The leave is still on its way.
    bool closing() const { return closing_; }
    // Closed with a leave on the server.
    bool left() const { return left_; }
    // Closed because an admin removed me.
    bool removed() const { return removed_; }
    // Neither closed nor left.
    bool isActive() const { return !closed_; }
    // The meeting's screens as the stand-in pages close it: ended (closed
    // without leaving) and left (closed with a leave).
    void markClosed();
    void markLeft();

    // What the controller calls when its room is to be shown (may be none).
    void setOpenRoom(std::function<void()> openRoom) { openRoom_ = std::move(openRoom); }
    bool hasOpenRoom() const { return static_cast<bool>(openRoom_); }
    // The app's way back into the meeting: runs the open-room callback.
    void requestRoom();

    // Counts of the work the media and the queues would do (tests).
    int participantLoads() const { return participantLoads_; }
    int queueLoads() const { return queueLoads_; }
    int muteAllCount() const { return muteAllCount_; }

    // Completes once every controller whose leave is on its way is done.
    static QCoro::Task<void> waitForClosingMeetings();

signals:
    void changed();

private:
    QCoro::Task<void> leave(std::shared_ptr<MeetingRepository> meetings, QString meetingId);

    GroupConversation group_;
    QString conversationId_;
    std::shared_ptr<QObject> media_;
    MeetingChanged onMeetingChanged_;
    MeetingClosed onMeetingClosed_;
    std::shared_ptr<MeetingRepository> meetings_;
    Meeting meeting_;
    std::optional<SfuConnectionInfo> connection_;
    std::function<void()> openRoom_;
    bool activated_ = false;
    bool closed_ = false;
    bool closing_ = false;
    bool left_ = false;
    bool removed_ = false;
    int participantLoads_ = 0;
    int queueLoads_ = 0;
    int muteAllCount_ = 0;
};

struct VoiceMeetingLaunch {
    VoiceMeetingLaunchStatus status = VoiceMeetingLaunchStatus::failed;
    // Only with roomReady, and even then possibly none.
    std::shared_ptr<VoiceMeeting> meeting;
};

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
