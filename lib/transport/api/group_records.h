#pragma once

#include "lib/base/json_bytes.h"
#include "lib/models/group_types.h"
#include "lib/models/message_dto.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillo {

// The request and answer records of the group and check-in endpoints.
// Readers follow the shared lenient rule (absent and null read as none, a
// wrong kind throws JsonFormatError).

// A new group: `name` and `memberIds` always, `description` and
// `avatarFileId` only when set.
struct CreateGroupBody {
    QString name;
    QStringList memberIds;
    std::optional<QString> description;
    std::optional<QString> avatarFileId;
    QJsonObject toJson() const;
    // The same keys in the order above, as the request sends them.
    OrderedJsonObject toOrderedJson() const;
};

// A group's edited info: each key only when set.
struct GroupInfoUpdateBody {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> avatarFileId;
    QJsonObject toJson() const;
    // The same keys in the order above, as the request sends them.
    OrderedJsonObject toOrderedJson() const;
};

// The group's settings, all sent every time, as exactly ten keys in the order
// of the fields and then `joinApproval`, which is always true whatever the
// group's setting is; `inviteLinksAllowed` is the server's and never sent.
struct GroupSettingsUpdate {
    QString addMembersPermission;
    QString sendMessagesPermission;
    QString editInfoPermission;
    bool historyVisibleToNewMembers = true;
    QString redPacketPermission;
    QString transferPermission;
    QString inviteLinkPermission;
    bool autoCheckin = true;
    bool joinByLink = false;
    // The nine editable values of `settings` as their wire texts.
    static GroupSettingsUpdate fromSettings(const GroupSettings& settings);
    OrderedJsonObject toJson() const;
};

struct RoleUpdateBody {
    QString role;  // "OWNER", "ADMIN", "MEMBER"
    QJsonObject toJson() const;
};

struct LeaveGroupResult {
    bool dissolved = false;
};
LeaveGroupResult leaveGroupResultFromJson(const QJsonObject& json);

// One member of a group's member list.
struct GroupMemberDto {
    std::optional<QString> id;
    std::optional<QString> userId;
    std::optional<QString> role;
    std::optional<QDateTime> joinedAt;
    std::optional<QDateTime> historyVisibleFrom;
    std::optional<QDateTime> chatBannedUntil;
    // "chatBanned", else "isChatBanned"; none when neither says.
    std::optional<bool> chatBanned;
    std::optional<QString> remark;
    std::optional<QJsonObject> call;
    std::optional<UserBriefDto> user;
    bool online = false;
};
GroupMemberDto groupMemberDtoFromJson(const QJsonObject& json);

struct GroupMembersPage {
    QList<GroupMemberDto> items;
    qint64 total = 0;
    std::optional<QString> nextCursor;
};
GroupMembersPage groupMembersPageFromJson(const QJsonObject& json);

// One check-in, as the server answers it and the check-in cache keeps it.
struct GroupCheckInRecord {
    std::optional<QString> id;
    std::optional<QString> checkinDate;
    std::optional<QDateTime> checkedInAt;
    qint64 streak = 0;

    bool operator==(const GroupCheckInRecord&) const = default;
};
// `checkedInAt` read leniently (none when absent or no date), `streak` 0 when absent.
GroupCheckInRecord groupCheckInRecordFromJson(const QJsonObject& json);

struct GroupCheckInStatus {
    std::optional<QString> today;
    std::optional<GroupCheckInRecord> checkin;
    std::optional<QString> timezone;
    bool checkedInToday = false;
    qint64 currentStreak = 0;
    // A `checkin` that is not an object reads as none; any other value of
    // the wrong kind fails the reading.
    static GroupCheckInStatus fromJson(const QJsonObject& json);
};

struct GroupCheckInCalendar {
    QString month;                 // "yyyy-MM", any value turned into its text
    QString today;                 // the group's current day
    std::optional<QString> since;  // the first day that can count as missed
    QStringList days;              // the days with a check-in; empty when not a list
    qint64 daysThisMonth = 0;
    qint64 currentStreak = 0;
    qint64 bestStreak = 0;
    bool operator==(const GroupCheckInCalendar&) const = default;
    // A non-number in one of the three counts fails the reading.
    static GroupCheckInCalendar fromJson(const QJsonObject& json);
};

}  // namespace quillo
