#include "lib/transport/api/call_meeting_records.h"

#include "lib/models/json_reader.h"
#include "lib/models/json_writer.h"

#include <QJsonArray>

namespace quillo {

QJsonObject CreateCallRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("type"), type}, {QStringLiteral("conversationId"), conversationId}};
    if (inviteeIds)
        json.insert(QStringLiteral("inviteeIds"), QJsonArray::fromStringList(*inviteeIds));
    return json;
}

CallJoinResponse CallJoinResponse::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("CallJoinResponse"));
    return {r.nested(QStringLiteral("call"), callRecordFromJson), r.nestedObject(QStringLiteral("connection"))};
}

QJsonObject LeaveCallRequest::toJson() const
{
    QJsonObject json;
    insertIfPresent(json, "durationSec", durationSec);
    return json;
}

CallConnectedEvent CallConnectedEvent::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("CallConnectedEvent"));
    return {r.textForm(QStringLiteral("callId")), r.timestamp(QStringLiteral("connectedAt")),
            r.timestamp(QStringLiteral("serverTime"))};
}

namespace {

IceServer iceServerFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("IceServer"));
    IceServer server;
    const QJsonValue urls = r.value(QStringLiteral("urls"));
    if (urls.isArray()) {
        for (const QJsonValue& url : urls.toArray()) {
            if (url.isString())
                server.urls.append(url.toString());
        }
    } else if (urls.isString()) {
        server.urls.append(urls.toString());
    }
    server.username = r.text(QStringLiteral("username"));
    server.credential = r.text(QStringLiteral("credential"));
    return server;
}

}  // namespace

IceServers iceServersFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("IceServers"));
    return {r.objectList(QStringLiteral("iceServers"), iceServerFromJson)};
}

QJsonObject StartMeetingRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("conversationId"), conversationId},
                       {QStringLiteral("speakMode"), speakMode},
                       {QStringLiteral("joinMode"), joinMode}};
}

MeetingJoinResponse MeetingJoinResponse::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MeetingJoinResponse"));
    return {r.nested(QStringLiteral("meeting"), &Meeting::fromJson), r.nestedObject(QStringLiteral("connection"))};
}

MeetingParticipantsPage meetingParticipantsPageFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MeetingParticipantsPage"));
    return {r.objectList(QStringLiteral("items"), [](const QJsonObject& item) { return item; }),
            r.text(QStringLiteral("nextCursor"))};
}

MeetingInviteResult meetingInviteResultFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MeetingInviteResult"));
    return {r.idList(QStringLiteral("invitedUserIds"))};
}

QJsonObject RaiseHandRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("raised"), raised}};
}

QJsonObject ReviewDecision::toJson() const
{
    return QJsonObject{{QStringLiteral("approve"), approve}};
}

QJsonObject MeetingSettingsUpdate::toJson() const
{
    QJsonObject json;
    insertIfPresent(json, "speakMode", speakMode);
    insertIfPresent(json, "joinMode", joinMode);
    return json;
}

}  // namespace quillo
