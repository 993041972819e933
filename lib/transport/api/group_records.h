#pragma once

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
};

// A group's edited info: each key only when set.
struct GroupInfoUpdateBody {
    std::optional<QString> name;
    std::optional<QString> description;
    std::optional<QString> avatarFileId;
    QJsonObject toJson() const;
};

// The group's settings, all sent every time; `joinApproval` is always true.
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
    QJsonObject toJson() const;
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
    bool chatBanned = false;  // "chatBanned", else "isChatBanned"
    std::optional<QString> remark;
    std::optional<QJsonObject> call;
    std::optional<UserBriefDto> user;
};
GroupMemberDto groupMemberDtoFromJson(const QJsonObject& json);

struct GroupMembersPage {
    QList<GroupMemberDto> items;
    qint64 total = 0;
    std::optional<QString> nextCursor;
};
GroupMembersPage groupMembersPageFromJson(const QJsonObject& json);

struct GroupCheckInRecord {
    std::optional<QString> id;
    std::optional<QString> checkinDate;
    std::optional<QDateTime> checkedInAt;
    std::optional<qint64> streak;
    static GroupCheckInRecord fromJson(const QJsonObject& json);
};

struct GroupCheckInStatus {
    std::optional<QString> today;
    std::optional<GroupCheckInRecord> checkin;
    std::optional<QString> timezone;
    bool checkedInToday = false;
    std::optional<qint64> currentStreak;
    static GroupCheckInStatus fromJson(const QJsonObject& json);
};

struct GroupCheckInCalendar {
    QStringList days;
    std::optional<QString> month;
    std::optional<QString> today;
    std::optional<QString> since;
    std::optional<qint64> daysThisMonth;
    std::optional<qint64> currentStreak;
    std::optional<qint64> bestStreak;
    static GroupCheckInCalendar fromJson(const QJsonObject& json);
};

}  // namespace quillo
