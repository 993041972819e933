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
    const QJsonObject call = r.nestedObject(QStringLiteral("call")).value_or(QJsonObject());
    CallJoinResponse response;
    try {
        response.call = callRecordFromJson(call);
    } catch (const JsonFormatError& error) {
        throw error.within(QStringLiteral("CallJoinResponse.call"));
    }
    response.connection = r.value(QStringLiteral("connection"));
    return response;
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

std::optional<QString> textOrNone(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

IceServer iceServerFromJson(const QJsonObject& json)
{
    IceServer server;
    const QJsonValue urls = json.value(QStringLiteral("urls"));
    if (urls.isArray()) {
        for (const QJsonValue& url : urls.toArray()) {
            if (url.isString())
                server.urls.append(url.toString());
        }
    } else if (urls.isString()) {
        server.urls.append(urls.toString());
    }
    server.username = textOrNone(json.value(QStringLiteral("username")));
    server.credential = textOrNone(json.value(QStringLiteral("credential")));
    return server;
}

}  // namespace

QJsonObject IceServer::toJson() const
{
    QJsonObject json{{QStringLiteral("urls"), QJsonArray::fromStringList(urls)}};
    if (username)
        json.insert(QStringLiteral("username"), *username);
    if (credential)
        json.insert(QStringLiteral("credential"), *credential);
    return json;
}

IceServers iceServersFromJson(const QJsonObject& json)
{
    IceServers servers;
    const QJsonValue list = json.value(QStringLiteral("iceServers"));
    if (!list.isArray())
        return servers;
    for (const QJsonValue& entry : list.toArray()) {
        if (entry.isObject())
            servers.iceServers.append(iceServerFromJson(entry.toObject()));
    }
    return servers;
}

}  // namespace quillo
