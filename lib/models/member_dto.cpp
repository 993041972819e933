/*
 * Reads conversation members in two shapes from JSON and writes the fuller one back. Both readers
 * work through a JsonReader that carries the record's name and share the user reader of the
 * message records. The writer repeats its reader's keys by hand, so a field added to one side has
 * to be added to the other to survive a round trip.
 */
#include "lib/models/member_dto.h"

#include "lib/models/json_reader.h"
#include "lib/models/json_writer.h"

namespace quillo {

ConversationMemberDto conversationMemberDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("ConversationMemberDto"));
    ConversationMemberDto dto;
    dto.userId = r.text(QStringLiteral("userId"));
    dto.role = r.text(QStringLiteral("role"));
    dto.joinedAt = r.timestamp(QStringLiteral("joinedAt"));
    dto.historyVisibleFrom = r.timestamp(QStringLiteral("historyVisibleFrom"));
    dto.remark = r.text(QStringLiteral("remark"));
    dto.user = r.nested(QStringLiteral("user"), userBriefDtoFromJson);
    // These keys are named to the reader but their values go nowhere. Code that needs a member's
    // last read time or unread count has to use MemberDto, which keeps both.
    for (const char* key : {"tenantId", "id", "conversationId"})
        r.ignoreText(QLatin1String(key));
    for (const char* key : {"lastReadAt", "mutedUntil", "pinnedAt", "clearedAt", "deletedAt"})
        r.ignoreTimestamp(QLatin1String(key));
    r.ignoreInteger(QStringLiteral("lastReadSeq"));
    r.ignoreInteger(QStringLiteral("unreadCount"));
    return dto;
}

MemberDto memberDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("MemberDto"));
    MemberDto dto;
    dto.id = r.text(QStringLiteral("id"));
    dto.conversationId = r.text(QStringLiteral("conversationId"));
    dto.userId = r.text(QStringLiteral("userId"));
    dto.role = r.text(QStringLiteral("role"));
    dto.lastReadAt = r.timestamp(QStringLiteral("lastReadAt"));
    dto.historyVisibleFrom = r.timestamp(QStringLiteral("historyVisibleFrom"));
    dto.joinedAt = r.timestamp(QStringLiteral("joinedAt"));
    dto.unreadCount = r.integer(QStringLiteral("unreadCount"));
    dto.remark = r.text(QStringLiteral("remark"));
    dto.user = r.nested(QStringLiteral("user"), userBriefDtoFromJson);
    return dto;
}

// A member with no field set gives an empty object. The keys must stay the same as in
// memberDtoFromJson.
QJsonObject memberDtoToJson(const MemberDto& member)
{
    QJsonObject json;
    insertIfPresent(json, "id", member.id);
    insertIfPresent(json, "conversationId", member.conversationId);
    insertIfPresent(json, "userId", member.userId);
    insertIfPresent(json, "role", member.role);
    insertIfPresent(json, "lastReadAt", member.lastReadAt);
    insertIfPresent(json, "historyVisibleFrom", member.historyVisibleFrom);
    insertIfPresent(json, "joinedAt", member.joinedAt);
    insertIfPresent(json, "unreadCount", member.unreadCount);
    insertIfPresent(json, "remark", member.remark);
    // The user is written field by field here, so a new field of UserBriefDto needs its own line.
    // Reading the result back gives a user without deletedAt, even if the account was deleted.
    if (member.user) {
        const UserBriefDto& user = *member.user;
        QJsonObject userJson;
        insertIfPresent(userJson, "id", user.id);
        insertIfPresent(userJson, "nickname", user.nickname);
        insertIfPresent(userJson, "avatarUrl", user.avatarUrl);
        insertIfPresent(userJson, "bio", user.bio);
        insertIfPresent(userJson, "displayName", user.displayName);
        // A plain bool has no absent state, so this key is written even when false; a user with
        // nothing else set becomes an object with this one key.
        userJson.insert(QLatin1String("isCustomerService"), user.isCustomerService);
        json.insert(QLatin1String("user"), userJson);
    }
    return json;
}

QJsonObject UserIdRequest::toJson() const
{
    return QJsonObject{{QStringLiteral("userId"), userId}};
}

}  // namespace quillo
