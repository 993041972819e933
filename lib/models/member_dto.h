#pragma once

#include "lib/models/message_dto.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace quillo {

// A member inside a conversation detail.
struct ConversationMemberDto {
    std::optional<QString> userId;
    std::optional<QString> role;  // "OWNER", "ADMIN", "MEMBER"
    std::optional<QDateTime> joinedAt;
    // Messages before it are hidden from this member.
    std::optional<QDateTime> historyVisibleFrom;
    std::optional<QString> remark;
    std::optional<UserBriefDto> user;
};

// A member inside the chat endpoints' conversation.
struct MemberDto {
    std::optional<QString> id;
    std::optional<QString> conversationId;
    std::optional<QString> userId;
    std::optional<QString> role;
    std::optional<QDateTime> lastReadAt;
    std::optional<QDateTime> historyVisibleFrom;
    std::optional<QDateTime> joinedAt;
    std::optional<qint64> unreadCount;
    std::optional<QString> remark;
    std::optional<UserBriefDto> user;
};

ConversationMemberDto conversationMemberDtoFromJson(const QJsonObject& json);
MemberDto memberDtoFromJson(const QJsonObject& json);
// Only the fields that are present; the user's deletion time is not written.
QJsonObject memberDtoToJson(const MemberDto& member);

// The body of requests that name one user.
struct UserIdRequest {
    QString userId;
    QJsonObject toJson() const;
};

}  // namespace quillo
