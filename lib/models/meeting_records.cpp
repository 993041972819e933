/*
 * Turns the answers of the meeting endpoints into records and the request records into JSON
 * bodies. The readers lean on the meeting model's lenient helpers, so an odd scalar falls back to
 * a default, while a list of objects with a foreign element fails the read. A join answer is read
 * in two independent halves, the meeting and the connection, and either may be absent without
 * touching the other.
 */
#include "lib/models/meeting_records.h"

#include "lib/models/json_reader.h"

#include <QJsonArray>

namespace quillo {
namespace {

// A value without a text form becomes an empty string, which callers cannot tell from an empty
// text the server sent.
QString textOr(const QJsonObject& json, const char* key)
{
    return jsonTextForm(json.value(QLatin1String(key))).value_or(QString());
}

}  // namespace

MeetingParticipant meetingParticipantFromJson(const QJsonObject& json)
{
    MeetingParticipant participant;
    participant.user = meetingUserOf(json.value(QStringLiteral("user")));
    participant.role = jsonTextForm(json.value(QStringLiteral("role")));
    // A status the enum does not know counts as left instead of failing the whole page.
    participant.status =
        meetingParticipantStatusOf(json.value(QStringLiteral("status"))).value_or(MeetingParticipantStatus::left);
    // Only a JSON true lets the user speak; the text "true" or the number 1 gives false.
    const QJsonValue canSpeak = json.value(QStringLiteral("canSpeak"));
    participant.canSpeak = canSpeak.isBool() && canSpeak.toBool();
    return participant;
}

MeetingParticipantPage meetingParticipantsPageFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MeetingParticipantPage"));
    return {r.objectList(QStringLiteral("items"), &meetingParticipantFromJson),
            jsonTextForm(json.value(QStringLiteral("nextCursor")))};
}

SfuConnectionInfo sfuConnectionInfoFromJson(const QJsonObject& json)
{
    return {textOr(json, "url"), textOr(json, "roomName"), textOr(json, "token")};
}

MeetingJoinResponse MeetingJoinResponse::fromJson(const QJsonObject& json)
{
    // Starts out with the ended placeholder, which stays when "meeting" is missing, null or no
    // object.
    MeetingJoinResponse response;
    const QJsonValue meeting = json.value(QStringLiteral("meeting"));
    if (meeting.isObject()) {
        try {
            response.meeting = parseMeeting(meeting.toObject());
        } catch (const JsonFormatError& error) {
            throw error.within(QStringLiteral("MeetingJoinResponse.meeting"));
        }
    }
    // An object with missing keys still counts as a connection, with empty texts.
    const QJsonValue connection = json.value(QStringLiteral("connection"));
    if (connection.isObject())
        response.connection = sfuConnectionInfoFromJson(connection.toObject());
    return response;
}

MeetingJoinResponse parseMeetingJoinResponse(const QJsonObject& json)
{
    return MeetingJoinResponse::fromJson(json);
}

MeetingInviteResult meetingInviteResultFromJson(const QJsonObject& json)
{
    MeetingInviteResult result;
    const QJsonValue ids = json.value(QStringLiteral("invitedUserIds"));
    if (!ids.isArray())
        return result;
    // An id without a text form keeps its place as an empty string, so the list is as long as the
    // server's.
    for (const QJsonValue& id : ids.toArray())
        result.invitedUserIds.append(jsonTextForm(id).value_or(QString()));
    return result;
}

QJsonObject StartMeetingRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("conversationId"), conversationId},
                       {QStringLiteral("speakMode"), meetingSpeakModeWire(speakMode)},
                       {QStringLiteral("joinMode"), meetingJoinModeWire(joinMode)}};
}

QJsonObject RaiseHandRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("raised"), raised}};
}

QJsonObject ReviewDecision::toJson() const
{
    return QJsonObject{{QStringLiteral("approve"), approve}};
}

// With neither mode set the body is an empty object.
QJsonObject MeetingSettingsUpdate::toJson() const
{
    QJsonObject json;
    if (speakMode)
        json.insert(QStringLiteral("speakMode"), meetingSpeakModeWire(*speakMode));
    if (joinMode)
        json.insert(QStringLiteral("joinMode"), meetingJoinModeWire(*joinMode));
    return json;
}

}  // namespace quillo
