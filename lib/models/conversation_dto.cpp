/*
 * Turns the server's conversation JSON into typed records, and one of them back into JSON. Each
 * parser wraps its object in a JsonReader named after the record, then fills the fields key by
 * key; nested objects go through further parsers passed to the reader. List items carry a
 * shortened message preview, while the detail and the plain conversation read the last message
 * with the full message parser. Keys without a field are still handed to the reader. The parsers
 * share no state, but within the preview and the summary some fields depend on ones read earlier.
 */
#include "lib/models/conversation_dto.h"

#include "lib/models/json_reader.h"
#include "lib/models/json_writer.h"
#include "lib/models/meeting.h"

#include <QJsonArray>

namespace quillo {

namespace {

// The first key whose value is present (not null), or none.
std::optional<QString> firstPresentKey(const JsonReader& r, std::initializer_list<const char*> keys)
{
    // List order is priority. With "createdAt" null and "sentAt" set, the result is "sentAt". Only
    // presence is tested, so a present but malformed first key is still chosen and the later ones
    // are not tried.
    for (const char* key : keys) {
        if (!r.isNone(QLatin1String(key)))
            return QString::fromLatin1(key);
    }
    return std::nullopt;
}

// Names on the message itself win over those in the sender object, and a display name there wins
// over the nickname. The result is none when all five places are empty.
std::optional<QString> previewSenderName(const JsonReader& r, const std::optional<JsonReader>& sender)
{
    // Each key is only consulted when the ones before it gave nothing.
    for (const char* key : {"senderName", "senderDisplayName", "senderNickname"}) {
        if (auto name = r.text(QLatin1String(key)))
            return name;
    }
    if (!sender)
        return std::nullopt;
    if (auto name = sender->text(QStringLiteral("displayName")))
        return name;
    return sender->text(QStringLiteral("nickname"));
}

// A nested object's reader, named under the preview; none when `key` holds no object.
std::optional<JsonReader> previewPart(const JsonReader& r, const char* key)
{
    auto part = r.nestedObject(QLatin1String(key));
    if (!part)
        return std::nullopt;
    // The reader's name joins both levels, so the part under "sender" is called
    // "MessagePreviewDto.sender".
    return JsonReader(*part, QStringLiteral("MessagePreviewDto.") + QLatin1String(key));
}

// The detail keeps the meeting's object; the meeting's own reader decides
// whether it is one.
QJsonObject checkMeetingShape(const QJsonObject& json)
{
    // The parsed meeting is dropped: the call matters only for its check, and the object is
    // returned unchanged. Without the call, a malformed meeting would be stored unnoticed.
    parseMeeting(json);
    return json;
}

}  // namespace

// Flattens the nested sender, attachment and media objects into one record, so that a list row
// needs no further lookups. The sender's deleted state is settled before any name is read.
MessagePreviewDto messagePreviewDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MessagePreviewDto"));
    MessagePreviewDto dto;
    dto.id = r.textOr(QStringLiteral("id"), QString());
    dto.senderId = r.textOr(QStringLiteral("senderId"), QString());
    dto.content = r.text(QStringLiteral("content"));
    // The key is picked first and parsed second, so "sentAt" counts only when "createdAt" is
    // absent or null. With neither, the time stays unset.
    if (const auto timeKey = firstPresentKey(r, {"createdAt", "sentAt"}))
        dto.createdAt = r.timestamp(*timeKey);
    // Assigned only when there is text, which keeps the record's default "TEXT" otherwise. A type
    // of "image" becomes "IMAGE", so later comparisons can use upper case alone.
    if (const auto type = r.text(QStringLiteral("type")))
        dto.type = type->toUpper();

    const std::optional<JsonReader> sender = previewPart(r, "sender");
    // Any value in "deletedAt" marks the sender as deleted; the time itself is not parsed here. A
    // preview without a sender object counts as not deleted.
    dto.senderDeleted = sender && !sender->isNone(QStringLiteral("deletedAt"));
    // For a deleted sender even a "senderName" on the message is skipped, so the old name cannot
    // show up through the preview.
    if (!dto.senderDeleted) {
        dto.senderName = previewSenderName(r, sender);
        if (sender) {
            // The name search may stop before it reaches the nickname, so the key is handed to the
            // reader here whichever name won.
            sender->ignoreText(QStringLiteral("nickname"));
            sender->ignoreText(QStringLiteral("avatarUrl"));
        }
    }

