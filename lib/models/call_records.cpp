/*
 * Builds call records from JSON and writes the body that names several users. Each parser wraps
 * its object in a JsonReader labelled with the record's name, stores the fields the record has and
 * passes other known keys to the reader's ignore functions, so they never reach the result. A full
 * call record keeps its participants through callParticipantFromJson, while the active call
 * summary runs its list through a checker and throws the outcome away.
 */
#include "lib/models/call_records.h"

#include "lib/models/json_reader.h"

#include <QJsonArray>

namespace quillo {

namespace {

// Participants of an active call are checked for shape and dropped.
QJsonObject checkActiveCallParticipant(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ActiveCallParticipant"));
    for (const char* key : {"id", "nickname", "displayName", "avatarUrl", "bio"})
        r.ignoreText(QLatin1String(key));
    r.ignoreTimestamp(QStringLiteral("deletedAt"));
    // The return value only gives objectList an element to collect; the one caller discards the
    // list.
    return json;
}

}  // namespace

CallParticipant callParticipantFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("CallParticipant"));
    CallParticipant participant;
    // Every field here is optional, so a participant without an id or user is still returned and
    // readers must test each one.
    participant.id = r.text(QStringLiteral("id"));
    participant.userId = r.text(QStringLiteral("userId"));
    participant.status = r.text(QStringLiteral("status"));
    participant.invitedAt = r.timestamp(QStringLiteral("invitedAt"));
    participant.user = r.nested(QStringLiteral("user"), userBriefDtoFromJson);
    r.ignoreText(QStringLiteral("callId"));
    r.ignoreTimestamp(QStringLiteral("joinedAt"));
    r.ignoreTimestamp(QStringLiteral("leftAt"));
    // The three keys are handed over as one group of alternatives, not as three separate fields.
    r.ignoreFirstPresentText(
        {QStringLiteral("rejectReason"), QStringLiteral("declineReason"), QStringLiteral("reason")});
    return participant;
}

CallRecord callRecordFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("CallRecord"));
    CallRecord call;
    // The id is a plain string, so a missing one shows as empty, while the texts below stay none
    // when absent.
    call.id = r.textOr(QStringLiteral("id"), QString());
    call.conversationId = r.text(QStringLiteral("conversationId"));
    call.initiatorId = r.text(QStringLiteral("initiatorId"));
    call.type = r.text(QStringLiteral("type"));
    call.mode = r.text(QStringLiteral("mode"));
    call.status = r.text(QStringLiteral("status"));
    call.answeredAt = r.timestamp(QStringLiteral("answeredAt"));
    call.connectedAt = r.timestamp(QStringLiteral("connectedAt"));
    call.durationSec = r.flexibleInteger(QStringLiteral("durationSec"));
    call.createdAt = r.timestamp(QStringLiteral("createdAt"));
    call.participants = r.objectList(QStringLiteral("participants"), callParticipantFromJson);
    r.ignoreText(QStringLiteral("roomName"));
    r.ignoreText(QStringLiteral("mediaCluster"));
    r.ignoreTimestamp(QStringLiteral("endedAt"));
    r.ignoreFirstPresentText({QStringLiteral("endReason"), QStringLiteral("reason")});
    return call;
}

ActiveCallSummary activeCallSummaryFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ActiveCallSummary"));
    ActiveCallSummary call;
    call.id = r.textOr(QStringLiteral("id"), QString());
    call.initiatorId = r.textOr(QStringLiteral("initiatorId"), QString());
    // Texts of the summary have fallbacks instead of none: an object holding only an id gives type
    // "AUDIO" and an empty initiatorId and status. The fallback matches the struct's own default.
    call.type = r.textOr(QStringLiteral("type"), QStringLiteral("AUDIO"));
    call.status = r.textOr(QStringLiteral("status"), QString());
    call.connectedAt = r.timestamp(QStringLiteral("connectedAt"));
    // Taken from its own key and never counted from the participants list, so the two may differ.
    call.participantCount = r.integer(QStringLiteral("participantCount"));
    r.ignoreText(QStringLiteral("mode"));
    r.ignoreTimestamp(QStringLiteral("createdAt"));
    r.ignoreTimestamp(QStringLiteral("answeredAt"));
    (void)r.objectList(QStringLiteral("participants"), checkActiveCallParticipant);
    return call;
}

QJsonObject UserIdsRequest::toJson() const
{
    // An empty list still writes the key, giving {"userIds": []}.
    return QJsonObject{{QStringLiteral("userIds"), QJsonArray::fromStringList(userIds)}};
}

}  // namespace quillo
