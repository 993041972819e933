#pragma once

#include "lib/meetings/meeting_participant_row_model.h"
#include "lib/meetings/voice_meeting.h"
#include "lib/models/group_types.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>

#include <functional>
#include <memory>

class QVBoxLayout;

namespace quillo {

// Shows the meeting's error toast for a refused or failed action (the room
// gives its own; the controller's lastError, else the generic text).
using MeetingErrorToast = std::function<void(const VoiceMeeting& meeting)>;
// What a participant row's tap opens.
using MeetingParticipantTap = std::function<void(const MeetingRoomParticipant& participant)>;

// Whether I may act on a participant's row: a manager on anyone's but my
// own, and an admin only on members.
bool mayActOnMeetingParticipant(GroupRole myRole, bool isMe, const QString& participantRole);

// The scrolling list of the meeting room: for an owner or admin the raised
// hands and the join requests (each only with entries) with their decisions
// and "Load more", then the participants with their count; for anyone else
// the participant rows alone. Keeps no state: every change of the controller
// rebuilds it.
class VoiceMeetingRequestsPanel : public QScrollArea {
    Q_OBJECT
public:
    // Without a tap routine a row opens the participant action sheet.
    VoiceMeetingRequestsPanel(std::shared_ptr<VoiceMeeting> meeting, MeetingErrorToast showError,
                              MeetingParticipantTap onParticipantTap = {}, QWidget* parent = nullptr);
    ~VoiceMeetingRequestsPanel() override;

    int itemCount() const { return static_cast<int>(items_.size()); }
    QWidget* itemAt(int index) const { return items_.value(index); }
    const std::shared_ptr<VoiceMeeting>& meeting() const { return meeting_; }

private:
    void rebuild();
    void addQueue(const MeetingQueuePage& page, bool raisedHand);
    void add(QWidget* item);
    QCoro::Task<void> review(MeetingParticipant entry, bool approve, bool raisedHand);

    std::shared_ptr<VoiceMeeting> meeting_;
    MeetingErrorToast showError_;
    MeetingParticipantTap onParticipantTap_;
    QWidget* body_;
    QVBoxLayout* column_;
    QList<QWidget*> items_;
};

}  // namespace quillo