    // Filtered before it is stored, which is what upholds the record's promise about local paths.
    // Other code that fills this field must filter as well.
    if (auto metadata = r.nestedObject(QStringLiteral("metadata")))
        dto.metadata = withoutLocalFilePaths(std::move(*metadata));

    const std::optional<JsonReader> attachment = previewPart(r, "attachment");
    dto.attachmentId = r.textForm(QStringLiteral("attachmentId"));
    // The message's own "attachmentId" comes first; the nested object's "id" only fills the gap.
    if (!dto.attachmentId && attachment)
        dto.attachmentId = attachment->textForm(QStringLiteral("id"));
    if (attachment)
        dto.fileName = attachment->textForm(QStringLiteral("originalName"));
    // Without an "originalName" the search text stands in as the file name. For a "searchText" of
    // "a.pdf" and no attachment, both fileName and searchText end up as "a.pdf".
    if (!dto.fileName)
        dto.fileName = r.textForm(QStringLiteral("searchText"));
    // These three fields have no other source, so they stay unset without an "externalMedia"
    // object.
    if (const auto media = previewPart(r, "externalMedia")) {
        dto.mediaUrl = media->textForm(QStringLiteral("url"));
        dto.previewUrl = media->textForm(QStringLiteral("previewUrl"));
        dto.title = media->textForm(QStringLiteral("title"));
    }
    dto.searchText = r.text(QStringLiteral("searchText"));
    dto.durationMs = r.integer(QStringLiteral("durationMs"));
    dto.editedAt = r.timestamp(QStringLiteral("editedAt"));
    dto.mentionedUserIds = r.idList(QStringLiteral("mentionedUserIds"));
    dto.mentionsAll = r.strictTruth(QStringLiteral("mentionsAll"));

    // These keys have no field in the preview.
    for (const char* key : {"conversationId", "clientId", "replyToId", "pinnedById"})
        r.ignoreText(QLatin1String(key));
    r.ignoreInteger(QStringLiteral("seq"));
    r.ignoreTimestamp(QStringLiteral("pinnedAt"));
    r.ignoreTimestamp(QStringLiteral("deletedAt"));
    return dto;
}

// Unlike the detail, a list item replaces missing counts and some missing flags with zero or
// false, so its reader cannot tell "not sent" from "none".
ConversationSummaryDto conversationSummaryDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ConversationSummaryDto"));
    ConversationSummaryDto dto;
    dto.id = r.textOr(QStringLiteral("id"), QString());
    dto.type = r.textOr(QStringLiteral("type"), QStringLiteral("DIRECT"));
    dto.peer = r.nested(QStringLiteral("peer"), userSummaryDtoFromJson);
    dto.lastMessage = r.nested(QStringLiteral("lastMessage"), messagePreviewDtoFromJson);
    dto.unreadCount = r.integerOr(QStringLiteral("unreadCount"), 0);
    dto.mentionedMe = r.strictTruth(QStringLiteral("mentionedMe"));
    dto.title = r.text(QStringLiteral("title"));
    dto.memberCount = r.integerOr(QStringLiteral("memberCount"), 0);
    dto.pinnedAt = r.timestamp(QStringLiteral("pinnedAt"));
    // Needs pinnedAt from the line above. A pin time wins even over an "isPinned" of false, and an
    // "isPinned" of true without a time gives a pinned item whose pinnedAt is unset, so code that
    // orders by the time must allow for that.
    dto.pinned = dto.pinnedAt.has_value() || r.truthOr(QStringLiteral("isPinned"), false);
    // Only the presence of the time is kept; the detail record keeps the time itself.
    dto.muted = r.timestamp(QStringLiteral("mutedUntil")).has_value();
    dto.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    dto.lastActivityAt = r.timestamp(QStringLiteral("lastActivityAt"));
    dto.blocked = r.truthOr(QStringLiteral("blocked"), false);
    dto.lockedAt = r.timestamp(QStringLiteral("lockedAt"));
    dto.activeCall = r.nested(QStringLiteral("activeCall"), activeCallSummaryFromJson);
    dto.wallpaperId = r.textForm(QStringLiteral("wallpaperId"));
    dto.wallpaperUrl = r.textForm(QStringLiteral("wallpaperUrl"));
    r.ignoreTimestamp(QStringLiteral("lastReadAt"));
    r.ignoreTimestamp(QStringLiteral("peerLastReadAt"));
    return dto;
}

