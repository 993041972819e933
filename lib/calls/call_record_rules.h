#pragma once

#include "lib/models/call_records.h"
#include "lib/models/user_summary.h"
#include "lib/transport/api/call_meeting_records.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace quillo {

class Clock;

// The rules on call records that the call sessions, the incoming-call path
// and the group calls share; each exists once, here.

// How long an invitation rings: an older one is no longer fresh.
inline constexpr std::chrono::seconds kCallInviteLifetime{45};

// The object entries of a create or join answer's `connection.iceServers`,
// as they stand, for the first peer connection; anything else gives none.
QList<QVariantMap> iceServersFromConnection(const QJsonValue& connection);

// The servers of a `getIceServers` answer in the same form, for the media
// layer.
QList<QVariantMap> iceServerMaps(const QList<IceServerConfig>& servers);

// The `userId` of the first participant, in list order, whose id is a
// non-empty text other than mine (any id when mine is unknown or empty) and
// whose status is exactly "INVITED" or "JOINED"; none otherwise. Records
// and JSON maps are read by the same keys.
std::optional<QString> findPeerUserId(const QList<CallParticipant>& participants,
                                      const std::optional<QString>& myUserId);
std::optional<QString> findPeerUserId(const QJsonArray& participants, const std::optional<QString>& myUserId);

// The payload's `call` object when it has one, else the payload itself when
// it is an object, as a call record; none for an empty `id` or a payload
// that does not read as a call.
std::optional<CallRecord> callRecordFromPayload(const QJsonValue& payload);

// "ENDED", "MISSED", "REJECTED" or "CANCELLED", in any case, around spaces.
bool isClosedCallStatus(const QString& status);
bool isClosedCallStatus(const CallRecord& call);

// The `invitedAt` of the first participant with the user's id whose status,
// upper-cased, is "INVITED"; none otherwise.
std::optional<QDateTime> invitedAtOf(const CallRecord& call, const QString& userId);
// The call lists the user as "INVITED" (upper-cased).
bool isInvited(const CallRecord& call, const QString& userId);
// The participant's `invitedAt`, else the call's `createdAt`, lies less than
// 45 s before the clock's wall time (a time ahead of it counts as fresh);
// false with neither.
bool hasFreshInvite(const CallRecord& call, const CallParticipant& participant, const Clock& clock);

// The caller's summary for the incoming screen: the initiator's entry when
// it carries a user, else the first entry that does. Without any embedded
// user: the initiator id as id and name, or an empty id and "Unknown".
UserSummary memberSummaryById(const CallRecord& call);
// The same mapping for one participant: its user, else its `userId`.
UserSummary participantUserSummary(const CallParticipant& participant);

}  // namespace quillo
