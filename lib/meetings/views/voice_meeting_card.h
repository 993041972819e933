#pragma once

#include "lib/messages/views/group_system_event_item.h"
#include "lib/messages/views/painted_part.h"
#include "lib/messages/views/system_message_row.h"

#include <QString>

#include <memory>

namespace quillo {

class AppRouter;

// What the card of a voice meeting event shows, from its values. The meeting
// record is read as far as the card needs it: its `id`, `status` ("ENDED"
// once over), `participantCount` (else the length of `participants`) and my
// participation (`myParticipation`, a status text or a map with `status`:
// "REQUESTED" while an admin decides, "REMOVED" once taken out). The message
// names its meeting by `meetingId` (any current meeting when it names none);
// before the group's detail is loaded the event's own `status` decides.
struct VoiceMeetingCardState {
    enum class Action { None, Join, Return };
    QString starterName;
    QString line;        // ⟨starter⟩ " started a voice meeting"
    QString statusLine;  // "In progress · 3 participants"
    QString buttonLabel;
    Action action = Action::None;
    bool busy = false;  // the running join started from this card
};
VoiceMeetingCardState voiceMeetingCardState(const VoiceMeetingCardInputs& inputs, const AppLocalizations& texts);

// The card of a voice meeting event in a group chat: the event row with the
// starter's name in bold, then a card with the starter's avatar and name,
// the meeting's state and participant count, and its one button.
class VoiceMeetingCard : public PaintedPart {
public:
    VoiceMeetingCard(VoiceMeetingCardInputs inputs, PartContext context);

    const VoiceMeetingCardState& state() const { return state_; }
    QString accessibleName() const override;

protected:
    QSize layout(int width) override;
    void paintPart(QPainter& painter) override;

private:
    VoiceMeetingCardInputs inputs_;
    VoiceMeetingCardState state_;
    GroupSystemEventRow row_;
    QRect card_;
    QRect avatar_;
    QRect name_;
    QRect status_;
    QRect button_;
};

// Installs the card behind groupSystemEventItem.
void installMeetingsRoutes(AppRouter& router);

}  // namespace quillo