// Holds plain flags. The detail wraps the whole record in an optional, which keeps missing
// abilities apart from abilities that are all false.
ConversationAbilitiesDto conversationAbilitiesDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ConversationAbilitiesDto"));
    ConversationAbilitiesDto dto;
    dto.shareInviteLink = r.strictTruth(QStringLiteral("shareInviteLink"));
    dto.sendLinks = r.strictTruth(QStringLiteral("sendLinks"));
    dto.manageJoining = r.strictTruth(QStringLiteral("manageJoining"));
    dto.viewCheckins = r.strictTruth(QStringLiteral("viewCheckins"));
    return dto;
}

// Apart from the id, the type and the two collections, fields stay optional here, so a caller can
// tell a setting the server left out from one that is false or zero.
ConversationDetailDto conversationDetailDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ConversationDetailDto"));
    ConversationDetailDto dto;
    dto.id = r.textOr(QStringLiteral("id"), QString());
    dto.type = r.textOr(QStringLiteral("type"), QStringLiteral("DIRECT"));
    dto.name = r.text(QStringLiteral("name"));
    dto.description = r.text(QStringLiteral("description"));
    dto.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    dto.wallpaperId = r.textForm(QStringLiteral("wallpaperId"));
    dto.wallpaperUrl = r.textForm(QStringLiteral("wallpaperUrl"));
    dto.createdById = r.text(QStringLiteral("createdById"));
    dto.myRole = r.text(QStringLiteral("myRole"));
    dto.addMembersPermission = r.text(QStringLiteral("addMembersPermission"));
    dto.sendMessagesPermission = r.text(QStringLiteral("sendMessagesPermission"));
    dto.editInfoPermission = r.text(QStringLiteral("editInfoPermission"));
    dto.historyVisibleToNewMembers = r.truth(QStringLiteral("historyVisibleToNewMembers"));
    dto.redPacketPermission = r.text(QStringLiteral("redPacketPermission"));
    dto.transferPermission = r.text(QStringLiteral("transferPermission"));
    dto.inviteLinkPermission = r.text(QStringLiteral("inviteLinkPermission"));
    dto.autoCheckin = r.truth(QStringLiteral("autoCheckin"));
    dto.joinByLink = r.truth(QStringLiteral("joinByLink"));
    dto.joinApproval = r.truth(QStringLiteral("joinApproval"));
    dto.pendingJoinRequestCount = r.integer(QStringLiteral("pendingJoinRequestCount"));
    dto.memberCount = r.integer(QStringLiteral("memberCount"));
    dto.myAbilities = r.nested(QStringLiteral("myAbilities"), conversationAbilitiesDtoFromJson);
    dto.inviteLinksAllowed = r.truth(QStringLiteral("inviteLinksAllowed"));
    dto.lockedAt = r.timestamp(QStringLiteral("lockedAt"));
    dto.onlineCount = r.integer(QStringLiteral("onlineCount"));
    // Kept as a time, so whoever reads it must compare it with the clock to learn whether the mute
    // still holds.
    dto.mutedUntil = r.timestamp(QStringLiteral("mutedUntil"));
    dto.activeCall = r.nested(QStringLiteral("activeCall"), activeCallSummaryFromJson);
    // Passing the check as the parser stores the server's object itself, not a record built from
    // it.
    dto.activeMeeting = r.nested(QStringLiteral("activeMeeting"), checkMeetingShape);
    // Members here are ConversationMemberDto, while the plain conversation below holds MemberDto;
    // the two lists are not interchangeable.
    dto.members = r.objectList(QStringLiteral("members"), conversationMemberDtoFromJson);
    dto.features = readFeatureMap(r.value(QStringLiteral("features")));

    // Keys the detail has no field for. One that gains a field should move up to the reads above.
    for (const char* key :
         {"tenantId", "searchName", "avatarFileId", "directKey", "lastMessageId", "sendLinksPermission"})
        r.ignoreText(QLatin1String(key));
    r.ignoreInteger(QStringLiteral("lastSeq"));
    for (const char* key : {"lastActivityAt", "deletedAt", "createdAt", "updatedAt"})
        r.ignoreTimestamp(QLatin1String(key));
    // Read in full and dropped, so that its malformed fields still fail.
    (void)r.nested(QStringLiteral("lastMessage"), messageDtoFromJson);
    return dto;
}

