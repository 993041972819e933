/*
 * Writes the request bodies for creating and editing groups and reads the answers about members
 * and check-ins. Where a body has both a plain and an ordered form, the two carry the same keys:
 * QJsonObject sorts them, OrderedJsonObject keeps the order of the insert calls. Optional fields
 * are left out when unset instead of being sent as null. Settings take two steps, first from
 * GroupSettings to wire texts and then to JSON. The page and status readers pass the reader of the
 * inner record to JsonReader, so the inner rules apply there too.
 */
#include "lib/transport/api/group_records.h"

#include "lib/models/json_reader.h"
#include "lib/models/json_writer.h"

#include <QJsonArray>

namespace quillo {

QJsonObject CreateGroupBody::toJson() const
{
    // Both keys are written whatever they hold; without members, `memberIds` is an empty array.
    QJsonObject json{{QStringLiteral("name"), name},
                     {QStringLiteral("memberIds"), QJsonArray::fromStringList(memberIds)}};
    insertIfPresent(json, "description", description);
    insertIfPresent(json, "avatarFileId", avatarFileId);
    return json;
}

OrderedJsonObject CreateGroupBody::toOrderedJson() const
{
    // Has to be kept in step with toJson: a key added to one form belongs in the other as well.
    OrderedJsonObject json;
    json.insert(QStringLiteral("name"), name)
        .insert(QStringLiteral("memberIds"), QJsonArray::fromStringList(memberIds));
    // The test is on the optional, not on the text: a description set to "" is sent as "", while
    // an unset one leaves the key out.
    if (description)
        json.insert(QStringLiteral("description"), *description);
    if (avatarFileId)
        json.insert(QStringLiteral("avatarFileId"), *avatarFileId);
    return json;
}

QJsonObject GroupInfoUpdateBody::toJson() const
{
    // With no field set the body is an empty object. The caller decides what is edited by which
    // optionals it fills.
    QJsonObject json;
    insertIfPresent(json, "name", name);
    insertIfPresent(json, "description", description);
    insertIfPresent(json, "avatarFileId", avatarFileId);
    return json;
}

OrderedJsonObject GroupInfoUpdateBody::toOrderedJson() const
{
    OrderedJsonObject json;
    if (name)
        json.insert(QStringLiteral("name"), *name);
    if (description)
        json.insert(QStringLiteral("description"), *description);
    if (avatarFileId)
        json.insert(QStringLiteral("avatarFileId"), *avatarFileId);
    return json;
}

GroupSettingsUpdate GroupSettingsUpdate::fromSettings(const GroupSettings& settings)
{
    // Six permissions go through groupPermissionWireName and three booleans are copied as they
    // are, which makes the nine editable values.
    GroupSettingsUpdate update;
    update.addMembersPermission = groupPermissionWireName(settings.addMembers);
    update.sendMessagesPermission = groupPermissionWireName(settings.sendMessages);
    update.editInfoPermission = groupPermissionWireName(settings.editInfo);
    update.historyVisibleToNewMembers = settings.historyVisibleToNewMembers;
    update.redPacketPermission = groupPermissionWireName(settings.redPackets);
    // The model and the wire use different names here: `pointsGifts` is sent as
    // `transferPermission`.
    update.transferPermission = groupPermissionWireName(settings.pointsGifts);
    update.inviteLinkPermission = groupPermissionWireName(settings.inviteLinks);
    update.autoCheckin = settings.autoCheckin;
    update.joinByLink = settings.joinByLink;
    return update;
}

OrderedJsonObject GroupSettingsUpdate::toJson() const
{
    OrderedJsonObject json;
    // The order of this chain is the order on the wire. The closing `joinApproval` has no field in
    // the record, so fromSettings has no way to carry the group's own value into the body.
    json.insert(QStringLiteral("addMembersPermission"), addMembersPermission)
        .insert(QStringLiteral("sendMessagesPermission"), sendMessagesPermission)
        .insert(QStringLiteral("editInfoPermission"), editInfoPermission)
        .insert(QStringLiteral("historyVisibleToNewMembers"), historyVisibleToNewMembers)
        .insert(QStringLiteral("redPacketPermission"), redPacketPermission)
        .insert(QStringLiteral("transferPermission"), transferPermission)
        .insert(QStringLiteral("inviteLinkPermission"), inviteLinkPermission)
        .insert(QStringLiteral("autoCheckin"), autoCheckin)
        .insert(QStringLiteral("joinByLink"), joinByLink)
        .insert(QStringLiteral("joinApproval"), true);
    return json;
}

QJsonObject RoleUpdateBody::toJson() const
{
    return QJsonObject{{QStringLiteral("role"), role}};
}

LeaveGroupResult leaveGroupResultFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("LeaveGroupResult"));
    return {r.truthOr(QStringLiteral("dissolved"), false)};
}

