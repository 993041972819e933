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

SearchUserHit SearchUserHit::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("SearchUserHit"));
    SearchUserHit hit;
    hit.id = r.textOr(QStringLiteral("id"), QString());
    hit.nickname = r.text(QStringLiteral("nickname"));
    hit.displayName = r.text(QStringLiteral("displayName"));
    hit.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    hit.bio = r.text(QStringLiteral("bio"));
    hit.remark = r.text(QStringLiteral("remark"));
    hit.deletedAt = r.timestamp(QStringLiteral("deletedAt"));
    r.ignoreText(QStringLiteral("relationship"));
    return hit;
}

namespace {

// The objects of a list key, read one by one; a key that is not a list and
// elements that are not objects give nothing.
template <typename Reader>
auto objectsOf(const QJsonObject& json, const QString& key, Reader reader)
    -> QList<decltype(reader(std::declval<const QJsonObject&>()))>
{
    QList<decltype(reader(std::declval<const QJsonObject&>()))> items;
    const QJsonValue list = json.value(key);
    if (!list.isArray())
        return items;
    for (const QJsonValue& element : list.toArray()) {
        if (element.isObject())
            items.append(reader(element.toObject()));
    }
    return items;
}

}  // namespace

SearchResponse SearchResponse::fromJson(const QJsonObject& json)
{
    SearchResponse response;
    response.chats = objectsOf(json, QStringLiteral("chats"), conversationSummaryDtoFromJson);
    response.users = objectsOf(json, QStringLiteral("users"), &SearchUserHit::fromJson);
    const QJsonValue messages = json.value(QStringLiteral("messages"));
    if (messages.isObject())
        response.messages = messageSearchPageDtoFromJson(messages.toObject());
    const QJsonValue query = json.value(QStringLiteral("query"));
    response.query = query.isString() ? query.toString() : QString();
    return response;
}

QString toString(SharedKind kind)
{
    switch (kind) {
    case SharedKind::media: return QStringLiteral("SharedKind.media");
    case SharedKind::files: return QStringLiteral("SharedKind.files");
    case SharedKind::links: return QStringLiteral("SharedKind.links");
    case SharedKind::stickersGifs: break;
    }
    return QStringLiteral("SharedKind.stickersGifs");
}

QString sharedKindWireText(SharedKind kind)
{
    switch (kind) {
    case SharedKind::media: return QStringLiteral("MEDIA");
    case SharedKind::files: return QStringLiteral("FILES");
    case SharedKind::links: return QStringLiteral("LINKS");
    case SharedKind::stickersGifs: break;
    }
    return QStringLiteral("STICKERS_GIFS");
}

qint64 SharedCounts::of(SharedKind kind) const
{
    switch (kind) {
    case SharedKind::media: return media;
    case SharedKind::files: return files;
    case SharedKind::links: return links;
    case SharedKind::stickersGifs: break;
    }
    return stickersGifs;
}

SharedCounts SharedCounts::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("SharedCounts"));
    SharedCounts counts;
    counts.media = r.integerOr(QStringLiteral("media"), 0);
    counts.files = r.integerOr(QStringLiteral("files"), 0);
    counts.links = r.integerOr(QStringLiteral("links"), 0);
    counts.stickersGifs = r.integerOr(QStringLiteral("stickersGifs"), 0);
    return counts;
}

SharedContentPageDto SharedContentPageDto::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("SharedContentPageDto"));
    SharedContentPageDto page;
    page.items = r.objectList(QStringLiteral("items"), [](const QJsonObject& item) { return item; });
    page.nextCursor = r.text(QStringLiteral("nextCursor"));
    return page;
}

}  // namespace quillo