ConversationDto conversationDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ConversationDto"));
    ConversationDto dto;
    dto.id = r.textOr(QStringLiteral("id"), QString());
    dto.type = r.textOr(QStringLiteral("type"), QStringLiteral("DIRECT"));
    dto.name = r.text(QStringLiteral("name"));
    dto.description = r.text(QStringLiteral("description"));
    dto.avatarUrl = r.text(QStringLiteral("avatarUrl"));
    dto.avatarFileId = r.text(QStringLiteral("avatarFileId"));
    dto.directKey = r.text(QStringLiteral("directKey"));
    dto.createdById = r.text(QStringLiteral("createdById"));
    dto.lastMessageId = r.text(QStringLiteral("lastMessageId"));
    dto.addMembersPermission = r.text(QStringLiteral("addMembersPermission"));
    dto.sendMessagesPermission = r.text(QStringLiteral("sendMessagesPermission"));
    dto.editInfoPermission = r.text(QStringLiteral("editInfoPermission"));
    // The message is kept here, whereas the detail reads it with the same parser and drops it.
    dto.lastMessage = r.nested(QStringLiteral("lastMessage"), messageDtoFromJson);
    dto.lastActivityAt = r.timestamp(QStringLiteral("lastActivityAt"));
    dto.historyVisibleToNewMembers = r.truth(QStringLiteral("historyVisibleToNewMembers"));
    dto.createdAt = r.timestamp(QStringLiteral("createdAt"));
    dto.updatedAt = r.timestamp(QStringLiteral("updatedAt"));
    dto.members = r.objectList(QStringLiteral("members"), memberDtoFromJson);
    // "features" is accepted here and dropped; its rule never fails.
    return dto;
}

// Writes the same key names that conversationDtoFromJson reads, so a field added to one side needs
// its counterpart on the other. Unset optionals leave their key out and are therefore unset again
// when read back.
QJsonObject conversationDtoToJson(const ConversationDto& c)
{
    QJsonObject json;
    json.insert(QLatin1String("id"), c.id);
    json.insert(QLatin1String("type"), c.type);
    insertIfPresent(json, "name", c.name);
    insertIfPresent(json, "description", c.description);
    insertIfPresent(json, "avatarUrl", c.avatarUrl);
    insertIfPresent(json, "avatarFileId", c.avatarFileId);
    insertIfPresent(json, "directKey", c.directKey);
    insertIfPresent(json, "createdById", c.createdById);
    insertIfPresent(json, "lastMessageId", c.lastMessageId);
    insertIfPresent(json, "addMembersPermission", c.addMembersPermission);
    insertIfPresent(json, "sendMessagesPermission", c.sendMessagesPermission);
    insertIfPresent(json, "editInfoPermission", c.editInfoPermission);
    // The message is written by hand with just these eight fields; anything else a MessageDto
    // holds does not survive a write and read. With no last message the key is left out, not
    // written as null.
    if (c.lastMessage) {
        const MessageDto& m = *c.lastMessage;
        QJsonObject message;
        insertIfPresent(message, "id", m.id);
        insertIfPresent(message, "conversationId", m.conversationId);
        insertIfPresent(message, "senderId", m.senderId);
        insertIfPresent(message, "type", m.type);
        insertIfPresent(message, "content", m.content);
        insertIfPresent(message, "clientId", m.clientId);
        insertIfPresent(message, "seq", m.seq);
        insertIfPresent(message, "createdAt", m.createdAt);
        json.insert(QLatin1String("lastMessage"), message);
    }
    insertIfPresent(json, "lastActivityAt", c.lastActivityAt);
    insertIfPresent(json, "historyVisibleToNewMembers", c.historyVisibleToNewMembers);
    insertIfPresent(json, "createdAt", c.createdAt);
    insertIfPresent(json, "updatedAt", c.updatedAt);
    // Built even for an empty list, which gives "members": [] and keeps the key present.
    QJsonArray members;
    for (const MemberDto& member : c.members)
        members.append(memberDtoToJson(member));
    json.insert(QLatin1String("members"), members);
    return json;
}

}  // namespace quillo
