#pragma once

#include "lib/models/group_types.h"
#include "lib/transport/api/group_records.h"

#include <QDateTime>
#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

namespace quillo {

class Clock;

// A member of a group's members page as the group call pickers show it: the
// trimmed display name, else the trimmed nickname, else the id; the role
// lower-cased (owner, admin, else member); a remark makes a friend; a
// deleted account keeps neither name, remark, nickname, picture nor
// presence.
GroupMember groupCallMemberFromEntry(const GroupMemberDto& entry);

// The user id of an entry: its "userId", else its "id", else empty.
QString groupCallEntryUserId(const GroupMemberDto& entry);

// Whether the entry's part in the group's running call is an invitation.
bool isInvitedToGroupCall(const GroupMemberDto& entry);

// The invitations of a page still ringing at `now`: user id → invitation
// time (now when the server gives none), each younger than 45 s.
QHash<QString, QDateTime> groupCallInvitationsOf(const GroupMembersPage& page, const QDateTime& now);

inline constexpr std::chrono::seconds kGroupCallInvitationLifetime{45};

// The members of a page, each by `groupCallMemberFromEntry`.
QList<GroupMember> groupCallMembersOf(const GroupMembersPage& page);

// Whether a further page follows this one.
bool hasNextGroupCallPage(const GroupMembersPage& page);

// The process's clock (which a test may replace) as the pickers hold a clock.
std::shared_ptr<Clock> processGroupCallClock();

}  // namespace quillo
