#pragma once

#include "lib/meetings/voice_meeting.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>
#include <qcorotask.h>

#include <memory>
#include <optional>

namespace quillo {

class AppRouter;

// The page on which a participant of a running meeting picks group members
// who are not in the room and invites them. The controller and the ids of
// the room's participants are fixed when the page opens. It closes with the
// number of users the server invited; closed without inviting it answers
// nothing. Log tag "[MeetingInviteScreen]".
class MeetingInviteScreen : public QWidget {
    Q_OBJECT
public:
    MeetingInviteScreen(std::shared_ptr<VoiceMeeting> meeting, QSet<QString> excludedIds, QWidget* parent = nullptr);
    ~MeetingInviteScreen() override;

private:
    std::shared_ptr<VoiceMeeting> meeting_;
    QSet<QString> excludedIds_;
};

// Pushes the page on the router and answers the number of users the server
// invited, or none when closed without inviting.
QCoro::Task<std::optional<int>> openMeetingInvite(QPointer<AppRouter> router, std::shared_ptr<VoiceMeeting> meeting,
                                                  QSet<QString> excludedIds);

}  // namespace quillo
