/*
 * Reads messages, and the records nested in them, from JSON. messageDtoFromJson is the root: it
 * hands each sub-object to the matching smaller reader, and the reply preview reuses the same
 * attachment, media and user readers. Metadata is stripped of this device's file path keys before
 * it is stored. Keys the app has no use for are still named to the reader, by kind, and then
 * dropped.
 */
#include "lib/models/message_dto.h"

#include "lib/models/json_reader.h"

namespace quillo {

// Works on its own copy, so the caller's object keeps its keys. Removing a key that is not there
// does nothing.
QJsonObject withoutLocalFilePaths(QJsonObject metadata)
{
    metadata.remove(QLatin1String(kLocalMediaPathKey));
    metadata.remove(QLatin1String(kLocalAudioPathKey));
    return metadata;
}

// Stricter than meetingUserOf, which never fails: here a value of the wrong kind throws.
UserBriefDto userBriefDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("UserBriefDto"));
    UserBriefDto dto;
    dto.id = r.text(QStringLiteral("id"));
    dto.nickname = r.text(QStringLiteral("nickname"));
    dto.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    dto.bio = r.text(QStringLiteral("bio"));
    dto.displayName = r.text(QStringLiteral("displayName"));
    dto.deletedAt = r.timestamp(QStringLiteral("deletedAt"));
    // The one field that is not optional, so a missing key has to be given a value here.
    dto.isCustomerService = r.truthOr(QStringLiteral("isCustomerService"), false);
    return dto;
}

ExternalMediaDto externalMediaDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ExternalMediaDto"));
    ExternalMediaDto dto;
    dto.url = r.text(QStringLiteral("url"));
    dto.previewUrl = r.text(QStringLiteral("previewUrl"));
    dto.width = r.integer(QStringLiteral("width"));
    dto.height = r.integer(QStringLiteral("height"));
    dto.title = r.text(QStringLiteral("title"));
    r.ignoreText(QStringLiteral("provider"));
    r.ignoreText(QStringLiteral("mimeType"));
    r.ignoreText(QStringLiteral("id"));
    return dto;
}

AttachmentDto attachmentDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("AttachmentDto"));
    AttachmentDto dto;
    dto.id = r.text(QStringLiteral("id"));
    dto.width = r.integer(QStringLiteral("width"));
    dto.height = r.integer(QStringLiteral("height"));
    dto.mimeType = r.text(QStringLiteral("mimeType"));
    dto.size = r.integer(QStringLiteral("size"));
    dto.originalName = r.text(QStringLiteral("originalName"));
    return dto;
}

ReactionCountDto reactionCountDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ReactionCountDto"));
    ReactionCountDto dto;
    dto.emoji = r.text(QStringLiteral("emoji"));
    dto.count = r.integer(QStringLiteral("count"));
    dto.mine = r.truth(QStringLiteral("mine"));
    return dto;
}

// The preview has no reply of its own, so quoting ends after one level: a reply to a reply carries
// only the message it answers directly.
ReplyPreviewDto replyPreviewDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ReplyPreviewDto"));
    ReplyPreviewDto dto;
    dto.id = r.text(QStringLiteral("id"));
    dto.type = r.text(QStringLiteral("type"));
    dto.content = r.text(QStringLiteral("content"));
    dto.attachment = r.nested(QStringLiteral("attachment"), attachmentDtoFromJson);
    dto.externalMedia = r.nested(QStringLiteral("externalMedia"), externalMediaDtoFromJson);
    dto.durationMs = r.integer(QStringLiteral("durationMs"));
    dto.sender = r.nested(QStringLiteral("sender"), userBriefDtoFromJson);
    r.ignoreText(QStringLiteral("senderId"));
    // The deletion time is dropped, so the record cannot tell that the quoted message was deleted.
    r.ignoreTimestamp(QStringLiteral("deletedAt"));
    r.ignoreTimestamp(QStringLiteral("createdAt"));
    return dto;
}

MessageDto messageDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MessageDto"));
    MessageDto dto;
    dto.id = r.text(QStringLiteral("id"));
    dto.conversationId = r.text(QStringLiteral("conversationId"));
    dto.senderId = r.text(QStringLiteral("senderId"));
    dto.type = r.text(QStringLiteral("type"));
    dto.content = r.text(QStringLiteral("content"));
    dto.attachment = r.nested(QStringLiteral("attachment"), attachmentDtoFromJson);
    dto.externalMedia = r.nested(QStringLiteral("externalMedia"), externalMediaDtoFromJson);
    dto.durationMs = r.integer(QStringLiteral("durationMs"));
    // Filtered here, at the point where metadata enters from outside, so later code can rely on
    // any path key it finds having been set by the app. Metadata that held nothing but a path key
    // becomes an empty object, not an unset one.
    if (auto metadata = r.nestedObject(QStringLiteral("metadata")))
        dto.metadata = withoutLocalFilePaths(std::move(*metadata));
    dto.clientId = r.text(QStringLiteral("clientId"));
    dto.mentionedUserIds = r.idList(QStringLiteral("mentionedUserIds"));
    dto.mentionsAll = r.strictTruth(QStringLiteral("mentionsAll"));
    dto.editedAt = r.timestamp(QStringLiteral("editedAt"));
    dto.deletedAt = r.timestamp(QStringLiteral("deletedAt"));
    dto.seq = r.integer(QStringLiteral("seq"));
    dto.createdAt = r.timestamp(QStringLiteral("createdAt"));
    dto.sender = r.nested(QStringLiteral("sender"), userBriefDtoFromJson);
    dto.replyTo = r.nested(QStringLiteral("replyTo"), replyPreviewDtoFromJson);
    dto.reactions = r.objectList(QStringLiteral("reactions"), reactionCountDtoFromJson);
    r.ignoreText(QStringLiteral("tenantId"));
    r.ignoreText(QStringLiteral("searchText"));
    // The attachment and the quoted message are kept as whole objects above, so their bare ids are
    // not stored.
    r.ignoreText(QStringLiteral("attachmentId"));
    r.ignoreText(QStringLiteral("replyToId"));
    r.ignoreTruth(QStringLiteral("hasLink"));
    r.ignoreTimestamp(QStringLiteral("pinnedAt"));
    r.ignoreText(QStringLiteral("pinnedById"));
    return dto;
}

MessageDto messageDtoFromJsonValue(const QJsonValue& json)
{
    // The kind is checked first because toObject() turns any other value into an empty object,
    // which would then read as a message with no fields set.
    if (!json.isObject())
        throw JsonFormatError(QStringLiteral("MessageDto"),
                              QStringLiteral("expected an object, got ") + jsonKindName(json));
    return messageDtoFromJson(json.toObject());
}

}  // namespace quillo
