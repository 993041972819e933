#pragma once

#include "lib/meetings/meeting_participant_row_model.h"
#include "lib/meetings/views/voice_meeting_requests_panel.h"

#include <QColor>
#include <QVariant>
#include <QWidget>
#include <qcorotask.h>

#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;

namespace quillo {

struct MeetingParticipantActions {
    std::function<void()> onMute;
    std::function<void()> onInviteToSpeak;
    std::function<void()> onRemove;
};

// What a manager may do to one participant: mute or invite to speak, and
// remove from the meeting (without a confirmation), or cancel. Each action
// closes the sheet first and then runs. Holds the row it was opened with.
class MeetingParticipantActionSheet : public QWidget {
    Q_OBJECT
public:
    MeetingParticipantActionSheet(MeetingParticipantRowModel row, MeetingParticipantActions actions,
                                  bool showSpeakAction, bool showRemoveAction, QWidget* parent = nullptr);

    const MeetingParticipantRowModel& row() const { return row_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* stateLabel() const { return state_; }
    // Mute or Invite to speak; null when not shown.
    QAbstractButton* speakAction() const { return speak_; }
    QAbstractButton* removeAction() const { return remove_; }
    QAbstractButton* cancelButton() const { return cancel_; }
    QWidget* divider() const { return divider_; }

private:
    void run(const std::function<void()>& action);

    MeetingParticipantRowModel row_;
    MeetingParticipantActions actions_;
    QLabel* name_ = nullptr;
    QLabel* state_ = nullptr;
    QAbstractButton* speak_ = nullptr;
    QAbstractButton* remove_ = nullptr;
    QAbstractButton* cancel_ = nullptr;
    QWidget* divider_ = nullptr;
};

// Black at 45 %, 60 % in the dark theme.
QColor meetingParticipantSheetBarrier(bool dark);

// Shows the sheet over the window of `anchor`, at most 560 px wide over a
// black barrier; completes when it closes.
QCoro::Task<QVariant> showParticipantActionSheet(QWidget* anchor, MeetingParticipantRowModel row,
                                                 MeetingParticipantActions actions, bool showSpeakAction = true,
                                                 bool showRemoveAction = true);

// The room's tap on a participant row: the rule once more, then the sheet
// whose actions call the controller with the participant's identity; a
// refused or failed call shows the error toast.
void openParticipantActions(QWidget* anchor, const std::shared_ptr<VoiceMeeting>& meeting,
                            const MeetingRoomParticipant& participant, MeetingErrorToast showError);

}  // namespace quillo
