#include "lib/transport/api/chat_records.h"

#include "lib/models/json_reader.h"
#include "lib/transport/api/media_urls.h"

#include <QJsonArray>

namespace quillo {

namespace {

void insertMentions(QJsonObject& json, const QStringList& ids, bool mentionAll, bool always)
{
    const QStringList normalized = normalizeIdList(ids);
    if (!always && normalized.isEmpty() && !mentionAll)
        return;
    json.insert(QStringLiteral("mentionUserIds"), QJsonArray::fromStringList(normalized));
    json.insert(QStringLiteral("mentionAll"), mentionAll);
}

}  // namespace

QString muteDurationWireValue(MuteDuration duration)
{
    switch (duration) {
    case MuteDuration::OneHour: return QStringLiteral("ONE_HOUR");
    case MuteDuration::EightHours: return QStringLiteral("EIGHT_HOURS");
    case MuteDuration::OneDay: return QStringLiteral("ONE_DAY");
    case MuteDuration::OneWeek: return QStringLiteral("ONE_WEEK");
    case MuteDuration::Forever: break;
    }
    return QStringLiteral("FOREVER");
}

QJsonObject MuteRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("duration"), muteDurationWireValue(duration)}};
}

MuteResult MuteResult::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MuteResult"));
    return {r.timestamp(QStringLiteral("mutedUntil"))};
}

PinResult PinResult::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("PinResult"));
    return {r.timestamp(QStringLiteral("pinnedAt"))};
}

DeleteConversationResult DeleteConversationResult::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("DeleteConversationResult"));
    const QString outcome = r.textForm(QStringLiteral("outcome")).value_or(QString()).trimmed().toUpper();
    DeleteConversationResult result;
    if (outcome == QLatin1String("LEFT"))
        result.outcome = DeleteConversationOutcome::Left;
    else if (outcome == QLatin1String("DISSOLVED"))
        result.outcome = DeleteConversationOutcome::Dissolved;
    return result;
}

QJsonObject ChatWallpaperSelection::toJson() const
{
    return QJsonObject{{QStringLiteral("wallpaperId"), wallpaperId ? QJsonValue(*wallpaperId) : QJsonValue()}};
}

ConversationWallpaperChange ConversationWallpaperChange::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ConversationWallpaperChange"));
    return {r.textForm(QStringLiteral("wallpaperId")),
            acceptServerMediaUrl(r.textForm(QStringLiteral("wallpaperUrl")))};
}

QJsonObject SendMessageRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("clientId"), clientId}, {QStringLiteral("type"), type}};
    if (content)
        json.insert(QStringLiteral("content"), *content);
    if (attachmentId)
        json.insert(QStringLiteral("attachmentId"), *attachmentId);
    if (durationMs)
        json.insert(QStringLiteral("durationMs"), *durationMs);
    if (replyToId)
        json.insert(QStringLiteral("replyToId"), *replyToId);
    insertMentions(json, mentionUserIds, mentionAll, false);
    return json;
}

ServerMessage ServerMessage::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ServerMessage"));
    ServerMessage message;
    message.id = r.textOr(QStringLiteral("id"), QString());
    message.senderId = r.text(QStringLiteral("senderId"));
    message.clientId = r.text(QStringLiteral("clientId"));
    message.seq = r.integer(QStringLiteral("seq"));
    message.type = r.textOr(QStringLiteral("type"), QStringLiteral("TEXT"));
    message.content = r.text(QStringLiteral("content"));
    message.durationMs = r.integer(QStringLiteral("durationMs"));
    message.attachmentId = r.text(QStringLiteral("attachmentId"));
    message.attachment = r.value(QStringLiteral("attachment"));
    if (auto metadata = r.nestedObject(QStringLiteral("metadata")))
        message.metadata = withoutLocalFilePaths(std::move(*metadata));
    message.mentionedUserIds = r.idList(QStringLiteral("mentionedUserIds"));
    message.mentionsAll = r.strictTruth(QStringLiteral("mentionsAll"));
    message.editedAt = r.timestamp(QStringLiteral("editedAt"));
    message.createdAt = r.timestamp(QStringLiteral("createdAt"));
    return message;
}

QJsonObject ClientMessageRef::toJson() const
{
    return QJsonObject{{QStringLiteral("clientId"), clientId}, {QStringLiteral("messageId"), messageId}};
}

QJsonObject MessageEditRequest::toJson() const
{
    QJsonObject json{{QStringLiteral("content"), content}};
    if (includeMentions)
        insertMentions(json, mentionUserIds, mentionAll, true);
    return json;
}

MessagePage MessagePage::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MessagePage"));
    MessagePage page;
    page.items = r.objectList(QStringLiteral("items"), [](const QJsonObject& item) { return item; });
    return page;
}

MessageReactions MessageReactions::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MessageReactions"));
    return {r.objectList(QStringLiteral("reactions"), reactionCountDtoFromJson)};
}

ReactionDetail ReactionDetail::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ReactionDetail"));
    ReactionDetail detail;
    detail.emoji = r.textOr(QStringLiteral("emoji"), QString());
    detail.user = r.nested(QStringLiteral("user"), userBriefDtoFromJson).value_or(UserBriefDto{});
    detail.reactedAt = r.timestamp(QStringLiteral("reactedAt"));
    return detail;
}

QJsonObject ReactionRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("emoji"), emoji}};
}

SearchResponse SearchResponse::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("SearchResponse"));
    SearchResponse response;
    response.chats = r.objectList(QStringLiteral("chats"), conversationSummaryDtoFromJson);
    response.users = r.objectList(QStringLiteral("users"), userSummaryDtoFromJson);
    response.messages = r.objectList(QStringLiteral("messages"), messageSearchItemDtoFromJson);
    response.query = r.text(QStringLiteral("query"));
    return response;
}

}  // namespace quillo