GroupMemberDto groupMemberDtoFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupMemberDto"));
    GroupMemberDto member;
    // Both ids stay none when absent, so a missing id can be told from an empty one.
    member.id = r.textForm(QStringLiteral("id"));
    member.userId = r.textForm(QStringLiteral("userId"));
    member.role = r.text(QStringLiteral("role"));
    member.joinedAt = r.timestamp(QStringLiteral("joinedAt"));
    member.historyVisibleFrom = r.timestamp(QStringLiteral("historyVisibleFrom"));
    member.chatBannedUntil = r.timestamp(QStringLiteral("chatBannedUntil"));
    // truth returns an optional, which keeps "not said" apart from false; truthOr would merge the
    // two and the second key would not work as a fallback. With `isChatBanned` true alone the
    // result is true; with `chatBanned` false and `isChatBanned` true it is false, because the
    // first key already answered.
    member.chatBanned = r.truth(QStringLiteral("chatBanned"));
    if (!member.chatBanned)
        member.chatBanned = r.truth(QStringLiteral("isChatBanned"));
    member.remark = r.text(QStringLiteral("remark"));
    member.call = r.nestedObject(QStringLiteral("call"));
    member.user = r.nested(QStringLiteral("user"), userBriefDtoFromJson);
    member.online = r.truthOr(QStringLiteral("online"), false);
    // GroupMemberDto has no field for this time, so nothing is stored from it.
    r.ignoreTimestamp(QStringLiteral("lastSeenAt"));
    return member;
}

GroupMembersPage groupMembersPageFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupMembersPage"));
    GroupMembersPage page;
    page.items = r.objectList(QStringLiteral("items"), groupMemberDtoFromJson);
    // The total comes from its own key and is not counted from the items; when the key is absent
    // it is 0 even if the page has members.
    page.total = r.integerOr(QStringLiteral("total"), 0);
    page.nextCursor = r.text(QStringLiteral("nextCursor"));
    return page;
}

GroupCheckInRecord groupCheckInRecordFromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupCheckInRecord"));
    // The fields are filled by position, in the order id, checkinDate, checkedInAt, streak. The
    // first two have the same type, so swapping them would still compile.
    return {r.textForm(QStringLiteral("id")), r.text(QStringLiteral("checkinDate")),
            r.timestamp(QStringLiteral("checkedInAt")), r.integerOr(QStringLiteral("streak"), 0)};
}

GroupCheckInStatus GroupCheckInStatus::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupCheckInStatus"));
    GroupCheckInStatus status;
    status.today = r.text(QStringLiteral("today"));
    status.checkin = r.nested(QStringLiteral("checkin"), groupCheckInRecordFromJson);
    status.timezone = r.text(QStringLiteral("timezone"));
    // Taken from its own key and not derived from `checkin`, so the flag and the record can be
    // present independently.
    status.checkedInToday = r.truthOr(QStringLiteral("checkedInToday"), false);
    status.currentStreak = r.integerOr(QStringLiteral("currentStreak"), 0);
    return status;
}

GroupCheckInCalendar GroupCheckInCalendar::fromJson(const QJsonObject& json)
{
    const JsonReader r(json, QStringLiteral("GroupCheckInCalendar"));
    GroupCheckInCalendar calendar;
    // toArray gives an empty array for a value that is not a list, so an odd `days` yields no days
    // instead of failing the read.
    for (const QJsonValue& day : r.value(QStringLiteral("days")).toArray()) {
        // An entry without a text form is skipped, so `days` can be shorter than the list that was
        // sent.
        if (const auto text = jsonTextForm(day))
            calendar.days.append(*text);
    }
    calendar.month = r.textForm(QStringLiteral("month")).value_or(QString());
    calendar.today = r.text(QStringLiteral("today")).value_or(QString());
    calendar.since = r.text(QStringLiteral("since"));
    // The three counts are the server's and are not worked out from `days`; a skipped entry does
    // not change them.
    calendar.daysThisMonth = r.integerOr(QStringLiteral("daysThisMonth"), 0);
    calendar.currentStreak = r.integerOr(QStringLiteral("currentStreak"), 0);
    calendar.bestStreak = r.integerOr(QStringLiteral("bestStreak"), 0);
    return calendar;
}

}  // namespace quillo
